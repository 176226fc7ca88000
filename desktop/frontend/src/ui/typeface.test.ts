import { describe, expect, it } from 'vitest';
import pageCss from '../../page.css?raw';
import { requestTypeface, TYPEFACE_WEIGHTS } from './typeface';

// Node's process, for its unhandled-rejection event (the page's types know no Node).
declare const process: {
  on(event: 'unhandledRejection', fn: (reason: unknown) => void): void;
  off(event: 'unhandledRejection', fn: (reason: unknown) => void): void;
};

describe('the typeface request', () => {
  it('asks for every weight page.css declares, and only those', () => {
    const declared = [...pageCss.matchAll(/@font-face\s*\{[^}]*font-weight:\s*(\d+)/g)].map((m) => m[1]);
    expect(declared.length).toBeGreaterThan(0);
    expect([...TYPEFACE_WEIGHTS].sort()).toEqual([...new Set(declared)].sort());

    const asked: string[] = [];
    requestTypeface({ load: (font: string) => (asked.push(font), Promise.resolve([])) });
    expect(asked).toEqual(declared.map((w) => `${w} 14px Inter`));
  });

  it('leaves a failed face to its fallback without an unhandled rejection', async () => {
    const unhandled: unknown[] = [];
    const onUnhandled = (e: unknown) => unhandled.push(e);
    process.on('unhandledRejection', onUnhandled);
    try {
      requestTypeface({ load: () => Promise.reject(new Error('font refused')) });
      await new Promise((r) => setTimeout(r, 10));
      expect(unhandled).toEqual([]);
    } finally {
      process.off('unhandledRejection', onUnhandled);
    }
    // No font set at all (a page without the API): nothing to do.
    expect(() => requestTypeface(undefined)).not.toThrow();
  });
});
