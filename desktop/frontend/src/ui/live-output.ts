// A live output box follows its end while the user leaves it there; scrolling up
// stops the following until the user scrolls back down.
//
// The box appends what a new text adds instead of setting the whole text again:
// complete lines go into blocks of at most CHUNK characters that the browser
// lays out only when they are near the view (content-visibility), and the last,
// unfinished line sits in one text node after them. A text that does not extend
// the one shown replaces it. It draws only the newest SHOWN_LINES lines (the
// oldest blocks go), says how many it left out, and draws them all when asked.
import { html, noChange, type TemplateResult } from 'lit-html';
import { Directive, directive, PartType, type ChildPart, type PartInfo } from 'lit-html/directive.js';
import { appendedPieces, sameText } from '../output-growth';

/** True when the remaining scroll distance is below 8 pixels. */
export function isNearEnd(scrollHeight: number, scrollTop: number, clientHeight: number): boolean {
  return scrollHeight - scrollTop - clientHeight < 8;
}

export function isAtEnd(el: Element): boolean {
  return isNearEnd(el.scrollHeight, el.scrollTop, el.clientHeight);
}

/**
 * Whether a box follows its end. The box's own flag, when it has one, outlives a
 * moment in which the box is short of its end only because blocks were laid out
 * taller than their estimate; the user leaving the end is what clears it.
 */
export function isFollowing(el: HTMLElement): boolean {
  const follow = follows.get(el);
  if (follow === undefined) return isAtEnd(el);
  // A text can come between the user's scroll up and the scroll event that tells
  // the box about it: the position itself says so already.
  if (follow && !isAtEnd(el) && el.scrollTop < (lastTop.get(el) ?? 0)) {
    follows.set(el, false);
    return false;
  }
  return follow;
}

/** Records, for every output box under root, whether it follows its end (call before a redraw). */
export function captureFollow(root: ParentNode): Map<string, { follow: boolean; top: number }> {
  const state = new Map<string, { follow: boolean; top: number }>();
  root.querySelectorAll<HTMLElement>('.live-output[id]').forEach((el) => {
    state.set(el.id, { follow: isFollowing(el), top: el.scrollTop });
  });
  return state;
}

/** After a redraw: boxes that were at their end go to the end again, others keep their place. */
export function restoreFollow(root: ParentNode, state: Map<string, { follow: boolean; top: number }>): void {
  root.querySelectorAll<HTMLElement>('.live-output[id]').forEach((el) => {
    const s = state.get(el.id);
    if (!s || s.follow) scrollToEnd(el);
    else el.scrollTop = s.top;
  });
}

// ---- following the end ----
//
// Blocks of lines are laid out only near the view, so the height of a block is an
// estimate until it is drawn: scrolling to the end once leaves the box short of
// its real end by what the estimates missed (wrapped lines, a box measured before
// it was in the page). A box that follows its end therefore scrolls again each
// time one of its blocks, or the box itself, changes size.

const follows = new WeakMap<HTMLElement, boolean>();
const lastTop = new WeakMap<HTMLElement, number>();

// The position the box put itself at is recorded at once: a user's scroll up in
// the same frame, before the scroll event of that move, is then still seen as a
// move up, not compared with a position from before.
function scrollToEnd(box: HTMLElement): void {
  follows.set(box, true);
  box.scrollTop = box.scrollHeight;
  lastTop.set(box, box.scrollTop);
}

function onScroll(ev: Event): void {
  const box = ev.currentTarget as HTMLElement;
  const top = box.scrollTop;
  // Growth never lowers scrollTop: only the user scrolling up does.
  if (isAtEnd(box)) follows.set(box, true);
  else if (top < (lastTop.get(box) ?? 0)) follows.set(box, false);
  lastTop.set(box, top);
}

let resizes: ResizeObserver | null = null;

