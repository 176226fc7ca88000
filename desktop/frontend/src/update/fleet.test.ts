import { describe, expect, it } from 'vitest';
import { writeRetryLists, type UpdateList } from './fleet';

// The facade's WriteRetryList over lists of known rows: the failed systems a list
// holds, written as "<list>.retry.txt".
function facade(rows: Record<string, string[]>) {
  const calls: { path: string; targets: string[]; fields: string[] }[] = [];
  const call = async <T>(op: string, arg: unknown): Promise<T> => {
    expect(op).toBe('WriteRetryList');
    const a = arg as { path: string; targets: string[]; fields: string[] };
    calls.push(a);
    if (!(a.path in rows)) return { ok: false, error: `open ${a.path}: No such file or directory` } as T;
    const kept = rows[a.path]!.filter((r) => a.targets.includes(r));
    if (kept.length === 0) return { ok: false, error: `None of the failed systems is in ${a.path}.` } as T;
    return { ok: true, path: `${a.path}.retry.txt`, systems: kept.length } as T;
  };
  return { call, calls };
}

const systems: UpdateList = { key: 'systemList', label: 'System list file', path: '/w/cmm.txt', fields: ['bmcIp', 'username', 'password'] };
const blades: UpdateList = { key: 'bladeList', label: 'Blade list file', path: '/w/blades.txt', fields: [] };
const lists = { '/w/cmm.txt': ['10.0.0.1', '10.0.0.2'], '/w/blades.txt': ['10.2.0.1', '10.2.0.2', '10.2.0.3'] };

describe('writeRetryLists', () => {
  it.each([
    {
      layout: 'a system list',
      of: [systems],
      failed: ['10.0.0.2'],
      patch: { systemList: '/w/cmm.txt.retry.txt' },
      message: 'Retry list of the 1 failed systems: /w/cmm.txt.retry.txt. Its dry run comes first.',
    },
    {
      layout: 'a blade run whose blades failed: the chassis list is left out',
      of: [systems, blades],
      failed: ['10.2.0.1', '10.2.0.3'],
      patch: { systemList: '', bladeList: '/w/blades.txt.retry.txt' },
      message:
        'Retry list of the 2 failed systems: /w/blades.txt.retry.txt. The chassis list /w/cmm.txt is left out: none of its modules failed. Its dry run comes first.',
    },
    {
      layout: 'a blade run whose chassis module failed: the blade list stays whole, and says so',
      of: [systems, blades],
      failed: ['10.0.0.1', '10.2.0.2'],
      patch: { systemList: '/w/cmm.txt.retry.txt' },
      message:
        'Retry list of the 1 failed chassis modules: /w/cmm.txt.retry.txt. The blade list /w/blades.txt stays whole: it does not say which chassis each blade is in, so its blades are checked and updated again. Its dry run comes first.',
    },
  ])('$layout', async ({ of, failed, patch, message }) => {
    const f = facade(lists);
    expect(await writeRetryLists(f.call, of, failed)).toEqual({ patch, message });
    // The reader's columns go with each list, so the facade finds the address columns.
    for (const c of f.calls) expect(c.fields).toEqual(of.find((l) => l.path === c.path)!.fields);
  });

  it('answers an error when no list holds a failed system or a list cannot be written', async () => {
    expect(await writeRetryLists(facade(lists).call, [systems], ['192.0.2.9'])).toEqual({
      error: 'None of the failed systems is in the list of the run.',
    });
    expect(await writeRetryLists(facade(lists).call, [systems, blades], ['192.0.2.9'])).toEqual({
      error: 'None of the failed systems is in the lists of the run.',
    });
    const missing = { ...systems, path: '/w/gone.txt' };
    expect(await writeRetryLists(facade(lists).call, [missing, blades], ['10.2.0.1'])).toEqual({
      error: 'open /w/gone.txt: No such file or directory',
    });
  });
});
