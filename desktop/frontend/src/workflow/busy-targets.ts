// While a run in progress works on the previewed systems, Run stays disabled; the
// page asks again every two seconds so that Run comes back once they are free.
import { html, nothing } from 'lit-html';
import { call } from '../ui/facade';
import type { Markup, PreviewResponse } from './types';

export const BUSY_RECHECK_MS = 2000;

const watched = new WeakSet<PreviewResponse>();

/**
 * Follows `p.targetsBusy` until the systems are free, then redraws; it stops
 * asking once `shown()` says the preview is no longer the one on screen.
 */
export function watchBusyTargets(
  p: PreviewResponse,
  redraw: () => void,
  ask: (targets: string[]) => Promise<string> = (t) => call<string>('CheckRunTargets', { targets: t }),
  shown: () => boolean = () => true,
): void {
  if (!p.targetsBusy || watched.has(p)) return;
  watched.add(p);
  const again = () =>
    setTimeout(async () => {
      if (!shown()) {
        watched.delete(p);
        return;
      }
      let answer = p.targetsBusy ?? '';
      try {
        answer = String((await ask(p.runTargets ?? [])) ?? '');
      } catch {
        // Asked again at the next turn; Run stays disabled meanwhile.
      }
      const changed = answer !== p.targetsBusy;
      p.targetsBusy = answer;
      if (changed) redraw();
      if (answer) again();
      else watched.delete(p);
    }, BUSY_RECHECK_MS);
  again();
}

/** The notice that says why Run is disabled. */
export function busyTargetsNotice(p: PreviewResponse | null | undefined): Markup {
  if (!p?.targetsBusy) return nothing;
  return html`<p class="wf-warn-text" role="status" data-testid="targets-busy">${p.targetsBusy}</p>`;
}