function sized(entries: ResizeObserverEntry[]): void {
  const boxes = new Set<HTMLElement>();
  for (const entry of entries) {
    const el = entry.target as HTMLElement;
    const box = el.classList.contains('live-output') ? el : el.parentElement;
    if (box) boxes.add(box);
  }
  for (const box of boxes) if (box.isConnected && follows.get(box) && !isAtEnd(box)) scrollToEnd(box);
}

function observe(el: Element): void {
  if (typeof ResizeObserver === 'undefined') return;
  resizes ??= new ResizeObserver(sized);
  resizes.observe(el);
}

/** The line height of a box in the page; 0 while it is not in the page (its style is unknown). */
function measuredLineHeight(box: HTMLElement): number {
  if (!box.isConnected) return 0;
  const style = getComputedStyle(box);
  const lh = parseFloat(style.lineHeight);
  if (lh > 0) return lh;
  // "normal": measure one line.
  const probe = document.createElement('span');
  probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre';
  probe.textContent = 'X';
  box.appendChild(probe);
  const h = probe.getBoundingClientRect().height;
  probe.remove();
  return h || (parseFloat(style.fontSize) || 13) * 1.3;
}

/** Largest block of complete lines, in characters (a longer line is one block of its own). */
export const CHUNK = 64 * 1024;

/**
 * Largest block that lines arriving later are appended to: the block's whole text
 * is laid out again on each append, which WebKitGTK takes several milliseconds
 * for at 64 KiB. Past it the new lines start a block of their own.
 */
const GROWN_BLOCK = 8 * 1024;

/** `added`: the pieces appended, oldest first. */
export type OutputChange = { kind: 'same' } | { kind: 'append'; added: readonly string[] } | { kind: 'replace' };

/**
 * What to do with the box when `next` arrives while it shows `shown`. `pieces`
 * names what the bridge appended to `shown` to build `next`, if it did.
 */
export function outputChange(
  shown: string,
  next: string,
  pieces: (from: string, to: string) => readonly string[] | undefined,
): OutputChange {
  if (sameText(next, shown)) return { kind: 'same' };
  if (shown === '') return { kind: 'append', added: [next] };
  if (next.length < shown.length) return { kind: 'replace' };
  const added = pieces(shown, next);
  if (added !== undefined) return { kind: 'append', added };
  // Texts that did not come through the bridge's pieces: compare while that is cheap.
  if (shown.length <= CHUNK && next.startsWith(shown)) return { kind: 'append', added: [next.slice(shown.length)] };
  return { kind: 'replace' };
}

/**
 * How many of the oldest `pieces` a box that draws at most `limit` lines leaves
 * unread: the newer ones alone hold more than `limit` line ends.
 */
export function unreadPieces(pieces: readonly string[], limit = SHOWN_LINES): number {
  let lines = 0;
  let first = pieces.length;
  while (first > 0 && lines <= limit) lines += countLines(pieces[--first]!);
  return lines > limit ? first : 0;
}

/**
 * Splits `text` (the unfinished line shown so far plus what arrived) into blocks of
 * complete lines, each at most `chunk` characters unless one line is longer, and
 * the unfinished rest.
 */
export function splitLines(text: string, chunk = CHUNK): { blocks: string[]; rest: string } {
  const end = text.lastIndexOf('\n') + 1;
  const blocks: string[] = [];
  let start = 0;
  while (start < end) {
    let cut = end;
    if (end - start > chunk) {
      cut = text.lastIndexOf('\n', start + chunk - 1) + 1;
      if (cut <= start) cut = text.indexOf('\n', start + chunk) + 1;  // one very long line
    }
    blocks.push(text.slice(start, cut));
    start = cut;
  }
  return { blocks, rest: text.slice(end) };
}

/**
 * Lines a box draws at most (give or take one block): the newest ones. A run can
 * print hundreds of megabytes, and every drawn line is a second copy of its text
 * in the page, besides the run's answer that holds the whole output.
 */
export const SHOWN_LINES = 10_000;

