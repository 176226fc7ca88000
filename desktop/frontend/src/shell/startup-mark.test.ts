import { afterEach, describe, expect, it, vi } from 'vitest';

// The module keeps one "sent" flag per page: each case loads it afresh.
async function freshMark() {
  vi.resetModules();
  return import('./startup-mark');
}

describe('the start-up mark', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('sends the steps once, after the frame, with the frame last', async () => {
    vi.stubGlobal('requestAnimationFrame', (fn: () => void) => setTimeout(fn, 0));
    const { markShellDrawn, startupPhase } = await freshMark();
    const sent: string[] = [];
    const w = { webkit: { messageHandlers: { shellDrawn: { postMessage: (m: string) => sent.push(m) } } } };
    startupPhase('script-ran');
    startupPhase('shell-rendered');
    markShellDrawn(w);
    markShellDrawn(w);
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toMatch(/^(html=[\d.]+ )?script-ran=[\d.]+ shell-rendered=[\d.]+ frame=[\d.]+$/);
    // Steps after the mark are not collected any more.
    startupPhase('late');
    markShellDrawn(w);
    await new Promise((r) => setTimeout(r, 5));
    expect(sent).toHaveLength(1);
  });

  it('sends nothing where the window offers no handler (the browser)', async () => {
    const raf = vi.fn();
    vi.stubGlobal('requestAnimationFrame', raf);
    const { markShellDrawn } = await freshMark();
    markShellDrawn({});
    expect(raf).not.toHaveBeenCalled();
  });
});
