import { afterEach, describe, expect, it, vi } from 'vitest';
import { activeRunsNotice, watchActiveRuns, type ActiveOperation } from './active-runs';

const at = (ms: number) => `T${ms}`;
const run = (key: string, label: string, startedAt: number): ActiveOperation => ({
  id: startedAt, key, kind: 'tracked', label, startedAt,
});

describe('activeRunsNotice', () => {
  it.each([
    { name: 'nothing runs', ops: [], want: '' },
    {
      name: 'only a preview runs',
      ops: [{ id: 1, key: 'local-update:preview', kind: 'cancellable', label: 'local update preview', startedAt: 5 }],
      want: '',
    },
    {
      name: 'one run, named by its label',
      ops: [run('remote-update:run', 'remote update', 7)],
      want: 'A remote update (started T7) is still in progress. It goes on to its end; ' +
        'a new run of the same kind can start once it has finished.',
    },
    {
      name: 'a run without a label falls back to its key',
      ops: [{ id: 3, key: 'new-kind:run', kind: 'tracked', startedAt: 1 }],
      want: 'A new-kind:run (started T1) is still in progress. It goes on to its end; ' +
        'a new run of the same kind can start once it has finished.',
    },
    {
      name: 'two runs, previews left out',
      ops: [
        run('local-update:run', 'local update', 1),
        { id: 9, key: 'secure-erase:preview', kind: 'cancellable', label: 'secure erase preview', startedAt: 2 },
        run('secure-erase:run', 'secure erase', 3),
      ],
      want: 'These runs are still in progress: local update (started T1), secure erase (started T3). ' +
        'They go on to their end; a new run of the same kind can start once it has finished.',
    },
  ] as Array<{ name: string; ops: ActiveOperation[]; want: string }>)('$name', ({ ops, want }) => {
    expect(activeRunsNotice(ops, at)).toBe(want);
  });
});

describe('watchActiveRuns', () => {
  afterEach(() => {
    vi.useRealTimers();
    delete (globalThis as { window?: unknown }).window;
  });

  function bridge(answers: Array<ActiveOperation[] | Error>) {
    const calls: string[] = [];
    (globalThis as { window?: unknown }).window = {
      guiapp: {
        App: {
          ListActiveOperations: () => {
            calls.push('ListActiveOperations');
            const next = answers.shift() ?? [];
            return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
          },
        },
      },
    };
    return calls;
  }

  it('polls while a run goes on, rides out a lost answer and clears the notice when it ends', async () => {
    vi.useFakeTimers();
    const first = run('local-update:run', 'local update', 1);
    const calls = bridge([[first], [first], new Error('lost'), []]);
    const shown: string[] = [];
    const watch = watchActiveRuns((n) => shown.push(n), 1000);
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toHaveLength(1);
    expect(shown[0]).toContain('A local update');
    await vi.advanceTimersByTimeAsync(2000);  // the same notice again, then a lost answer: nothing new
    expect(shown).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(shown).toEqual([shown[0], '']);
    expect(calls).toHaveLength(4);
    watch.stop();
  });

  it('stops asking once nothing runs, and after stop()', async () => {
    vi.useFakeTimers();
    const calls = bridge([[run('decom-server:run', 'server decommission', 1)], []]);
    const shown: string[] = [];
    const watch = watchActiveRuns((n) => shown.push(n), 1000);
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(1000);
    expect(shown.map((n) => n === '')).toEqual([false, true]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(calls).toHaveLength(2);
    watch.stop();

    const more = bridge([[run('local-update:run', 'local update', 1)]]);
    const late: string[] = [];
    const stopped = watchActiveRuns((n) => late.push(n), 1000);
    stopped.stop();  // the answer arrives after stop: dropped
    await vi.advanceTimersByTimeAsync(3000);
    expect(late).toEqual([]);
    expect(more).toHaveLength(1);
  });
});
