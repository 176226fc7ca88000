// Geometry of the guided tour: the cut-out around the targets, where the card goes
// and the line that joins them.

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export const CUTOUT_PAD = 10;
const GAP = 44;
const MARGIN = 16;

export function unionRect(rects: readonly Rect[]): Rect | null {
  if (rects.length === 0) return null;
  const left = Math.min(...rects.map((r) => r.left));
  const top = Math.min(...rects.map((r) => r.top));
  const right = Math.max(...rects.map((r) => r.left + r.width));
  const bottom = Math.max(...rects.map((r) => r.top + r.height));
  return { left, top, width: right - left, height: bottom - top };
}

export function inflate(r: Rect, by: number): Rect {
  return { left: r.left - by, top: r.top - by, width: r.width + 2 * by, height: r.height + 2 * by };
}

/** The nearest point of a rectangle's area to p (p itself when inside). */
export function nearestPoint(r: Rect, p: Point): Point {
  return {
    x: Math.min(Math.max(p.x, r.left), r.left + r.width),
    y: Math.min(Math.max(p.y, r.top), r.top + r.height),
  };
}

export function contains(r: Rect, p: Point): boolean {
  return p.x > r.left && p.x < r.left + r.width && p.y > r.top && p.y < r.top + r.height;
}

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(v, Math.max(lo, hi)));

export interface TourLayout {
  card: Point;
  radius: number;
  line: { from: Point; to: Point } | null;
}

/**
 * Places the card beside the cut-out ("side": right of it, for sidebar targets) or
 * below/above it ("vertical": for header controls), and joins them with a line.
 */
export function layoutTour(
  area: Rect | null,
  style: 'side' | 'vertical',
  card: { width: number; height: number },
  view: { width: number; height: number },
): TourLayout {
  if (!area) {
    return {
      card: { x: (view.width - card.width) / 2, y: (view.height - card.height) / 2 },
      radius: 0,
      line: null,
    };
  }
  let pos: Point;
  let from: Point;
  let radius = 12;
  if (style === 'side') {
    pos = {
      x: clamp(area.left + area.width + GAP, MARGIN, view.width - card.width - MARGIN),
      y: clamp(area.top + area.height / 2 - card.height / 2, MARGIN, view.height - card.height - MARGIN),
    };
    from = { x: area.left + area.width, y: area.top + area.height / 2 };
  } else {
    radius = Math.min(area.width, area.height) / 2;
    const below = area.top + area.height + GAP + card.height <= view.height - MARGIN;
    const x = clamp(area.left + area.width - card.width, MARGIN, view.width - card.width - MARGIN);
    pos = below ? { x, y: area.top + area.height + GAP } : { x, y: Math.max(MARGIN, area.top - GAP - card.height) };
    from = { x: area.left + area.width / 2, y: below ? area.top + area.height : area.top };
  }
  const cardRect = { left: pos.x, top: pos.y, width: card.width, height: card.height };
  const line = contains(cardRect, from) ? null : { from, to: nearestPoint(cardRect, from) };
  return { card: pos, radius, line };
}

/** An SVG path of a rounded rectangle. */
export function roundedRectPath(rect: Rect, radius: number): string {
  const { left: x, top: y, width: w, height: h } = rect;
  const r = Math.max(0, Math.min(radius, w / 2, h / 2));
  return (
    `M${x + r} ${y}H${x + w - r}A${r} ${r} 0 0 1 ${x + w} ${y + r}V${y + h - r}` +
    `A${r} ${r} 0 0 1 ${x + w - r} ${y + h}H${x + r}A${r} ${r} 0 0 1 ${x} ${y + h - r}V${y + r}` +
    `A${r} ${r} 0 0 1 ${x + r} ${y}Z`
  );
}

/** An SVG path: the whole view minus the hole (drawn with the even-odd rule). */
export function shadePath(view: { width: number; height: number }, hole: Rect | null, radius: number): string {
  const outer = `M0 0H${view.width}V${view.height}H0Z`;
  return hole ? outer + roundedRectPath(hole, radius) : outer;
}
