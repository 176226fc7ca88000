import { afterEach, describe, expect, it, vi } from 'vitest';
import { BUSY_RECHECK_MS, watchBusyTargets } from './busy-targets';
import type { PreviewResponse } from './types';

describe('watchBusyTargets', () => {
  afterEach(() => vi.useRealTimers());

  it('asks again until the systems are free, redraws on each change and stops then', async () => {
    vi.useFakeTimers();
    const p: PreviewResponse = { ok: true, runTargets: ['a', 'b'], targetsBusy: 'A secure erase is running on a.' };
    const answers = ['A secure erase is running on a.', 'lost', ''];
    const ask = vi.fn(async (t: string[]) => {
      expect(t).toEqual(['a', 'b']);
      const a = answers.shift() as string;
      if (a === 'lost') throw new Error('connection lost');
      return a;
    });
    const redraw = vi.fn();
    watchBusyTargets(p, redraw, ask);
    watchBusyTargets(p, redraw, ask); // one watch per preview
    for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(BUSY_RECHECK_MS);
    expect(ask).toHaveBeenCalledTimes(3);
    expect(p.targetsBusy).toBe('');
    expect(redraw).toHaveBeenCalledTimes(1);
  });

  it('stops asking once the preview is no longer shown', async () => {
    vi.useFakeTimers();
    let shown = true;
    const ask = vi.fn(async () => 'A secure erase is running on a.');
    watchBusyTargets({ ok: true, runTargets: ['a'], targetsBusy: 'A secure erase is running on a.' }, () => {}, ask, () => shown);
    await vi.advanceTimersByTimeAsync(BUSY_RECHECK_MS * 2);
    expect(ask).toHaveBeenCalledTimes(2);
    shown = false;
    await vi.advanceTimersByTimeAsync(BUSY_RECHECK_MS * 3);
    expect(ask).toHaveBeenCalledTimes(2);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('does nothing for free systems', () => {
    vi.useFakeTimers();
    const ask = vi.fn();
    watchBusyTargets({ ok: true, runTargets: ['a'] }, () => {}, ask);
    expect(vi.getTimerCount()).toBe(0);
  });
});
