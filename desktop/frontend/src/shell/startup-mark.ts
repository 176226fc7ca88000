// The start-up benchmark's signal: once, after the shell's first frame, the page
// tells the desktop window so. The window offers the "shellDrawn" handler only
// when the benchmark asks for it; otherwise (and in the browser) nothing is sent.

interface MarkWindow {
  webkit?: { messageHandlers?: { shellDrawn?: { postMessage(message: string): unknown } } };
}

let marked = false;

export function markShellDrawn(w: MarkWindow = window as unknown as MarkWindow): void {
  if (marked) return;
  marked = true;
  const handler = w.webkit?.messageHandlers?.shellDrawn;
  if (!handler) return;
  // The animation frame runs before the paint; the task after it runs once the frame is drawn.
  requestAnimationFrame(() => setTimeout(() => void handler.postMessage(''), 0));
}
