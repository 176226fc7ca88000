import { describe, expect, it } from 'vitest';
import { isNearEnd } from './live-output';

describe('isNearEnd', () => {
  it.each([
    [1000, 800, 200, true],
    [1000, 793, 200, true],
    [1000, 792, 200, false],
    [1000, 0, 200, false],
    [100, 0, 200, true],
  ])('height %d top %d client %d', (h, top, client, expected) => {
    expect(isNearEnd(h, top, client)).toBe(expected);
  });
});
