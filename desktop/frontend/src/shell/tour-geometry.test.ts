import { describe, expect, it } from 'vitest';
import { inflate, layoutTour, nearestPoint, unionRect } from './tour-geometry';

const view = { width: 1024, height: 768 };
const card = { width: 320, height: 200 };

describe('tour geometry', () => {
  it('covers all targets and pads the cut-out by 10 on every side', () => {
    const u = unionRect([
      { left: 10, top: 100, width: 200, height: 40 },
      { left: 10, top: 400, width: 220, height: 40 },
    ]);
    expect(u).toEqual({ left: 10, top: 100, width: 220, height: 340 });
    expect(inflate(u!, 10)).toEqual({ left: 0, top: 90, width: 240, height: 360 });
  });

  it('centres the card without targets and draws no line', () => {
    expect(layoutTour(null, 'side', card, view)).toEqual({ card: { x: 352, y: 284 }, radius: 0, line: null });
  });

  it('puts the card right of sidebar targets and joins it from the right edge', () => {
    const area = { left: 0, top: 90, width: 240, height: 360 };
    const l = layoutTour(area, 'side', card, view);
    expect(l.radius).toBe(12);
    expect(l.card.x).toBeGreaterThanOrEqual(240);
    expect(l.line?.from).toEqual({ x: 240, y: 270 });
    expect(l.line?.to.x).toBe(l.card.x);
  });

  it('puts the card below header controls with a pill-shaped cut-out', () => {
    const area = { left: 900, top: 14, width: 90, height: 44 };
    const l = layoutTour(area, 'vertical', card, view);
    expect(l.radius).toBe(22);
    expect(l.card.y).toBeGreaterThan(58);
    expect(l.line?.from).toEqual({ x: 945, y: 58 });
    expect(l.line?.to.y).toBe(l.card.y);
  });

  it('clamps the nearest point onto the card', () => {
    expect(nearestPoint({ left: 10, top: 10, width: 10, height: 10 }, { x: 0, y: 15 })).toEqual({ x: 10, y: 15 });
  });
});
