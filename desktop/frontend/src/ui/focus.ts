// Where the keyboard focus goes when the work moves on. A redraw that changes the
// step, ends a preview or run, or disables or removes the focused control would
// leave the focus on the page body, and the next Tab would start at the top of
// the page; the focus goes to the heading of what is shown now instead.
import { html, nothing, type TemplateResult } from 'lit-html';

/** Marks the heading that takes the focus when its step or result is shown. */
export const FOCUS_HEADING = 'data-focus-heading';

/** A step or result heading that takes the focus (not a tab stop). */
export function focusHeading(text: string, cls = 'wf-heading', testId?: string): TemplateResult {
  return html`<h2 class=${cls} tabindex="-1" data-focus-heading data-testid=${testId ?? nothing}>${text}</h2>`;
}

/** Whether the focus is nowhere the keyboard can go on from: the body, a removed or a disabled element. */
export function focusLost(el: Element | null): boolean {
  if (!el || el === document.body || el === document.documentElement || !el.isConnected) return true;
  return el instanceof HTMLElement && 'disabled' in el && (el as HTMLButtonElement).disabled === true;
}

/** Focuses the first step heading inside root; answers whether there was one. */
export function focusStepHeading(root: ParentNode): boolean {
  const heading = root.querySelector<HTMLElement>(`[${FOCUS_HEADING}]`);
  if (!heading) return false;
  heading.focus();
  return true;
}

/** Focuses the shown step's heading, else the screen's title. */
export function focusScreenHeading(root: ParentNode): void {
  if (focusStepHeading(root)) return;
  root.querySelector<HTMLElement>('.page-header__title')?.focus();
}

/**
 * Follows one view's redraws. `key` names what the view shows (the step, and
 * whether a preview or run is under way); the first redraw only learns it, so
 * opening a screen leaves the focus where the user put it.
 */
export class FocusFollower {
  private key: string | undefined;

  draw(root: HTMLElement, key: string, draw: () => void): void {
    const before = document.activeElement;
    const held = !focusLost(before) && root.contains(before);
    // A dialog, the tour or another part of the page holds the focus: not ours to move.
    const ours = held || focusLost(before);
    const changed = this.key !== undefined && key !== this.key;
    this.key = key;
    draw();
    if (!ours) return;
    // A control of this view took the focus itself (a field after a check): leave it there.
    const now = document.activeElement;
    if (now !== before && !focusLost(now) && root.contains(now)) return;
    if (changed || (held && focusLost(now))) focusStepHeading(root);
  }
}
