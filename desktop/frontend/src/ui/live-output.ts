// A live output box follows its end while the user leaves it there; scrolling up
// stops the following until the user scrolls back down.
import { html, type TemplateResult } from 'lit-html';

/** True when the remaining scroll distance is below 8 pixels. */
export function isNearEnd(scrollHeight: number, scrollTop: number, clientHeight: number): boolean {
  return scrollHeight - scrollTop - clientHeight < 8;
}

export function isAtEnd(el: Element): boolean {
  return isNearEnd(el.scrollHeight, el.scrollTop, el.clientHeight);
}

/** Records, for every output box under root, whether it sits at its end (call before a redraw). */
export function captureFollow(root: ParentNode): Map<string, { follow: boolean; top: number }> {
  const state = new Map<string, { follow: boolean; top: number }>();
  root.querySelectorAll<HTMLElement>('.live-output[id]').forEach((el) => {
    state.set(el.id, { follow: isAtEnd(el), top: el.scrollTop });
  });
  return state;
}

/** After a redraw: boxes that were at their end go to the end again, others keep their place. */
export function restoreFollow(root: ParentNode, state: Map<string, { follow: boolean; top: number }>): void {
  root.querySelectorAll<HTMLElement>('.live-output[id]').forEach((el) => {
    const s = state.get(el.id);
    if (!s || s.follow) el.scrollTop = el.scrollHeight;
    else el.scrollTop = s.top;
  });
}

/** A monospace box for console output; the text is bound as text, never as markup. */
export function liveOutputBox(id: string, text: string, label = 'Output'): TemplateResult {
  return html`<pre class="live-output" id=${id} tabindex="0" role="log" aria-label=${label}>${text}</pre>`;
}
