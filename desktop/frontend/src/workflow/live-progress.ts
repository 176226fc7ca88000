// The live picture of a list run: every system of the list as waiting, running
// (its first tagged line arrived) or with the status of its closing block, read
// from the streamed output as it grows. Each event's text is the whole output so
// far; only what it adds is looked at (the piece the bridge appended, which spares
// a slice that would flatten the whole text), so the work over a run stays linear
// in the output.
import { appendedPiece } from '../output-growth';

export type LiveState = 'waiting' | 'running' | 'success' | 'warning' | 'error';

export interface LiveRow {
  id: string;
  state: LiveState;
  message: string;
}

export interface LiveCounts {
  done: number;
  failed: number;
  total: number;
}

const HEADER = /^---\s*TARGET:\s*(\S+)\s*---\s*$/;
const STATUS = /^Status:\s*(SUCCESS|WARNING|FAILED|ERROR)\s*$/;
const MESSAGE = /^Error message:\s*(.+)$/;
const TAG = /^\[([^\]\s]+)\]/;

function stateOf(status: string): LiveState {
  if (status === 'SUCCESS') return 'success';
  if (status === 'WARNING') return 'warning';
  return 'error';
}

export class LiveProgress {
  private readonly byId = new Map<string, LiveRow>();
  private list: LiveRow[] = [];
  /** The text read last, its length, and the start of its unfinished last line. */
  private prev: string | null = null;
  private seen = 0;
  private partial = '';
  /** The last complete line read and where it starts: a text that no longer holds it is a new output. */
  private lastLine = '';
  private lastLineAt = 0;
  private current: LiveRow | null = null;
  private doneCount = 0;
  private failedCount = 0;
  /** Bumped on every change, so a view can tell whether to draw again. */
  version = 0;

  constructor(private readonly systems: readonly string[]) {
    this.reset();
  }

  private reset(): void {
    this.byId.clear();
    this.list = this.systems.map((id) => ({ id, state: 'waiting' as LiveState, message: '' }));
    for (const r of this.list) if (!this.byId.has(r.id)) this.byId.set(r.id, r);
    this.prev = null;
    this.seen = 0;
    this.partial = '';
    this.lastLine = '';
    this.lastLineAt = 0;
    this.current = null;
    this.doneCount = 0;
    this.failedCount = 0;
    this.version++;
  }

  private row(id: string): LiveRow {
    let r = this.byId.get(id);
    if (!r) {
      // A system the list did not name (or no list was known): shown as it appears.
      r = { id, state: 'waiting', message: '' };
      this.byId.set(id, r);
      this.list.push(r);
    }
    return r;
  }

  private settle(r: LiveRow, state: LiveState): void {
    const wasDone = r.state === 'success' || r.state === 'warning' || r.state === 'error';
    if (wasDone) {
      this.doneCount--;
      if (r.state === 'error') this.failedCount--;
    }
    r.state = state;
    this.doneCount++;
    if (state === 'error') this.failedCount++;
  }

  private line(text: string): boolean {
    const line = text.endsWith('\r') ? text.slice(0, -1) : text;
    let m = HEADER.exec(line);
    if (m) {
      this.current = this.row(m[1]!);
      if (this.current.state === 'waiting') this.current.state = 'running';
      return true;
    }
    if (this.current) {
      if ((m = STATUS.exec(line))) {
        this.settle(this.current, stateOf(m[1]!));
        return true;
      }
      if ((m = MESSAGE.exec(line))) {
        this.current.message = m[1]!.trim();
        return true;
      }
      // The tool's closing error block speaks of the run, not of the last system.
      if (line.startsWith('ExitCode') || line.startsWith('***') || line.startsWith('!!!')) this.current = null;
    }
    if ((m = TAG.exec(line))) {
      const r = this.byId.get(m[1]!);
      if (r && r.state === 'waiting') {
        r.state = 'running';
        return true;
      }
    }
    return false;
  }

  /** Reads what the output gained since the last call; true when a row changed. */
  feed(text: string): boolean {
    let fresh = this.prev === null ? undefined : appendedPiece(this.prev, text);
    if (fresh === undefined) {
      const grew =
        this.prev !== null &&
        text.length >= this.seen &&
        (this.lastLine === '' || text.startsWith(this.lastLine, this.lastLineAt));
      if (!grew) this.reset();
      fresh = text.slice(this.seen);
    }
    const base = this.seen - this.partial.length;
    const chunk = this.partial + fresh;
    let changed = false;
    let from = 0;
    for (;;) {
      const nl = chunk.indexOf('\n', from);
      if (nl < 0) break;
      const line = chunk.slice(from, nl);
      if (this.line(line)) changed = true;
      this.lastLine = line;
      this.lastLineAt = base + from;
      from = nl + 1;
    }
    this.partial = chunk.slice(from);
    this.seen = text.length;
    this.prev = text;
    if (changed) this.version++;
    return changed;
  }

  rows(): readonly LiveRow[] {
    return this.list;
  }

  counts(): LiveCounts {
    return { done: this.doneCount, failed: this.failedCount, total: this.list.length };
  }
}
