import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventStreamParser, RECONNECT_MS, openEventStream } from './event-stream';

/** Feeds `pieces` one after the other; answers every message's data in order. */
function parse(pieces: string[]): string[] {
  const p = new EventStreamParser();
  return pieces.flatMap((piece) => p.push(piece));
}

describe('EventStreamParser', () => {
  const cases: [string, string, string[]][] = [
    ['host messages', ': connected\n\ndata: {"seq":1}\n\ndata: {"seq":2}\n\n', ['{"seq":1}', '{"seq":2}']],
    ['several data lines join with a line break', 'data: a\ndata:b\ndata\n\n', ['a\nb\n']],
    ['CRLF line ends', 'data: a\r\ndata: b\r\n\r\ndata: c\r\n\r\n', ['a\nb', 'c']],
    ['comments, other fields and messages without data', ': hi\nid: 7\nevent: x\n\nretry: 10\n\ndata: y\n\n', ['y']],
    ['blank lines between messages', '\n\ndata: a\n\n\n\ndata: b\n\n', ['a', 'b']],
    ['only the first space after the colon is dropped', 'data:  two\n\n', [' two']],
    ['an unfinished message waits', 'data: a\n\ndata: b\n', ['a']],
    ['text other than ASCII', 'data: "Ä€ ✓ 𝄞"\n\n', ['"Ä€ ✓ 𝄞"']],
    ['a line whose text begins like a data line', 'data: x\ndata: data: y\n\n', ['x\ndata: y']],
    ['another field among data lines', 'data: a\nid: 3\ndata: b\n\n', ['a\nb']],
    ['a raw text over data lines, empty and indented lines kept', 'data: {"seq":1}\ndata: a\ndata: \ndata:   b\ndata: \n\n', ['{"seq":1}\na\n\n  b\n']],
  ];

  it.each(cases)('%s, whatever the pieces', (_name, stream, want) => {
    expect(parse([stream])).toEqual(want);
    // Every cut into two and into three pieces gives the same messages.
    for (let i = 0; i <= stream.length; i++) {
      expect(parse([stream.slice(0, i), stream.slice(i)])).toEqual(want);
      for (let j = i; j <= stream.length; j += 3) {
        expect(parse([stream.slice(0, i), stream.slice(i, j), stream.slice(j)])).toEqual(want);
      }
    }
  });

  it('carries a message over many small pieces and forgets it on reset', () => {
    const p = new EventStreamParser();
    const payload = JSON.stringify({ append: 'x'.repeat(1000) });
    const stream = `data: ${payload}\n\n`;
    const seen: string[] = [];
    for (let i = 0; i < stream.length; i += 7) seen.push(...p.push(stream.slice(i, i + 7)));
    expect(seen).toEqual([payload]);
    p.push('data: half');
    p.reset();
    expect(p.push(' more\n\ndata: b\n\n')).toEqual(['b']);
  });
});

/** A response whose body yields the given pieces, then ends (or stays open). */
function streamResponse(pieces: string[], { open = false, status = 200 } = {}): Response {
  const bytes = new TextEncoder();
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const p of pieces) controller.enqueue(bytes.encode(p));
      if (!open) controller.close();
    },
  });
  return new Response(body, { status, headers: { 'Content-Type': 'text/event-stream' } });
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('openEventStream', () => {
  afterEach(() => vi.useRealTimers());

  it('delivers messages and opens a fresh stream at once when a piece was missed', async () => {
    const responses = [
      streamResponse(['data: 1\n\ndata: gap\n\ndata: never\n\n'], { open: true }),
      streamResponse(['data: 2\n\n'], { open: true }),
    ];
    const fetchImpl = vi.fn(async () => responses.shift()!);
    const seen: string[] = [];
    let opened = 0;
    const s = openEventStream('/ev', { onOpen: () => opened++, onMessage: (d) => (seen.push(d), d !== 'gap') }, fetchImpl);
    for (let i = 0; i < 20 && seen.length < 3; i++) await flush();
    s.close();
    expect(seen).toEqual(['1', 'gap', '2']);
    expect(opened).toBe(2);
    expect(fetchImpl).toHaveBeenCalledTimes(2);
  });

  it('reconnects after a lost or ended stream, not after a refusal, and not once closed', async () => {
    vi.useFakeTimers();
    const fetchImpl = vi
      .fn<typeof fetch>()
      .mockRejectedValueOnce(new TypeError('network error'))
      .mockResolvedValueOnce(streamResponse(['data: a\n\n']))
      .mockResolvedValueOnce(streamResponse([], { status: 403 }));
    const seen: string[] = [];
    const s = openEventStream('/ev', { onOpen: () => {}, onMessage: (d) => (seen.push(d), true) }, fetchImpl);
    await vi.advanceTimersByTimeAsync(RECONNECT_MS - 1);
    expect(fetchImpl).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchImpl).toHaveBeenCalledTimes(2);
    expect(seen).toEqual(['a']);
    await vi.advanceTimersByTimeAsync(RECONNECT_MS);
    expect(fetchImpl).toHaveBeenCalledTimes(3);  // refused
    await vi.advanceTimersByTimeAsync(10 * RECONNECT_MS);
    expect(fetchImpl).toHaveBeenCalledTimes(3);

    const again = vi.fn<typeof fetch>().mockRejectedValue(new TypeError('network error'));
    const closed = openEventStream('/ev', { onOpen: () => {}, onMessage: () => true }, again);
    await vi.advanceTimersByTimeAsync(0);
    closed.close();
    await vi.advanceTimersByTimeAsync(10 * RECONNECT_MS);
    expect(again).toHaveBeenCalledTimes(1);
    s.close();
  });
});
