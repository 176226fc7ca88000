import { describe, expect, it } from 'vitest';
import { labelFor, normalizeOptions } from './dropdown';

describe('drop-down options', () => {
  const opts = normalizeOptions(['', 'Local', { value: 'r', label: 'Remote' }]);

  it('labels the empty string "(none)" and keeps objects', () => {
    expect(opts).toEqual([
      { value: '', label: '(none)' },
      { value: 'Local', label: 'Local' },
      { value: 'r', label: 'Remote' },
    ]);
  });

  it.each([
    ['r', 'Remote'],
    ['Local', 'Local'],
    ['missing', '(none)'],
  ])('value %j shows %j', (value, label) => {
    expect(labelFor(opts, value)).toBe(label);
  });

  it('has no label without options', () => {
    expect(labelFor([], 'x')).toBe('');
  });
});
