import { describe, expect, it } from 'vitest';
import { LiveProgress } from './live-progress';
import { statusCounts, visibleTargets } from './target-table-model';
import type { TargetOutcome } from './types';

const block = (id: string, status: string, message = '') =>
  `[${id}] Updating BIOS ...\n--- TARGET: ${id} ---\nStatus: ${status}\n${message ? `Error message: ${message}\n` : ''}`;

describe('live progress', () => {
  it('shows each system waiting, running, then with the status of its block', () => {
    const p = new LiveProgress(['a', 'b', 'c']);
    expect(p.rows().map((r) => r.state)).toEqual(['waiting', 'waiting', 'waiting']);
    let out = 'Updating 3 systems ...\n[a] Updating BIOS ...\n[a]   [BIOS] 50';
    expect(p.feed(out)).toBe(true);
    expect(p.rows().map((r) => r.state)).toEqual(['running', 'waiting', 'waiting']);
    // A line is read only once it is complete.
    out += '%\n--- TARGET: a ---\nStatus: SUCC';
    p.feed(out);
    expect(p.rows()[0]!.state).toBe('running');
    out += 'ESS\n' + block('b', 'FAILED', 'BMC update failed.');
    p.feed(out);
    expect(p.rows().map((r) => [r.state, r.message])).toEqual([
      ['success', ''],
      ['error', 'BMC update failed.'],
      ['waiting', ''],
    ]);
    expect(p.counts()).toEqual({ done: 2, failed: 1, total: 3 });
    // The closing error block of the run does not touch the last system.
    out += block('c', 'WARNING') + '********** ERROR **********\nExitCode = 12\nStatus: FAILED\nError message: x\n';
    p.feed(out);
    expect(p.rows()[2]).toEqual({ id: 'c', state: 'warning', message: '' });
    expect(p.counts()).toEqual({ done: 3, failed: 1, total: 3 });
  });

  it('adds a system the list did not name, and starts over on an output that is not the one it read', () => {
    const p = new LiveProgress(['a']);
    p.feed(block('z', 'SUCCESS'));
    expect(p.rows().map((r) => r.id)).toEqual(['a', 'z']);
    p.feed('something else entirely\n');
    expect(p.rows().map((r) => [r.id, r.state])).toEqual([['a', 'waiting']]);
    expect(p.counts()).toEqual({ done: 0, failed: 0, total: 1 });
  });

  it('reads CR LF line ends', () => {
    const p = new LiveProgress(['a']);
    p.feed('--- TARGET: a ---\r\nStatus: FAILED\r\nError message: gone\r\n');
    expect(p.rows()[0]).toEqual({ id: 'a', state: 'error', message: 'gone' });
  });
});

describe('target table', () => {
  const t = (targetId: string, severity: string): TargetOutcome => ({ targetId, severity });
  const list = [t('a', 'success'), t('b', 'error'), t('c', 'warning'), t('d', 'error'), t('e', 'other')];

  it('counts each status and lists failed first, keeping the list order within a status', () => {
    expect(statusCounts(list)).toEqual({ all: 5, error: 2, warning: 1, success: 1 });
    expect(visibleTargets(list, 'all').map((x) => x.targetId)).toEqual(['b', 'd', 'c', 'e', 'a']);
    expect(visibleTargets(list, 'error').map((x) => x.targetId)).toEqual(['b', 'd']);
    expect(visibleTargets(list, 'success').map((x) => x.targetId)).toEqual(['a']);
    // The answer's own list is left as it came.
    expect(list.map((x) => x.targetId)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });
});
