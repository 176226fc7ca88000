// Local storage can be missing or refuse writes (private modes, quota); the page
// treats a failed read as a missing key and ignores failed writes.

export function readLocal(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeLocal(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    /* storage unavailable: nothing to remember */
  }
}
