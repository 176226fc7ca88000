// A press on a button moves the focus away from the field being edited, and the
// field's "change" fires before the button is released. A redraw for that change
// (a card about the old value removed, a reset of the form) can move the button
// away from under the pointer, and the click that follows lands on nothing. While
// a press is down and a "change" is being handled, a view holds its redraw until
// the press's click has run: the state changes at once, the layout after the click.

let pressed = false;
let changing = 0;
const held = new Set<() => void>();
let installed = false;

function flush(): void {
  const fns = [...held];
  held.clear();
  for (const fn of fns) fn();
}

function install(): void {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  document.addEventListener('pointerdown', (e) => {
    if (e.button === 0) pressed = true;
  }, true);
  const release = () => {
    if (!pressed) return;
    pressed = false;
    // The click follows the release: run what was held once it has been handled.
    setTimeout(flush, 0);
  };
  document.addEventListener('pointerup', release, true);
  document.addEventListener('pointercancel', release, true);
  document.addEventListener('change', () => {
    changing++;
    // Outlives a handler that stops the event before it reaches the window.
    setTimeout(() => (changing = 0), 0);
  }, true);
  window.addEventListener('change', () => {
    if (changing > 0) changing--;
  });
}

install();

/** Whether a redraw now would move the layout under a press that has not clicked yet. */
export function layoutHeld(): boolean {
  return pressed && changing > 0;
}

/** Runs fn once the press under way has clicked (at once when there is none). */
export function afterPress(fn: () => void): void {
  if (!pressed) {
    fn();
    return;
  }
  held.add(fn);
}
