// The "Disk Result" table of an erase or decommission: the disks that were not
// erased first, with counts, so that a partly failed run shows what to look at.
import { html, nothing } from 'lit-html';
import type { DiskResultEntry, Markup } from './types';

export const isErased = (d: DiskResultEntry) => /^success/i.test((d.status ?? '').trim());

/** Failed rows first; the table's order otherwise. */
export function orderDiskResults(rows: readonly DiskResultEntry[]): DiskResultEntry[] {
  return [...rows.filter((d) => !isErased(d)), ...rows.filter(isErased)];
}

export function diskResultCounts(rows: readonly DiskResultEntry[]): string {
  const erased = rows.filter(isErased).length;
  return `${erased} of ${rows.length} ${rows.length === 1 ? 'disk' : 'disks'} erased, ${rows.length - erased} failed`;
}

export function diskResultTable(rows: readonly DiskResultEntry[] | undefined, id = 'disk-result'): Markup {
  if (!rows || rows.length === 0) return nothing;
  return html`<section class="wf-section" id=${id} data-testid="disk-result" tabindex="-1">
    <h3 class="wf-subheading">Disk Result</h3>
    <p class="wf-hint" data-testid="disk-result-counts">${diskResultCounts(rows)}</p>
    <table class="wf-table">
      <thead><tr><th>System</th><th>Disk</th><th>Serial Number</th><th>Status</th></tr></thead>
      <tbody>
        ${orderDiskResults(rows).map(
          (d) => html`<tr data-failed=${isErased(d) ? 'false' : 'true'}><td class="mono">${d.system ?? ''}</td>
            <td>${d.disk ?? ''}</td><td class="mono">${d.serialNumber ?? ''}</td>
            <td class=${isErased(d) ? '' : 'wf-warn-text'}>${d.status ?? ''}</td></tr>`,
        )}
      </tbody>
    </table>
  </section>`;
}
