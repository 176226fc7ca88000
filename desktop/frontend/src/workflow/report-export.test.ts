import { afterEach, describe, expect, it, vi } from 'vitest';
import { printRunReport, saveRunReport } from './report-export';
import { OPERATOR_KEY, rememberedOperator } from './report-operator';

const ERASE = { id: 'run-7', operation: 'secure-erase', startedAt: '2026-12-18T00:41:07Z' };

/** A facade whose answers are functions of the operation; every call is kept. */
function facade(answers: Record<string, (...args: unknown[]) => unknown>) {
  const seen: unknown[][] = [];
  const call = async <T,>(op: string, ...args: unknown[]): Promise<T> => {
    seen.push([op, ...args]);
    const a = answers[op];
    if (!a) throw new Error(`unexpected ${op}`);
    return (await a(...args)) as T;
  };
  return { seen, call, exports: () => seen.filter(([op]) => op === 'ExportRunReport').map(([, req]) => req) };
}

const record = (r: object) => () => ({ ok: true, record: r });
const ana = async () => ({ name: 'Ana', organisation: 'Orvik' });

afterEach(() => vi.unstubAllGlobals());

describe('saveRunReport', () => {
  it.each([
    ['saved', async () => '/r/a.html', () => ({ ok: true }), { ok: true, path: '/r/a.html' }, 1],
    ['picker closed: nothing is written', async () => undefined, () => ({ ok: true }), { ok: false }, 0],
    ['picker failed', async () => { throw new Error('no dialog'); }, () => ({ ok: true }), { ok: false, error: 'no dialog' }, 0],
    ['refused with a reason', async () => '/r/a.html', () => ({ ok: false, error: 'Permission denied' }), { ok: false, error: 'Permission denied' }, 1],
    ['refused without one', async () => '/r/a.html', () => ({ ok: false }), { ok: false, error: 'The report could not be saved.' }, 1],
    ['no answer', async () => '/r/a.html', () => null, { ok: false, error: 'The report could not be saved.' }, 1],
    ['the call threw', async () => '/r/a.html', () => { throw new Error('bridge down'); }, { ok: false, error: 'bridge down' }, 1],
  ])('%s', async (_name, pick, answer, expected, sent) => {
    const f = facade({ GetRunRecord: record(ERASE), ExportRunReport: answer });
    const names: string[] = [];
    const res = await saveRunReport(f.call, (n) => (names.push(n), pick()), 'run-7', 'html', { operator: ana });
    expect(res).toEqual(expected);
    // Named by the run's operation: an erase report is its certificate.
    expect(names).toEqual(['secure-erase-certificate-20261218-004107.html']);
    expect(f.exports()).toHaveLength(sent);
    if (sent) {
      expect(f.exports()[0]).toEqual({ id: 'run-7', format: 'html', path: '/r/a.html', overwrite: false, operatorName: 'Ana', organisation: 'Orvik' });
    }
  });

  it('replaces an existing file only after the question', async () => {
    for (const yes of [false, true]) {
      const f = facade({
        GetRunRecord: record(ERASE),
        ExportRunReport: (req) => ((req as { overwrite: boolean }).overwrite ? { ok: true } : { ok: false, exists: true, error: 'File already exists.' }),
      });
      const asked: unknown[][] = [];
      const res = await saveRunReport(f.call, async () => '/r/a.pdf', 'run-7', 'pdf', {
        operator: ana,
        askReplace: async (...a) => (asked.push(a), yes),
      });
      expect(asked).toEqual([['Replace report', '/r/a.pdf']]);
      expect(f.exports().map((r) => (r as { overwrite: boolean }).overwrite)).toEqual(yes ? [false, true] : [false]);
      expect(res).toEqual(yes ? { ok: true, path: '/r/a.pdf' } : { ok: false });
    }
  });

  it('a cancelled operator question writes nothing; a record not in the history says so', async () => {
    const f = facade({ GetRunRecord: record(ERASE), ExportRunReport: () => ({ ok: true }) });
    const picked: string[] = [];
    expect(await saveRunReport(f.call, async (n) => (picked.push(n), '/r/a.html'), 'run-7', 'html', { operator: async () => undefined })).toEqual({ ok: false });
    expect(picked).toEqual([]);
    expect(f.exports()).toEqual([]);
    const gone = facade({ GetRunRecord: () => ({ ok: false, error: 'run run-7 is not in the history' }) });
    expect(await saveRunReport(gone.call, async () => '/r/a.html', 'run-7', 'html')).toEqual({ ok: false, error: 'run run-7 is not in the history' });
  });

  it('the remembered operator signs a certificate without asking; other reports need none', async () => {
    const store = new Map([[OPERATOR_KEY, JSON.stringify({ name: ' Ana ', organisation: 'Orvik' })]]);
    vi.stubGlobal('window', { localStorage: { getItem: (k: string) => store.get(k) ?? null, setItem: () => {} } });
    expect(rememberedOperator()).toEqual({ name: 'Ana', organisation: 'Orvik' });
    const f = facade({ GetRunRecord: record(ERASE), ExportRunReport: () => ({ ok: true }) });
    await saveRunReport(f.call, async () => '/r/a.html', 'run-7', 'html');
    expect(f.exports()[0]).toMatchObject({ operatorName: 'Ana', organisation: 'Orvik' });

    store.clear();
    const g = facade({ GetRunRecord: record({ ...ERASE, operation: 'bundle-sync' }), ExportRunReport: () => ({ ok: true }) });
    expect(await saveRunReport(g.call, async () => '/r/b.html', 'run-7', 'html')).toEqual({ ok: true, path: '/r/b.html' });
    expect(g.exports()[0]).toMatchObject({ operatorName: '', organisation: '' });
  });

  it.each([['{"name":""}'], ['not json'], ['[1]']])('an unusable remembered value %j is no operator', (raw) => {
    expect(rememberedOperator(() => raw)).toBeUndefined();
  });
});

describe('printRunReport', () => {
  it('opens the report HTML in a new tab for the browser to print', async () => {
    const created: Blob[] = [];
    vi.stubGlobal('URL', { createObjectURL: (b: Blob) => (created.push(b), 'blob:report') });
    const tab = { location: { href: '' }, close: vi.fn() };
    const f = facade({ GetRunRecord: record(ERASE), RenderRunReport: () => ({ ok: true, html: '<h1>Secure erase certificate</h1>' }) });
    const res = await printRunReport(f.call, 'run-7', () => tab as unknown as Window, { operator: ana });
    expect(res.ok).toBe(true);
    expect(res.message).toContain('Save as PDF');
    expect(f.seen.at(-1)).toEqual(['RenderRunReport', { id: 'run-7', operatorName: 'Ana', organisation: 'Orvik' }]);
    expect(tab.location.href).toBe('blob:report');
    expect(await created[0].text()).toBe('<h1>Secure erase certificate</h1>');

    const failed = facade({ GetRunRecord: record(ERASE), RenderRunReport: () => ({ ok: false, error: 'gone' }) });
    expect(await printRunReport(failed.call, 'run-7', () => tab as unknown as Window, { operator: ana })).toEqual({ ok: false, error: 'gone' });
    expect(tab.close).toHaveBeenCalled();
    expect((await printRunReport(f.call, 'run-7', () => null, { operator: ana })).error).toContain('allow pop-ups');
  });
});
