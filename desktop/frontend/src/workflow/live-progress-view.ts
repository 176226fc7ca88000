// The live progress of a list run: running counts and one row per system.
import { html, type TemplateResult } from 'lit-html';
import type { LiveProgress, LiveState } from './live-progress';

const LABEL: Record<LiveState, string> = {
  waiting: 'waiting',
  running: 'running',
  success: 'success',
  warning: 'warning',
  error: 'error',
};

export function liveProgressTable(p: LiveProgress): TemplateResult {
  const c = p.counts();
  return html`<section class="wf-progress" data-testid="live-progress" aria-label="Progress of each system">
    <p class="wf-progress__counts" role="status" data-testid="live-counts">
      <span>Done <strong data-testid="live-done">${c.done}</strong></span>
      <span>Failed <strong data-testid="live-failed">${c.failed}</strong></span>
      <span>of <strong data-testid="live-total">${c.total}</strong></span>
    </p>
    <div class="wf-table-wrap">
      <table class="wf-table" data-testid="live-table">
        <thead><tr><th>Target</th><th>Status</th><th>Message</th></tr></thead>
        <tbody>
          ${p.rows().map(
            (r) => html`<tr data-target=${r.id} data-state=${r.state}>
              <td class="mono">${r.id}</td>
              <td><span class="badge badge--${r.state}">${LABEL[r.state]}</span></td>
              <td class="wf-table__text">${r.message}</td>
            </tr>`,
          )}
        </tbody>
      </table>
    </div>
  </section>`;
}
