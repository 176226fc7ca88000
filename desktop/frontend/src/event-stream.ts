// The browser host's event stream, read with fetch() instead of EventSource.
//
// With megabytes of output, Chromium's EventSource took most of the time between
// the host and the page (docs/performance.md). Here the bytes are decoded once,
// by the stream's text decoder, and cut at the blank line that ends each message.
//
// Field handling follows the event-stream format: "data" lines of one message
// are joined with a line break, comment lines (":") and other fields are
// ignored, a message without data is not delivered. Lines end with "\n" or
// "\r\n"; the host never sends a bare "\r".

/** Cuts decoded event-stream text into the data of its messages. */
export class EventStreamParser {
  // The pieces of the incomplete message. Only the new piece is searched, and a
  // message's pieces are joined once, when it is complete: on this path every
  // further copy or search of megabytes of text shows in the time to the page.
  private pending: string[] = [];
  private pendingLength = 0;
  private tail = '';  // the last two characters of the pending text

  /** Takes the next decoded piece of the stream; returns the data of every message it completes. */
  push(piece: string): string[] {
    // Without a carriage return a blank line is two line breaks in a row: found by
    // the engine's own search, not by a step per line of output.
    if (piece.indexOf('\r') === -1 && this.tail.indexOf('\r') === -1) return this.pushWithoutReturns(piece);
    const out: string[] = [];
    let start = 0;  // where the current message begins in piece (after the pending text)
    for (let nl = piece.indexOf('\n'); nl !== -1; nl = piece.indexOf('\n', nl + 1)) {
      const at = this.blankLineAt(piece, start, nl);
      if (at === null) continue;
      const data = messageData(this.take(piece, start, at));
      if (data !== undefined) out.push(data);
      start = nl + 1;
    }
    if (start < piece.length) this.keep(start === 0 ? piece : piece.slice(start));
    return out;
  }

  private pushWithoutReturns(piece: string): string[] {
    const out: string[] = [];
    let start = 0;
    if (this.pendingLength > 0 && piece.charCodeAt(0) === 10 && this.tail.charCodeAt(this.tail.length - 1) === 10) {
      // The pending text ends with its last line's break; the blank line's break begins the piece.
      const data = messageData(this.take(piece, 0, 0));
      if (data !== undefined) out.push(data);
      start = 1;
    }
    for (let end = piece.indexOf('\n\n', start); end !== -1; end = piece.indexOf('\n\n', start)) {
      const data = messageData(this.take(piece, start, end + 1));
      if (data !== undefined) out.push(data);
      start = end + 2;
    }
    if (start < piece.length) this.keep(start === 0 ? piece : piece.slice(start));
    return out;
  }

  reset(): void {
    this.pending = [];
    this.pendingLength = 0;
    this.tail = '';
  }

  /**
   * When the line break at `nl` ends a blank line: where the message before it
   * ends (an index into piece, negative when it ends inside the pending text).
   */
  private blankLineAt(piece: string, start: number, nl: number): number | null {
    // The character k places before nl within the current message; -1 at its start.
    const before = (k: number): number => {
      const i = nl - k;
      if (i >= start) return piece.charCodeAt(i);
      if (start > 0 || this.pendingLength + i < 0) return -1;
      return this.tail.charCodeAt(this.tail.length + i);
    };
    const c1 = before(1);
    if (c1 === -1 || c1 === 10) return nl;
    if (c1 === 13) {
      const c2 = before(2);
      if (c2 === -1 || c2 === 10) return nl - 1;
    }
    return null;
  }

  /** The current message's text up to `at` in piece; forgets the pending text. */
  private take(piece: string, start: number, at: number): string {
    let text: string;
    if (this.pending.length === 0) {
      text = piece.slice(start, at);
    } else if (at >= 0) {
      this.pending.push(piece.slice(0, at));
      text = this.pending.join('');
    } else {
      const joined = this.pending.join('');
      text = joined.slice(0, joined.length + at);
    }
    this.reset();
    return text;
  }

  private keep(piece: string): void {
    this.pending.push(piece);
    this.pendingLength += piece.length;
    this.tail = piece.length >= 2 ? piece.slice(-2) : (this.tail + piece).slice(-2);
  }
}

/** A line break followed by a line that is not a "data: " line (or by the block's end). */
const OTHER_THAN_DATA_LINE = /[\r]|\n(?!data: |$)/;

/** The data of one message (its lines without the blank one), or undefined when it has none. */
function messageData(block: string): string | undefined {
  // The host's messages are one "data: " line of JSON: take it without splitting.
  if (block.startsWith('data: ') && block.indexOf('\n') === block.length - 1 && block.indexOf('\r') === -1) {
    return block.slice(6, -1);
  }
  // A raw output text comes as thousands of data lines: when every line is one,
  // the prefixes go in one replacement, not line by line.
  if (block.startsWith('data: ') && block.endsWith('\n') && !OTHER_THAN_DATA_LINE.test(block)) {
    return block.slice(6, -1).replaceAll('\ndata: ', '\n');
  }
  const data: string[] = [];
  for (let line of block.split('\n')) {
    if (line.endsWith('\r')) line = line.slice(0, -1);
    if (line === '' || line.startsWith(':')) continue;
    const colon = line.indexOf(':');
    const field = colon === -1 ? line : line.slice(0, colon);
    if (field !== 'data') continue;
    let value = colon === -1 ? '' : line.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    data.push(value);
  }
  return data.length === 0 ? undefined : data.join('\n');
}

export interface EventStreamHandlers {
  /** The stream answered; called again after every reconnection. */
  onOpen(): void;
  /** One message's data; answering false drops the stream and opens a fresh one. */
  onMessage(data: string): boolean;
}

export interface EventStream {
  close(): void;
}

/** Wait before reconnecting after the stream failed or ended, as EventSource does. */
export const RECONNECT_MS = 3000;

/**
 * Reads `url` as an event stream until closed. A lost or ended stream is opened
 * again after RECONNECT_MS; a refused one (an HTTP error such as a wrong token)
 * is not, as EventSource gives up on it too.
 */
export function openEventStream(url: string, handlers: EventStreamHandlers, fetchImpl: typeof fetch = fetch): EventStream {
  let closed = false;
  let abort: AbortController | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const run = async (): Promise<void> => {
    if (closed) return;
    abort = new AbortController();
    const signal = abort.signal;
    const parser = new EventStreamParser();
    let retry = true;
    try {
      const response = await fetchImpl(url, { headers: { Accept: 'text/event-stream' }, cache: 'no-store', signal });
      if (!response.ok || !response.body) {
        retry = response.status >= 500;
        return;
      }
      handlers.onOpen();
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      for (;;) {
        const { value, done } = await reader.read();
        if (done || closed) break;
        for (const data of parser.push(value)) {
          if (closed) return;
          if (!handlers.onMessage(data)) {
            abort.abort();
            retry = false;
            queueMicrotask(() => void run());  // at once: the page is missing a piece
            return;
          }
        }
      }
    } catch {
      // A lost connection: reconnect below.
    } finally {
      if (!closed && retry) timer = setTimeout(() => void run(), RECONNECT_MS);
    }
  };
  void run();

  return {
    close() {
      closed = true;
      clearTimeout(timer);
      abort?.abort();
    },
  };
}
