// The page's only door to the application: operations by name through the bridge
// that the host installs as window.guiapp.App.

type Operation = (...args: unknown[]) => Promise<unknown>;

interface GuiappWindow {
  guiapp?: { App?: Record<string, Operation | undefined> };
}

/** Calls a facade operation; rejects when the bridge lacks it or the call fails. */
export function call<T>(op: string, ...args: unknown[]): Promise<T> {
  const app = (window as unknown as GuiappWindow).guiapp?.App;
  const fn = app?.[op];
  if (typeof fn !== 'function') {
    return Promise.reject(new Error(`Operation ${op} is not available`));
  }
  try {
    return Promise.resolve(fn(...args)) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/** The text of a thrown value, for status lines. */
export function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  if (e && typeof e === 'object' && 'message' in e) {
    return String((e as { message: unknown }).message);
  }
  return String(e);
}
