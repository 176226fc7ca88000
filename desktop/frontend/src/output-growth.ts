// Which output text grew from which. The bridge records each text that it built
// by appending a piece to the one before, so that the live-output box can append
// what a new text adds without comparing megabytes of text. Only the newest step
// per event is kept: holding older texts would keep their memory alive.
//
// The bridge hands listeners at most one text per event and frame, so a step can
// span several pieces: until the text a step leads to has been shown, the next
// piece extends that step instead of starting a new one.
//
// A step keeps its pieces apart: joined, they would be one new string as long as
// all of them (WebKit's engine copies a joined text the first time it reads it),
// and a box that draws only the newest lines skips the older pieces unread.
const steps = new Map<string, { from: string; to: string; pieces: string[]; shown: boolean }>();

/**
 * Whether two texts are the same, without reading megabytes of them. The texts
 * the bridge builds are ropes in WebKit's JavaScript engine, and `===` between two
 * of the same length can flatten them (a copy of the whole output) even when both
 * are the very same string; Object.is answers identical strings at once.
 */
export function sameText(a: string, b: string): boolean {
  return a.length === b.length && Object.is(a, b);
}

export function recordGrowth(name: string, from: string, to: string, piece: string | readonly string[]): void {
  const s = steps.get(name);
  if (s && !s.shown && sameText(s.to, from)) {
    s.to = to;
    if (typeof piece === 'string') s.pieces.push(piece);
    else s.pieces.push(...piece);
    return;
  }
  steps.set(name, { from, to, pieces: typeof piece === 'string' ? [piece] : [...piece], shown: false });
}

/** The newest text of `name` has reached the listeners: later pieces start a new step from it. */
export function markShown(name: string): void {
  const s = steps.get(name);
  if (s) s.shown = true;
}

export function forgetGrowth(name?: string): void {
  if (name === undefined) steps.clear();
  else steps.delete(name);
}

/**
 * The pieces that the bridge appended to `previous` to build `next`, oldest first,
 * or undefined. The texts are compared by identity first, so this costs no time in
 * their length; the pieces spare the caller a slice of `next`, which would flatten it.
 */
export function appendedPieces(previous: string, next: string): readonly string[] | undefined {
  for (const s of steps.values()) {
    if (sameText(s.to, next) && sameText(s.from, previous)) {
      return s.pieces;
    }
  }
  return undefined;
}

/** What the bridge appended to `previous` to build `next`, as one text, or undefined. */
export function appendedPiece(previous: string, next: string): string | undefined {
  return appendedPieces(previous, next)?.join('');
}
