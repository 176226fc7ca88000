// The page's side of the bridge, for both hosts. It installs window.guiapp.App,
// whose every member is a facade operation returning a promise, and delivers the
// application's named events to listeners registered with on()/off().
//
// Desktop window: calls go through the script message handler "guiapp" and the
// host pushes events by calling window.__orvikBridge.receive(text).
// Browser host: calls are POSTed to /bridge/call with the token from the page's
// URL, events arrive as an event stream on /bridge/events (read by
// event-stream.ts).
//
// Output events may arrive as appended pieces, their text after a header line
// rather than inside JSON (decodeMessage); the assembler below rebuilds the
// whole text so listeners always receive the complete output so far. Listeners
// get at most one output text per event name and frame (the newest): a screen
// redraws once for all the pieces that arrived meanwhile. Any other event, and
// every call's answer, first hands over the output texts still waiting, so the
// order between them stays as the host sent it.

import { openEventStream } from './event-stream';
import { forgetGrowth, markShown, recordGrowth } from './output-growth';
import { decodeMessage, type WireEvent } from './wire-event';

export type { WireEvent } from './wire-event';

export type Listener = (...args: unknown[]) => void;
type Operation = (...args: unknown[]) => Promise<unknown>;

export type Assembled = { name: string; args: unknown[] } | { gap: string };

/** Rebuilds whole output texts from the host's appended pieces. */
export class EventAssembler {
  private texts = new Map<string, { seq: number; text: string }>();

  accept(event: WireEvent): Assembled {
    const { name } = event;
    if (typeof event.append === 'string') {
      const last = this.texts.get(name);
      if (!last || last.seq !== event.base) {
        this.texts.delete(name);
        forgetGrowth(name);
        return { gap: name };
      }
      const text = last.text + event.append;
      this.texts.set(name, { seq: event.seq, text });
      recordGrowth(name, last.text, text, event.append);
      return { name, args: [text] };
    }
    forgetGrowth(name);
    const args = Array.isArray(event.args) ? event.args : [];
    if (args.length === 1 && typeof args[0] === 'string') {
      this.texts.set(name, { seq: event.seq, text: args[0] });
    } else {
      this.texts.delete(name);
    }
    return { name, args };
  }

  /** The text of an output event as of message `seq`, if that is the last one received. */
  textAt(name: string, seq: number): string | undefined {
    const last = this.texts.get(name);
    return last && last.seq === seq ? last.text : undefined;
  }

  reset(): void {
    this.texts.clear();
    forgetGrowth();
  }
}

/**
 * Puts back the output the desktop window left out of an answer because the page
 * already holds it from an output event ({"outputFrom": {name, seq}}). The window
 * sends the answer right after that event, so a page without the text has lost
 * its events: that answer becomes an error rather than a result without output.
 */
export function restoreOutput(answer: unknown, texts: EventAssembler): unknown {
  if (!answer || typeof answer !== 'object' || !('outputFrom' in answer)) return answer;
  const { result, outputFrom } = answer as { result?: unknown; outputFrom?: { name?: unknown; seq?: unknown } };
  const text =
    outputFrom && typeof outputFrom.name === 'string' && typeof outputFrom.seq === 'number'
      ? texts.textAt(outputFrom.name, outputFrom.seq)
      : undefined;
  if (text === undefined || !result || typeof result !== 'object') {
    return { error: 'The operation ended, but its output did not reach the page.' };
  }
  return { result: { ...result, output: text } };
}

/** Turns a host answer ({"result"} or {"error"}) into a value or a thrown Error. */
export function settle(answer: unknown): unknown {
  if (answer && typeof answer === 'object') {
    const a = answer as { result?: unknown; error?: unknown };
    if ('error' in a && a.error !== undefined && a.error !== null) throw new Error(String(a.error));
    if ('result' in a) return a.result;
  }
  throw new Error('malformed answer from the application');
}

interface Transport {
  call(op: string, args: unknown[]): Promise<unknown>;
}

const listeners = new Map<string, Set<Listener>>();
const assembler = new EventAssembler();

/** Subscribes to a named event; returns a function that unsubscribes. */
export function on(name: string, callback: Listener): () => void {
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  set.add(callback);
  return () => off(name, callback);
}

/** Removes one listener, or every listener of the event when none is given. */
export function off(name: string, callback?: Listener): void {
  if (!callback) {
    listeners.delete(name);
    return;
  }
  listeners.get(name)?.delete(callback);
}

function deliver(name: string, args: unknown[]): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const cb of [...set]) {
    try {
      cb(...args);
    } catch (e) {
      console.error(`listener of ${name} failed`, e);
    }
  }
}

/** Handles one wire event; answers false when a piece was missed. */
function receive(raw: string): boolean {
  const event = decodeMessage(raw);
  if (!event) return true;
  const out = assembler.accept(event);
  if ('gap' in out) return false;
  batch.event(out.name, out.args);
  return true;
}

/**
 * Hands output texts (events with one text argument) to listeners once per
 * scheduled run, the newest per event name; any other event first hands over
 * the texts still waiting, so the order between them stays as the host sent it.
 * A text that comes after a quiet spell (nothing handed over for `quietMs`) goes
 * at once: waiting for a frame then only delays it, since there is nothing to
 * coalesce it with; the texts that follow it closely wait for the scheduled run.
 */
