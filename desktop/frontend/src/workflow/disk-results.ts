// The "Disk Result" table of an erase or decommission: the disks that were not
// erased first, with counts, so that a partly failed run shows what to look at.
import { html, nothing } from 'lit-html';
import { prefersReducedMotion } from '../ui/error-card';
import type { DiskResultEntry, Markup } from './types';

export const isErased = (d: DiskResultEntry) => /^success/i.test((d.status ?? '').trim());

/** Failed rows first; the table's order otherwise. */
export function orderDiskResults(rows: readonly DiskResultEntry[]): DiskResultEntry[] {
  return [...rows.filter((d) => !isErased(d)), ...rows.filter(isErased)];
}

/**
 * The disks of `target` that were not erased. With a single system in the
 * table, every row is its own whatever name the tool gave the system.
 */
export function failedDisksOf(rows: readonly DiskResultEntry[] | undefined, target: string, onlyTarget: boolean): DiskResultEntry[] {
  const key = target.trim().toLowerCase();
  return (rows ?? []).filter((d) => !isErased(d) && (onlyTarget || (d.system ?? '').trim().toLowerCase() === key));
}

/** The card action that leads from a failure to the table of the disks that were not erased. */
export const DISK_RESULT_ACTION = { id: 'disk-result', label: 'Show the Disk Result table' } as const;

export function hasFailedDisks(rows: readonly DiskResultEntry[] | undefined): boolean {
  return (rows ?? []).some((d) => !isErased(d));
}

/** Scrolls to the table drawn with `id` and gives it the focus, so a screen reader reads it next. */
export function focusDiskResult(id: string): void {
  const el = document.getElementById(id);
  if (!el) return;
  el.scrollIntoView({ block: 'start', behavior: prefersReducedMotion() ? 'auto' : 'smooth' });
  el.focus({ preventScroll: true });
}

export function diskResultCounts(rows: readonly DiskResultEntry[]): string {
  const erased = rows.filter(isErased).length;
  return `${erased} of ${rows.length} ${rows.length === 1 ? 'disk' : 'disks'} erased, ${rows.length - erased} failed`;
}

export function diskResultTable(rows: readonly DiskResultEntry[] | undefined, id = 'disk-result'): Markup {
  if (!rows || rows.length === 0) return nothing;
  return html`<section class="wf-section" id=${id} data-testid="disk-result" tabindex="-1" aria-labelledby=${`${id}-title`}>
    <h3 class="wf-subheading" id=${`${id}-title`}>Disk Result</h3>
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
