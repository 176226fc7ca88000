import { describe, expect, it } from 'vitest';
import { saveRunReport } from './report-export';

describe('saveRunReport', () => {
  function calls(answer: () => unknown) {
    const seen: unknown[][] = [];
    const call = async <T,>(op: string, ...args: unknown[]): Promise<T> => {
      seen.push([op, ...args]);
      return answer() as T;
    };
    return { seen, call };
  }

  it.each([
    ['saved', async () => '/r/a.html', () => ({ ok: true }), { ok: true, path: '/r/a.html' }, 1],
    ['picker closed: nothing is written', async () => undefined, () => ({ ok: true }), { ok: false }, 0],
    ['picker failed', async () => { throw new Error('no dialog'); }, () => ({ ok: true }), { ok: false, error: 'no dialog' }, 0],
    ['refused with a reason', async () => '/r/a.html', () => ({ ok: false, error: 'Permission denied' }), { ok: false, error: 'Permission denied' }, 1],
    ['refused without one', async () => '/r/a.html', () => ({ ok: false }), { ok: false, error: 'The report could not be saved.' }, 1],
    ['no answer', async () => '/r/a.html', () => null, { ok: false, error: 'The report could not be saved.' }, 1],
    ['the call threw', async () => '/r/a.html', () => { throw new Error('bridge down'); }, { ok: false, error: 'bridge down' }, 1],
  ])('%s', async (_name, pick, answer, expected, sent) => {
    const c = calls(answer);
    const names: string[] = [];
    const res = await saveRunReport(c.call, (n) => (names.push(n), pick()), 'run-7', 'html', 'secure-erase-report.html');
    expect(res).toEqual(expected);
    expect(names).toEqual(['secure-erase-report.html']);
    expect(c.seen).toHaveLength(sent);
    if (sent) expect(c.seen[0]).toEqual(['ExportRunReport', 'run-7', 'html', '/r/a.html']);
  });
});