export class OutputBatch {
  private waiting = new Map<string, unknown[]>();
  private scheduled = false;
  private lastHandedOver = Number.NEGATIVE_INFINITY;

  constructor(
    private readonly deliver: (name: string, args: unknown[]) => void,
    private readonly schedule: (run: () => void) => void,
    private readonly now: () => number = () => performance.now(),
    private readonly quietMs = 16,
  ) {}

  event(name: string, args: unknown[]): void {
    if (args.length === 1 && typeof args[0] === 'string') {
      this.waiting.delete(name);  // re-inserted last: texts keep their arrival order
      this.waiting.set(name, args);
      if (this.scheduled) return;
      if (this.now() - this.lastHandedOver >= this.quietMs) {
        this.flush();
        return;
      }
      this.scheduled = true;
      this.schedule(() => this.flush());
      return;
    }
    this.flush();
    this.deliver(name, args);
  }

  /** Hands over every waiting text now. */
  flush(): void {
    this.scheduled = false;
    if (this.waiting.size === 0) return;
    const texts = [...this.waiting];
    this.waiting.clear();
    for (const [name, args] of texts) {
      markShown(name);
      this.deliver(name, args);
    }
    // Taken after the listeners: the time they took is no quiet spell, or a slow
    // listener would be handed every text at once, one redraw per piece.
    this.lastHandedOver = this.now();
  }
}

const batch = new OutputBatch(deliver, (run) => {
  // The next frame; the timer covers a hidden page, which gets no frames.
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => run());
  setTimeout(run, 100);
});

// ---- desktop window ----

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}
interface HostWindow {
  webkit?: { messageHandlers?: { guiapp?: MessageHandler } };
  __orvikBridge?: { pending?: string[]; receive(text: string): void };
  guiapp?: { App: Record<string, Operation>; on: typeof on; off: typeof off };
}

function desktopTransport(w: HostWindow, handler: MessageHandler): Transport {
  // The host installs a queue at document start; take over from it.
  const pending = w.__orvikBridge?.pending ?? [];
  w.__orvikBridge = { receive: (text: string) => void receive(text) };
  for (const text of pending) receive(text);
  return {
    async call(op, args) {
      const reply = await handler.postMessage(JSON.stringify({ op, args }));
      batch.flush();
      return settle(restoreOutput(typeof reply === 'string' ? JSON.parse(reply) : reply, assembler));
    },
  };
}

// ---- browser host ----

const TOKEN_KEY = 'orvik-bridge-token';

function bridgeToken(): string {
  const fromUrl = new URLSearchParams(window.location.search).get('token');
  if (fromUrl) hideTokenFromAddressBar();
  try {
    if (fromUrl) sessionStorage.setItem(TOKEN_KEY, fromUrl);
    return fromUrl ?? sessionStorage.getItem(TOKEN_KEY) ?? '';
  } catch {
    return fromUrl ?? '';
  }
}

/** The address without its token, so that the token is not shown, bookmarked or shared. */
export function addressWithoutToken(href: string): string {
  const url = new URL(href);
  url.searchParams.delete('token');
  return url.pathname + url.search + url.hash;
}

function hideTokenFromAddressBar(): void {
  try {
    window.history.replaceState(window.history.state, '', addressWithoutToken(window.location.href));
  } catch {
    // Without history access the address keeps the token; the page still works.
  }
}

function browserTransport(): Transport {
  const token = bridgeToken();
  let markReady: () => void = () => {};
  // Calls wait (briefly) for the event stream, so that no event of a call is
  // published before the page listens.
  const ready = new Promise<void>((resolve) => {
    markReady = resolve;
    setTimeout(resolve, 3000);
  });

  openEventStream(`/bridge/events?token=${encodeURIComponent(token)}`, {
    // Every (re)connection starts with whole texts.
    onOpen: () => {
      batch.flush();
      assembler.reset();
      markReady();
    },
    // A missed piece: a fresh stream starts with whole texts.
    onMessage: (data) => receive(data),
  });

  return {
    async call(op, args) {
      await ready;
      const response = await fetch('/bridge/call', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Bridge-Token': token },
        body: JSON.stringify({ op, args }),
      });
      let answer: unknown;
      try {
        answer = await response.json();
      } catch {
        throw new Error(`${op} failed: HTTP ${response.status}`);
      } finally {
        batch.flush();
      }
      return settle(answer);
    },
  };
}

// ---- installation ----

function install(): void {
  if (typeof window === 'undefined') return;
  const w = window as unknown as HostWindow;
  if (w.guiapp) return;
  const handler = w.webkit?.messageHandlers?.guiapp;
  const transport = handler ? desktopTransport(w, handler) : browserTransport();
  const app = new Proxy({} as Record<string, Operation>, {
    get(_target, op) {
      // Not a thenable, so awaiting the object itself does not call the host.
      if (typeof op !== 'string' || op === 'then') return undefined;
      return (...args: unknown[]) => transport.call(op, args);
    },
  });
  w.guiapp = { App: app, on, off };
}

install();

/** The facade: App.CheckPrerequisites() and so on. */
export const App: Record<string, Operation> =
  typeof window === 'undefined'
    ? {}
    : (window as unknown as HostWindow).guiapp?.App ?? {};
