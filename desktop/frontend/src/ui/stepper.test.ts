import { describe, expect, it } from 'vitest';
import { stepStates } from './stepper';

const steps = [
  { id: 'a', label: 'A' },
  { id: 'b', label: 'B' },
  { id: 'c', label: 'C' },
];

describe('stepStates', () => {
  it.each([
    ['a', ['active', 'pending', 'pending']],
    ['b', ['done', 'active', 'pending']],
    ['c', ['done', 'done', 'active']],
    ['zzz', ['pending', 'pending', 'pending']],
  ])('current %s', (current, expected) => {
    expect(stepStates(steps, current)).toEqual(expected);
  });
});
