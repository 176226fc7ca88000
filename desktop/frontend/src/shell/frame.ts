// When a frame is on screen: an animation frame callback runs before the paint,
// and a task queued from it runs once the frame has been drawn.

export function whenFrameDrawn(callback: () => void): void {
  requestAnimationFrame(() => setTimeout(callback, 0));
}

/**
 * Resolves once the next frame has been drawn, or after `fallbackMs` when the
 * page draws no frame by then (a hidden tab draws none at all).
 */
export function nextFrameDrawn(fallbackMs = 1000): Promise<void> {
  return new Promise((resolve) => {
    whenFrameDrawn(resolve);
    setTimeout(resolve, fallbackMs);
  });
}
