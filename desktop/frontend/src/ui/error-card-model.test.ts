import { describe, expect, it } from 'vitest';
import { cardActions, cardErrors, cardKey, cardVariant, fingerprint, hash32, headline, httpBadge, rawPlacement, titleText } from './error-card-model';

describe('hash32', () => {
  // The same values a 32-bit h*31+c string hash gives elsewhere (e.g. a JVM's String.hashCode).
  it.each([
    ['', 0],
    ['a', 97],
    ['hello', 99162322],
    ['polygenelubricants', 2147483648],
    ['Aa', 2112],
    ['BB', 2112],
  ])('%j -> %d', (text, expected) => {
    expect(hash32(text)).toBe(expected);
  });
});

describe('fingerprint', () => {
  const err = { programErrorCode: 'E1', message: 'boom', severity: 'error' };

  it('is stable for equal input and starts with fp-', () => {
    const a = fingerprint('error', 'T', [err], 'out', true);
    expect(a).toMatch(/^fp-[0-9a-z]+$/);
    expect(fingerprint('error', 'T', [{ ...err }], 'out', true)).toBe(a);
  });

  it.each([
    ['variant', () => fingerprint('warning', 'T', [err], 'out', true)],
    ['title', () => fingerprint('error', 'U', [err], 'out', true)],
    ['message', () => fingerprint('error', 'T', [{ ...err, message: 'bang' }], 'out', true)],
    ['http status', () => fingerprint('error', 'T', [{ ...err, httpStatus: 404 }], 'out', true)],
    ['details beyond 400 characters (length)', () => fingerprint('error', 'T', [err], 'out' + 'x'.repeat(500), true)],
    ['details shown', () => fingerprint('error', 'T', [err], 'out', false)],
  ])('changes with the %s', (_name, other) => {
    expect(other()).not.toBe(fingerprint('error', 'T', [err], 'out', true));
  });
});

describe('card texts', () => {
  it.each([
    [{ programErrorCode: 'E7', description: 'Bad RC' }, '[E7] Bad RC'],
    [{ programErrorCode: 'E7' }, '[E7]'],
    [{ description: 'Bad RC' }, 'Bad RC'],
    [{}, ''],
  ])('headline of %j', (e, expected) => {
    expect(headline(e)).toBe(expected);
  });

  it.each([
    [{ message: 'm', programErrorCode: 'E' }, 'm'],
    [{ programErrorCode: 'E' }, '[E]'],
    [{}, 'An unexpected error occurred.'],
  ])('title text of %j', (e, expected) => {
    expect(titleText(e)).toBe(expected);
  });

  it.each([
    [{ httpStatus: 404 }, 'HTTP 404'],
    [{ httpStatus: 502, httpReason: 'Bad Gateway' }, 'HTTP 502 (Bad Gateway)'],
    [{ httpReason: 'orphan' }, ''],
    [{ httpStatus: 0 }, ''],
  ])('badge of %j', (e, expected) => {
    expect(httpBadge(e)).toBe(expected);
  });
});

describe('card options', () => {
  it('makes one error from a message and none from an empty one', () => {
    expect(cardErrors({ message: ' failed ' })).toEqual([{ message: 'failed', severity: 'error' }]);
    expect(cardErrors({ message: '  ' })).toEqual([]);
    expect(cardErrors({ errors: [{ message: 'x' }], message: 'y' })).toEqual([{ message: 'x' }]);
  });

  it('keys cards by prefix and test identifier', () => {
    expect(cardKey({})).toBe('app:card');
    expect(cardKey({ idPrefix: 'lu', testId: 'preview-error' })).toBe('lu:preview-error');
  });

  it('picks the variant from the severities unless given', () => {
    expect(cardVariant({}, [{ severity: 'error' }, { severity: 'Warning' }])).toBe('warning');
    expect(cardVariant({}, [{ severity: 'error' }])).toBe('error');
    expect(cardVariant({ variant: 'info' }, [{ severity: 'warning' }])).toBe('info');
  });

  it.each([
    [{ rawOutput: 'x', rawPlacement: 'none' as const }, 'none'],
    [{ rawOutput: 'x', outputVisible: true }, 'external'],
    [{ rawOutput: 'x' }, 'card'],
    [{ rawOutput: '  \n' }, 'none'],
  ])('raw output placement %j', (o, expected) => {
    expect(rawPlacement(o)).toBe(expected);
  });
});

describe('cardActions', () => {
  const onAction = () => {};
  it.each([
    ['no handler: no buttons', { actions: [{ id: 'retry', label: 'Retry' }] }, []],
    ['no actions', { onAction }, []],
    [
      'each identifier once, the first label wins, blanks dropped',
      {
        onAction,
        actions: [
          { id: 'retry', label: 'Retry' },
          { id: ' ', label: 'Nameless' },
          { id: 'help', label: '  ' },
          { id: 'retry', label: 'Retry again' },
          { id: 'back', label: ' Back ' },
        ],
      },
      [
        { id: 'retry', label: 'Retry' },
        { id: 'back', label: 'Back' },
      ],
    ],
  ])('%s', (_name, o, expected) => {
    expect(cardActions(o)).toEqual(expected);
  });
});
