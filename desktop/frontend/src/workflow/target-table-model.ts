// The pure part of the per-target table: counts per status, the status filter
// and the order (failed first). A table of 1,000 systems costs one pass to count
// and one stable sort.
import type { TargetOutcome } from './types';

export type StatusFilter = 'all' | 'error' | 'warning' | 'success';

export const STATUS_FILTERS: { id: StatusFilter; label: string }[] = [
  { id: 'all', label: 'All' },
  { id: 'error', label: 'Error' },
  { id: 'warning', label: 'Warning' },
  { id: 'success', label: 'Success' },
];

export type StatusCounts = Record<StatusFilter, number>;

/** "error", "warning", "success", or "" for anything else (counted only under All). */
export function statusOf(t: TargetOutcome): Exclude<StatusFilter, 'all'> | '' {
  const s = String(t.severity ?? '').toLowerCase();
  return s === 'error' || s === 'warning' || s === 'success' ? s : '';
}

export function statusCounts(targets: readonly TargetOutcome[]): StatusCounts {
  const c: StatusCounts = { all: targets.length, error: 0, warning: 0, success: 0 };
  for (const t of targets) {
    const s = statusOf(t);
    if (s) c[s]++;
  }
  return c;
}

const RANK: Record<string, number> = { error: 0, warning: 1, '': 2, success: 3 };

/** The rows the filter lets through, failed first, then warnings; the list's order within a status. */
export function visibleTargets(targets: readonly TargetOutcome[], filter: StatusFilter): TargetOutcome[] {
  const rows = filter === 'all' ? targets.slice() : targets.filter((t) => statusOf(t) === filter);
  // Array.prototype.sort is stable: equal statuses keep the list's order.
  return rows.sort((a, b) => RANK[statusOf(a)]! - RANK[statusOf(b)]!);
}

/** The systems that failed, in the list's order. */
export function failedTargetIds(targets: readonly TargetOutcome[]): string[] {
  return targets.filter((t) => statusOf(t) === 'error').map((t) => t.targetId);
}