/**
 * How many of the oldest blocks (their line counts, oldest first) a box drops so
 * that the rest still holds at least `limit` lines. The newest block always stays.
 */
export function blocksToDrop(lines: readonly number[], limit = SHOWN_LINES): number {
  let total = lines.reduce((a, b) => a + b, 0);
  let n = 0;
  while (n < lines.length - 1 && total - lines[n] >= limit) total -= lines[n++];
  return n;
}

/**
 * Where the newest `limit` complete lines of `text` begin, when more lines than
 * that precede them (else 0): a box that draws at most `limit` lines skips the
 * rest of a large piece instead of drawing and then dropping it.
 */
export function undrawnPrefix(text: string, limit = SHOWN_LINES): number {
  // After the loop: the line end just before the newest `limit` lines, or -1.
  let cut = text.lastIndexOf('\n');
  for (let kept = 0; kept < limit && cut >= 0; kept++) cut = cut === 0 ? -1 : text.lastIndexOf('\n', cut - 1);
  return cut + 1;
}

/** What the box says in place of the lines it no longer draws. */
export function trimmedNote(hidden: number): string {
  return `${hidden.toLocaleString('en-US')} earlier ${hidden === 1 ? 'line is' : 'lines are'} not shown here. `;
}

/** Number of line ends in `text`. */
export function countLines(text: string): number {
  let n = 0;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

class OutputText extends Directive {
  private shown = '';
  private rest = '';
  private tail: Text | null = null;
  private lastBlock: HTMLElement | null = null;
  private lineHeight = 0;  // measured once in the page: reading the style per piece forces a style pass
  private box: HTMLElement | null = null;
  private part: ChildPart | null = null;
  private blocks: { el: HTMLElement; lines: number }[] = [];  // drawn, oldest first
  private hidden = 0;  // lines of the text no longer drawn
  private note: HTMLElement | null = null;
  private all = false;  // the user asked for every line

  constructor(info: PartInfo) {
    super(info);
    if (info.type !== PartType.CHILD) throw new Error('outputText belongs in element content');
  }

  render(text: string): string {
    return text;
  }

  override update(part: ChildPart, [text]: [string]): unknown {
    const box = part.parentNode as HTMLElement;
    this.part = part;
    if (this.box !== box) {
      this.box = box;
      box.addEventListener('scroll', onScroll, { passive: true });
      observe(box);
    }
    const change = outputChange(this.shown, text, appendedPieces);
    if (change.kind === 'same' && this.tail) return noChange;
    const follow = !this.tail || isFollowing(box);
    if (!this.tail || change.kind === 'replace') {
      this.all = false;  // a new text starts bounded again
      this.clear(part);
      this.tail = document.createTextNode('');
      box.insertBefore(this.tail, part.endNode);
      this.append(box, [text]);
    } else if (change.kind === 'append') {
      this.append(box, change.added);
    }
    this.trim(box);
    this.shown = text;
    if (follow) scrollToEnd(box);
    if (!this.lineHeight) {
      // A box drawn for the first time is not in the page yet: its blocks carry a
      // guessed height until it is, then the measured one.
      queueMicrotask(() => {
        if (!box.isConnected || this.lineHeight) return;
        this.lineHeight = measuredLineHeight(box);
        box.querySelectorAll<HTMLElement>(':scope > .live-output__lines').forEach((el) => this.estimate(el));
        if (follow) scrollToEnd(box);
      });
    }
    return noChange;
  }

  private estimate(el: HTMLElement, lines = countLines(el.textContent ?? '')): void {
    const lineHeight = this.lineHeight || 16;
    el.style.containIntrinsicBlockSize = `auto ${lines * lineHeight}px`;
  }

  /** Drops the oldest blocks past SHOWN_LINES and says how many lines are not drawn. */
  private trim(box: HTMLElement): void {
    if (this.all) return;
    this.dropBlocks(blocksToDrop(this.blocks.map((b) => b.lines)));
    if (this.hidden === 0) return;
    if (!this.note) {
      this.note = document.createElement('span');
      this.note.className = 'live-output__trimmed';
      this.note.append(document.createTextNode(''));
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'btn btn--ghost';
      button.textContent = 'Show all lines';
      button.addEventListener('click', () => this.showAll(box));
      this.note.append(button);
      box.insertBefore(this.note, this.blocks[0]?.el ?? this.tail);
    }
    (this.note.firstChild as Text).data = trimmedNote(this.hidden);
  }

  private dropBlocks(n: number): void {
    for (const { el, lines } of this.blocks.splice(0, n)) {
      resizes?.unobserve(el);
      el.remove();
      this.hidden += lines;
    }
    if (this.blocks.length === 0) this.lastBlock = null;
  }

  /** Draws the whole text, and every line that arrives after it. */
  private showAll(box: HTMLElement): void {
    if (!this.part) return;
    this.all = true;
    const follow = isFollowing(box);
    this.clear(this.part);
    this.tail = document.createTextNode('');
    box.insertBefore(this.tail, this.part.endNode);
    this.append(box, [this.shown]);
    if (follow) scrollToEnd(box);
  }

  private clear(part: ChildPart): void {
    let node = part.startNode ? part.startNode.nextSibling : part.parentNode.firstChild;
    while (node && node !== part.endNode) {
      const next = node.nextSibling;
      if (node instanceof Element) resizes?.unobserve(node);
      node.remove();
      node = next;
    }
    this.rest = '';
    this.lastBlock = null;
    this.blocks = [];
    this.hidden = 0;
    this.note = null;
  }

  private append(box: HTMLElement, added: readonly string[]): void {
    // Pieces older than the newest lines are only counted: joined, they would be
    // read into one new string of all their text, drawn, and dropped at once.
    const unread = this.all ? 0 : unreadPieces(added);
    let text: string;
    if (unread > 0) {
      for (let i = 0; i < unread; i++) this.hidden += countLines(added[i]!);
      this.dropBlocks(this.blocks.length);
      text = added.slice(unread).join('');  // its first line began in the pieces left unread
    } else {
      text = this.rest + added.join('');
    }
    const skip = this.all ? 0 : undrawnPrefix(text);
    if (skip > 0) {
      // Lines the box would drop at once are not drawn at all, and every block
      // drawn so far is older than them.
      this.hidden += countLines(text.slice(0, skip));
      this.dropBlocks(this.blocks.length);
      text = text.slice(skip);
    }
    const { blocks, rest } = splitLines(text);
    if (blocks.length > 0) {
      if (!this.lineHeight) this.lineHeight = measuredLineHeight(box);
      for (const block of blocks) {
        const last = this.lastBlock;
        const lastText = last?.firstChild as Text | null | undefined;
        const lines = countLines(block);
        const entry = this.blocks[this.blocks.length - 1];
        if (last && lastText && entry?.el === last && lastText.length + block.length <= GROWN_BLOCK) {
          lastText.appendData(block);
          entry.lines += lines;
          this.estimate(last, entry.lines);
          continue;
        }
        const el = document.createElement('span');
        el.className = 'live-output__lines';
        el.textContent = block;
        this.estimate(el, lines);
        box.insertBefore(el, this.tail);
        observe(el);
        this.lastBlock = el;
        this.blocks.push({ el, lines });
      }
    }
    this.rest = rest;
    if (this.tail) this.tail.data = rest;
  }
}

/** The whole output as the content of a box, appended to where the new text extends the old. */
export const outputText = directive(OutputText);

/** A monospace box for console output; the text is bound as text, never as markup. */
export function liveOutputBox(id: string, text: string, label = 'Output'): TemplateResult {
  return html`<pre class="live-output" id=${id} tabindex="0" role="log" aria-label=${label}>${outputText(text)}</pre>`;
}
