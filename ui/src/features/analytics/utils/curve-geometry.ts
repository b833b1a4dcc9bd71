// Geometry of the 24-hour request curve in an 800 × 220 drawing: point positions on a scale
// of at least 10, cubic segments whose control points sit at the middle x of each pair, the
// filled area down to the base line, the dashed grid, the hour labels and the peak.
import type { HourlyPoint } from '@/api/analytics-service';

export const VIEW = { width: 800, height: 220, left: 35, right: 35, top: 30, bottom: 40 } as const;
export const PLOT_WIDTH = VIEW.width - VIEW.left - VIEW.right;
export const PLOT_HEIGHT = VIEW.height - VIEW.top - VIEW.bottom;
export const BASE_Y = VIEW.top + PLOT_HEIGHT;
export const MIN_SCALE_TOP = 10;
const GRID_SHARES = [0, 0.25, 0.5, 0.75, 1];

export interface CurvePoint {
  x: number;
  y: number;
  point: HourlyPoint;
}

export interface CubicSegment {
  c1: [number, number];
  c2: [number, number];
  to: [number, number];
}

export interface CurveGeometry {
  scaleTop: number;
  points: CurvePoint[];
  segments: CubicSegment[];
  linePath: string;
  areaPath: string;
  grid: { y: number; label: number }[];
  hourLabels: CurvePoint[];
  peakIndex: number;
}

const safe = (value: number) => (Number.isFinite(value) && value > 0 ? value : 0);
const fmt = (value: number) => String(Math.round(value * 100) / 100);

export function curveGeometry(trend: HourlyPoint[]): CurveGeometry {
  const scaleTop = Math.max(MIN_SCALE_TOP, ...trend.map((point) => safe(point.requests)));
  const step = trend.length > 1 ? PLOT_WIDTH / (trend.length - 1) : 0;
  const points = trend.map((point, index) => ({
    x: VIEW.left + index * step,
    y: BASE_Y - (safe(point.requests) / scaleTop) * PLOT_HEIGHT,
    point,
  }));
  const segments = points.slice(1).map((to, index): CubicSegment => {
    const from = points[index]!;
    const midX = (from.x + to.x) / 2;
    return { c1: [midX, from.y], c2: [midX, to.y], to: [to.x, to.y] };
  });
  const first = points[0];
  const last = points[points.length - 1];
  const linePath = first
    ? [
        `M ${fmt(first.x)} ${fmt(first.y)}`,
        ...segments.map(({ c1, c2, to }) => `C ${c1.map(fmt).join(' ')}, ${c2.map(fmt).join(' ')}, ${to.map(fmt).join(' ')}`),
      ].join(' ')
    : '';
  const areaPath = first && last ? `${linePath} L ${fmt(last.x)} ${BASE_Y} L ${fmt(first.x)} ${BASE_Y} Z` : '';

  let peakIndex = 0;
  points.forEach(({ point }, index) => {
    if (safe(point.requests) > safe(points[peakIndex]!.point.requests)) peakIndex = index;
  });

  return {
    scaleTop,
    points,
    segments,
    linePath,
    areaPath,
    grid: GRID_SHARES.map((share) => ({ y: BASE_Y - share * PLOT_HEIGHT, label: Math.round(share * scaleTop) })),
    hourLabels: points.filter((_, index) => index % 3 === 0 || index === points.length - 1),
    peakIndex,
  };
}
