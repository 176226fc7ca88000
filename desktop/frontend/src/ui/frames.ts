// Waiting for the browser to draw.

/**
 * Settles once the frame under way is drawn: the animation frame runs before the
 * paint, the task after it once the paint is done. A window that is not shown
 * yet (or a background tab) runs no animation frames: with `fallbackMs`, a timer
 * stands in after that long; without it, the promise waits for a real frame.
 */
export function afterPaint(fallbackMs?: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = fallbackMs === undefined ? undefined : setTimeout(resolve, fallbackMs);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(timer);
        resolve();
      }, 0),
    );
  });
}
