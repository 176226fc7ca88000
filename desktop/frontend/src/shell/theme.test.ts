import { describe, expect, it } from 'vitest';
import { parseThemeChoice } from './theme';

describe('the stored theme choice', () => {
  // Whatever else local storage holds (an old or a mistyped value) follows the system.
  it.each([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    [null, 'system'],
    ['', 'system'],
    ['Light', 'system'],
    ['blue', 'system'],
  ] as const)('stored %j is the choice %s', (stored, choice) => {
    expect(parseThemeChoice(stored)).toBe(choice);
  });
});
