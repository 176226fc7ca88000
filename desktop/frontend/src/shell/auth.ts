// The login-change notification: screens and gate helpers call notifyAuthChanged
// after a login, logout, password change or failed session check; the shell's one
// listener redraws the footer and tells the subscribed screens.

let listener: (() => void) | null = null;
const subscribers = new Set<() => void>();
let highlightLoginPanel = false;

/** Set once at boot by the shell. */
export function setLoginChangeListener(fn: () => void): void {
  listener = fn;
}

export function notifyAuthChanged(): void {
  try {
    listener?.();
  } catch {
    /* a failing listener must not break the caller's flow */
  }
}

/** Screens that react to login changes (workflow views, BundleSync); returns the unsubscribe. */
export function onLoginChanged(fn: () => void): () => void {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

export function runLoginChangeSubscribers(): void {
  for (const fn of Array.from(subscribers)) {
    try {
      fn();
    } catch {
      /* one screen's failure leaves the others working */
    }
  }
}

/** Asks the Backend Access screen to highlight its login panel on its next mount. */
export function markLoginPanelHighlight(): void {
  highlightLoginPanel = true;
}

/** One-shot: true once after markLoginPanelHighlight. */
export function consumeLoginPanelHighlight(): boolean {
  const v = highlightLoginPanel;
  highlightLoginPanel = false;
  return v;
}
