import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextFrameDrawn, whenFrameDrawn } from './frame';

describe('frame timing', () => {
  let frames: Array<() => void>;
  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => frames.push(cb));
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('calls back only in the task after the animation frame, not in the frame itself', () => {
    const seen = vi.fn();
    whenFrameDrawn(seen);
    vi.advanceTimersByTime(5000);
    expect(seen).not.toHaveBeenCalled();
    frames.shift()!();
    expect(seen).not.toHaveBeenCalled();
    vi.advanceTimersByTime(0);
    expect(seen).toHaveBeenCalledTimes(1);
  });

  it('resolves after a drawn frame, long before its fallback', async () => {
    let done = false;
    void nextFrameDrawn(1000).then(() => (done = true));
    frames.shift()!();
    await vi.advanceTimersByTimeAsync(0);
    expect(done).toBe(true);
  });

  it('resolves on its fallback when the page draws no frame (a hidden tab)', async () => {
    let done = false;
    void nextFrameDrawn(1000).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(frames).toHaveLength(1);
  });
});
