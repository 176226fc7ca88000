// The start-up benchmark's signal: once, after the shell's first frame, the page
// tells the desktop window so, with the times of its own start-up steps. The
// window offers the "shellDrawn" handler only when the benchmark asks for it;
// otherwise (and in the browser) nothing is sent.

import { afterPaint } from '../ui/frames';

interface MarkWindow {
  webkit?: { messageHandlers?: { shellDrawn?: { postMessage(message: string): unknown } } };
}

const phases: string[] = [];
let requested = false;
let sent = false;

/** Notes the time of a start-up step, in ms since the page's navigation started. */
export function startupPhase(name: string): void {
  if (!sent) phases.push(`${name}=${performance.now().toFixed(1)}`);
}

/** The steps the browser timed for the page's own files: the HTML, the script and the style sheet. */
function fetchPhases(): string[] {
  const out: string[] = [];
  const nav = performance.getEntriesByType?.('navigation')[0] as PerformanceNavigationTiming | undefined;
  if (nav) out.push(`html=${nav.responseEnd.toFixed(1)}`);
  for (const e of performance.getEntriesByType?.('resource') ?? []) {
    const r = e as PerformanceResourceTiming;
    if (r.name.endsWith('/app.js')) out.push(`script-fetched=${r.responseEnd.toFixed(1)}`);
    if (r.name.endsWith('/app.css')) out.push(`style-fetched=${r.responseEnd.toFixed(1)}`);
  }
  return out;
}

export function markShellDrawn(w: MarkWindow = window as unknown as MarkWindow): void {
  if (requested) return;
  requested = true;
  const handler = w.webkit?.messageHandlers?.shellDrawn;
  if (!handler) {
    sent = true;
    return;
  }
  // A real frame, however long it takes: the mark is what the benchmark measures.
  void afterPaint().then(() => {
    startupPhase('frame');
    sent = true;
    void handler.postMessage([...fetchPhases(), ...phases].join(' '));
  });
}
