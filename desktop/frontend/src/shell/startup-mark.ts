// The start-up benchmark's signal: once, after the shell's first frame, the page
// tells the desktop window so. The window offers the "shellDrawn" handler only
// when the benchmark asks for it; otherwise (and in the browser) nothing is sent.
import { whenFrameDrawn } from './frame';

interface MarkWindow {
  webkit?: { messageHandlers?: { shellDrawn?: { postMessage(message: string): unknown } } };
}

let marked = false;

export function markShellDrawn(w: MarkWindow = window as unknown as MarkWindow): void {
  if (marked) return;
  marked = true;
  const handler = w.webkit?.messageHandlers?.shellDrawn;
  if (!handler) return;
  // No fallback here: the mark is sent only once the shell really is on screen.
  whenFrameDrawn(() => void handler.postMessage(''));
}
