// The curve's geometry: point and control-point coordinates of a small trend, the scale with
// its floor of 10, grid labels, hour labels and the first peak.
import { describe, expect, it } from 'vitest';
import { emptyTrend, type HourlyPoint } from '@/api/analytics-service';
import { curveGeometry } from './curve-geometry';

const trend = (requests: number[]): HourlyPoint[] =>
  requests.map((count, hour) => ({ hour: `${String(hour).padStart(2, '0')}:00`, requests: count, tokens: 0, latencyMs: 0 }));

describe('curveGeometry', () => {
  it('places a three-point trend and joins it with mid-x cubic segments', () => {
    const geometry = curveGeometry(trend([0, 5, 20]));
    expect(geometry.scaleTop).toBe(20);
    expect(geometry.points.map(({ x, y }) => [x, y])).toEqual([
      [35, 180],
      [400, 142.5],
      [765, 30],
    ]);
    expect(geometry.segments).toEqual([
      { c1: [217.5, 180], c2: [217.5, 142.5], to: [400, 142.5] },
      { c1: [582.5, 142.5], c2: [582.5, 30], to: [765, 30] },
    ]);
    expect(geometry.linePath).toBe('M 35 180 C 217.5 180, 217.5 142.5, 400 142.5 C 582.5 142.5, 582.5 30, 765 30');
    expect(geometry.areaPath).toBe(`${geometry.linePath} L 765 180 L 35 180 Z`);
    expect(geometry.grid).toEqual([
      { y: 180, label: 0 },
      { y: 142.5, label: 5 },
      { y: 105, label: 10 },
      { y: 67.5, label: 15 },
      { y: 30, label: 20 },
    ]);
    expect(geometry.peakIndex).toBe(2);
  });

  it('draws an all-zero day as a flat line on a scale of 10', () => {
    const geometry = curveGeometry(emptyTrend());
    expect(geometry.scaleTop).toBe(10);
    expect(new Set(geometry.points.map(({ y }) => y))).toEqual(new Set([180]));
    expect(geometry.grid.map(({ label }) => label)).toEqual([0, 3, 5, 8, 10]);
    expect(geometry.points[23]!.x).toBe(765);
    expect(geometry.linePath).not.toMatch(/NaN|Infinity/);
    expect(geometry.peakIndex).toBe(0);
  });

  it('keeps small counts on the floor scale of 10', () => {
    const geometry = curveGeometry(trend([2, 4]));
    expect(geometry.scaleTop).toBe(10);
    expect(geometry.points.map(({ y }) => y)).toEqual([150, 120]);
  });

  it('labels every third hour and the last, and marks the first of equal peaks', () => {
    const requests = emptyTrend().map((_, hour) => (hour === 7 || hour === 15 ? 40 : hour));
    const geometry = curveGeometry(trend(requests));
    expect(geometry.hourLabels.map(({ point }) => point.hour)).toEqual([
      '00:00',
      '03:00',
      '06:00',
      '09:00',
      '12:00',
      '15:00',
      '18:00',
      '21:00',
      '23:00',
    ]);
    expect(geometry.peakIndex).toBe(7);
  });

  it('ignores negative or non-finite counts', () => {
    const geometry = curveGeometry(trend([-5, NaN, 12]));
    expect(geometry.points.map(({ y }) => y)).toEqual([180, 180, 30]);
    expect(geometry.linePath).not.toMatch(/NaN/);
  });
});
