// Which output text grew from which. The bridge records each text that it built
// by appending a piece to the one before, so that the live-output box can append
// what a new text adds without comparing megabytes of text. Only the newest step
// per event is kept: holding older texts would keep their memory alive.
//
// The bridge hands listeners at most one text per event and frame, so a step can
// span several pieces: until the text a step leads to has been shown, the next
// piece extends that step instead of starting a new one.
const steps = new Map<string, { from: string; to: string; piece: string; shown: boolean }>();

/**
 * Whether two texts are the same, without reading megabytes of them. The texts
 * the bridge builds are ropes in WebKit's JavaScript engine, and `===` between two
 * of the same length can flatten them (a copy of the whole output) even when both
 * are the very same string; Object.is answers identical strings at once.
 */
export function sameText(a: string, b: string): boolean {
  return a.length === b.length && Object.is(a, b);
}

export function recordGrowth(name: string, from: string, to: string, piece: string): void {
  const s = steps.get(name);
  if (s && !s.shown && sameText(s.to, from)) {
    s.to = to;
    s.piece += piece;
    return;
  }
  steps.set(name, { from, to, piece, shown: false });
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
 * The piece that the bridge appended to `previous` to build `next`, or undefined.
 * The texts are compared by identity first, so this costs no time in their length;
 * the piece spares the caller a slice of `next`, which would flatten it.
 */
export function appendedPiece(previous: string, next: string): string | undefined {
  for (const s of steps.values()) {
    if (sameText(s.to, next) && sameText(s.from, previous)) {
      return s.piece;
    }
  }
  return undefined;
}
