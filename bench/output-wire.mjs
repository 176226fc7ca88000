// The event-stream bytes the browser host sends for an output text: messages
// carrying pieces of at most 256 KiB, the first a whole text, each later one
// appended to it; each piece raw after its JSON header line, every line of the
// message a "data" line (desktop/host/bridge.h). The page benchmarks feed them to
// a page from a server of their own, to measure the browser's floor for the bytes.
export function wireMessages(text, name = 'bundlesync:output') {
  const PIECE = 256 * 1024;
  let out = ': connected\n\n';
  for (let at = 0, seq = 1; at < text.length; at += PIECE, seq++) {
    const piece = text.slice(at, at + PIECE);
    const header = seq === 1 ? { seq, name } : { seq, name, base: seq - 1 };
    out += `data: ${JSON.stringify(header)}\n${piece}`.replaceAll('\n', '\ndata: ') + '\n\n';
  }
  return Buffer.from(out);
}

// Writes `bytes` as an event stream in 1 MiB pieces, as the host writes its batches.
export function sendWire(res, bytes) {
  res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
  let at = 0;
  const next = () => {
    while (at < bytes.length) {
      const piece = bytes.subarray(at, at + (1 << 20));
      at += piece.length;
      if (!res.write(piece)) return res.once('drain', next);
    }
    res.end();
  };
  next();
}

// Runs in a page: the stream read by fetch() and dropped, from its first bytes to its end.
export async function bytesIntoPage(url) {
  const response = await fetch(url, { cache: 'no-store' });
  const reader = response.body.getReader();
  let first = 0;
  let n = 0;
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    if (!first) first = performance.now();
    n += value.length;
  }
  return { ms: performance.now() - first, bytes: n };
}
