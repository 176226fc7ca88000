// One event message as both hosts send it (the host's bridge.h describes the
// forms). A module of its own so that the benchmarks' probes read the messages
// as the bridge does without installing a second bridge.

/** One event as the host sends it. */
export interface WireEvent {
  seq: number;
  name: string;
  args?: unknown[];
  /** With `append`: the sequence number of the event whose text this one extends. */
  base?: number;
  append?: string;
}

/**
 * Reads one message as the host sends it: JSON, or a JSON header line followed by
 * an output text as it is (a piece with "base", else the whole text). JSON holds
 * no raw line break, so the first one ends the header; the text is taken without
 * being searched or copied. Undefined for a message that is neither.
 */
export function decodeMessage(raw: string): WireEvent | undefined {
  const nl = raw.indexOf('\n');
  let event: WireEvent;
  try {
    event = JSON.parse(nl === -1 ? raw : raw.slice(0, nl)) as WireEvent;
  } catch {
    return undefined;
  }
  if (!event || typeof event !== 'object' || typeof event.name !== 'string') return undefined;
  if (nl !== -1) {
    const text = raw.slice(nl + 1);
    if (event.base !== undefined) event.append = text;
    else event.args = [text];
  }
  return event;
}
