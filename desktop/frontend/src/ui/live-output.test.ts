import { describe, expect, it } from 'vitest';
import { CHUNK, blocksToDrop, countLines, isNearEnd, outputChange, splitLines, trimmedNote, undrawnPrefix, unreadPieces } from './live-output';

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

describe('outputChange', () => {
  const none = (): readonly string[] | undefined => undefined;
  const bridgePieces = (): readonly string[] | undefined => ['mo', 're'];
  const big = 'x'.repeat(CHUNK + 10);
  it.each([
    ['', 'first\n', none, { kind: 'append', added: ['first\n'] }],
    ['a\n', 'a\n', none, { kind: 'same' }],
    ['a\nb', 'a\nbc\n', none, { kind: 'append', added: ['c\n'] }],
    ['line 1\nPress ENTER', 'line 1\nPlease wait\n', none, { kind: 'replace' }],
    ['again and again\n', 'again\n', none, { kind: 'replace' }],
    // A long text is appended to only when the bridge built it by appending ...
    [big, `${big}more`, bridgePieces, { kind: 'append', added: ['mo', 're'] }],
    // ... and is never compared character by character.
    [big, `${big}more`, none, { kind: 'replace' }],
  ] as const)('%#: %j then %j', (shown, next, piece, expected) => {
    expect(outputChange(shown, next, piece)).toEqual(expected);
  });
});

describe('splitLines', () => {
  it.each([
    ['', 8, [], ''],
    ['no line end', 8, [], 'no line end'],
    ['a\nb\n', 8, ['a\nb\n'], ''],
    ['a\nb\nunfinished', 8, ['a\nb\n'], 'unfinished'],
    // Blocks end at a line end and stay within the limit ...
    ['111\n222\n333\n444\n', 8, ['111\n222\n', '333\n444\n'], ''],
    ['11\n22\n33\n', 7, ['11\n22\n', '33\n'], ''],
    // ... unless one line alone is longer.
    ['0123456789abc\nx\n', 4, ['0123456789abc\n', 'x\n'], ''],
    ['\r\n\r\nprogress 10%\rprogress 20%', 8, ['\r\n\r\n'], 'progress 10%\rprogress 20%'],
  ] as const)('%#: %j', (text, chunk, blocks, rest) => {
    const out = splitLines(text, chunk);
    expect(out).toEqual({ blocks, rest });
    expect(out.blocks.join('') + out.rest).toBe(text);
  });
});

describe('countLines', () => {
  it.each([
    ['', 0],
    ['a', 0],
    ['a\n', 1],
    ['\n\n\n', 3],
    ['a\r\nb\r\n', 2],
  ])('%j has %d', (text, n) => {
    expect(countLines(text)).toBe(n);
  });
});

describe('blocksToDrop', () => {
  it.each([
    ['nothing while under the limit', [3, 4], 10, 0],
    ['the oldest blocks while the rest still holds the limit', [5, 5, 5, 5], 10, 2],
    ['never the newest block, however long', [1, 50], 10, 1],
    ['a single block stays', [50], 10, 0],
    ['not a block whose loss would leave fewer lines than the limit', [6, 6], 10, 0],
    ['nothing of an empty box', [], 10, 0],
  ])('drops %s', (_, lines, limit, n) => {
    expect(blocksToDrop(lines, limit)).toBe(n);
  });
});

describe('trimmedNote', () => {
  it('counts the lines not drawn', () => {
    expect(trimmedNote(1)).toBe('1 earlier line is not shown here. ');
    expect(trimmedNote(1234567)).toBe('1,234,567 earlier lines are not shown here. ');
  });
});

describe('unreadPieces', () => {
  it.each([
    ['the oldest pieces once the newer ones hold more line ends than the limit', ['a\n', 'b\nc\n', 'd\n'], 2, 1],
    ['none when only all of them hold more', ['a\n', 'b\nc\n', 'd\n'], 3, 0],
    ['none when all of them hold no more', ['a\n', 'b\n'], 2, 0],
    ['none of pieces without line ends', ['x', 'y'], 0, 0],
    ['none of no pieces', [], 1, 0],
  ])('%s', (_, pieces, limit, unread) => {
    expect(unreadPieces(pieces, limit)).toBe(unread);
  });
});

describe('undrawnPrefix', () => {
  it.each([
    ['nothing when the text holds no more lines than the limit', 'a\nb\nc\n', 3, 0],
    ['the lines before the newest ones', 'a\nb\nc\nd\n', 3, 2],
    ['keeps the unfinished line with the newest ones', 'a\nb\nc\nd\npart', 2, 4],
    ['nothing without a line end', 'no line end', 1, 0],
    ['an empty first line', '\nb\nc\n', 2, 1],
  ])('finds %s', (_, text, limit, at) => {
    expect(undrawnPrefix(text, limit)).toBe(at);
  });
});
