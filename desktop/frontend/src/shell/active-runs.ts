// Runs in progress in the application. A run goes on to its end whatever happens
// to the page (a reload, a closed browser tab), and the application refuses a
// second run of the same kind until then, so a page that loads while one works
// says so. Other screens can use the query to block their own Run button.
import { call } from '../ui/facade';

export interface ActiveOperation {
  id: number;
  key: string;
  kind: 'tracked' | 'cancellable';
  label?: string;
  /** Milliseconds since 1970-01-01 UTC. */
  startedAt: number;
}

/** The operations in progress, oldest first. */
export async function listActiveOperations(): Promise<ActiveOperation[]> {
  const ops = await call<unknown>('ListActiveOperations');
  return Array.isArray(ops) ? (ops as ActiveOperation[]) : [];
}

/** The runs (not previews or queries) among the operations. */
export function runsOnly(ops: ActiveOperation[]): ActiveOperation[] {
  return ops.filter((o) => o.kind === 'tracked');
}

function clock(ms: number): string {
  return new Date(ms).toLocaleTimeString();
}

/** The notice for the runs in progress; empty when none runs. */
export function activeRunsNotice(ops: ActiveOperation[], time: (ms: number) => string = clock): string {
  const runs = runsOnly(ops);
  if (runs.length === 0) return '';
  const names = runs.map((r) => `${r.label || r.key} (started ${time(r.startedAt)})`);
  if (names.length === 1) {
    return `A ${names[0]} is still in progress. It goes on to its end; ` +
      'a new run of the same kind can start once it has finished.';
  }
  return `These runs are still in progress: ${names.join(', ')}. They go on to their end; ` +
    'a new run of the same kind can start once it has finished.';
}

/** The screen that shows a run of the given key, if one does. */
export function tabOfRun(key: string): string {
  const tabs: Record<string, string> = {
    'local-update:run': 'local-update',
    'remote-update:run': 'remote-update',
    'secure-erase:run': 'secure-erase',
    'decom-server:run': 'secure-erase',
  };
  return tabs[key] ?? '';
}

/** What GetRunningOutput answers. */
export interface RunningOutput {
  running: boolean;
  key: string;
  event: string;
  output: string;
}

export interface ActiveRunsWatch {
  stop(): void;
}

/**
 * Reads the runs in progress now and again every `intervalMs` while any runs,
 * handing each changed notice to `show` (empty once they have ended). An answer
 * that arrives after stop() or after a newer question is dropped.
 */
export function watchActiveRuns(
  show: (notice: string, runs: ActiveOperation[]) => void,
  intervalMs = 5000,
): ActiveRunsWatch {
  let asked = 0;
  let stopped = false;
  let shown = '';
  let shownRuns: ActiveOperation[] = [];
  let timer: ReturnType<typeof setTimeout> | undefined;
  const poll = async () => {
    const ticket = ++asked;
    let notice = shown;
    let runs = shownRuns;
    try {
      const ops = await listActiveOperations();
      notice = activeRunsNotice(ops);
      runs = runsOnly(ops);
    } catch {
      // A lost answer keeps what is shown and asks again while a run was shown.
    }
    if (stopped || ticket !== asked) return;
    if (notice !== shown) {
      shown = notice;
      shownRuns = runs;
      show(notice, runs);
    }
    if (notice) timer = setTimeout(() => void poll(), intervalMs);
  };
  void poll();
  return {
    stop() {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
    },
  };
}
