// Which output text grew from which. The bridge records each text that it built
// by appending a piece to the one before, so that the live-output box can append
// what a new text adds without comparing megabytes of text. Only the newest step
// per event is kept: holding older texts would keep their memory alive.
const steps = new Map<string, { from: string; to: string }>();

export function recordGrowth(name: string, from: string, to: string): void {
  steps.set(name, { from, to });
}

export function forgetGrowth(name?: string): void {
  if (name === undefined) steps.clear();
  else steps.delete(name);
}

/** True when the bridge built `next` by appending to `previous` (compared by identity first). */
export function grewFrom(previous: string, next: string): boolean {
  for (const s of steps.values()) {
    if (s.to.length === next.length && s.from.length === previous.length && s.to === next && s.from === previous) {
      return true;
    }
  }
  return false;
}
