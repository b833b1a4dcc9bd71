// The 24-hour request curve drawn as SVG: dashed grid with labels, filled area, the cubic
// line, hour labels, the peak marker, and a guide with a card for the hovered hour.
import { useId, useState } from 'react';
import { useI18n } from '@/i18n/use-i18n';
import { BASE_Y, PLOT_WIDTH, VIEW, type CurveGeometry } from '../utils/curve-geometry';
import { withSeparators } from '../utils/figures';

const CARD = { width: 150, height: 74 };

export function TrendCurve({ geometry }: { geometry: CurveGeometry }) {
  const { t } = useI18n();
  const gradientId = useId();
  const [hovered, setHovered] = useState<number | null>(null);
  const { points, peakIndex } = geometry;
  const peak = points[peakIndex];
  const hover = hovered !== null ? points[hovered] : undefined;
  const column = points.length > 1 ? PLOT_WIDTH / (points.length - 1) : PLOT_WIDTH;

  return (
    <svg
      viewBox={`0 0 ${VIEW.width} ${VIEW.height}`}
      className="h-auto w-full select-none"
      role="img"
      data-testid="trend-curve"
      data-scale-top={geometry.scaleTop}
      onMouseLeave={() => setHovered(null)}
    >
      <defs>
        <linearGradient id={gradientId} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor="hsl(var(--primary))" stopOpacity="0.28" />
          <stop offset="100%" stopColor="hsl(var(--primary))" stopOpacity="0" />
        </linearGradient>
      </defs>
      {geometry.grid.map(({ y, label }) => (
        <g key={y} data-testid="curve-grid">
          <line x1={VIEW.left} x2={VIEW.width - VIEW.right} y1={y} y2={y} stroke="hsl(var(--border))" strokeDasharray="4 4" />
          <text x={VIEW.left - 6} y={y + 3} textAnchor="end" className="fill-muted-foreground text-[10px]">
            {label}
          </text>
        </g>
      ))}
      <path d={geometry.areaPath} fill={`url(#${gradientId})`} data-testid="curve-area" />
      <path
        d={geometry.linePath}
        fill="none"
        stroke="hsl(var(--primary))"
        strokeWidth={2.5}
        strokeLinecap="round"
        data-testid="curve-line"
      />
      {geometry.hourLabels.map(({ x, point }) => (
        <text key={x} x={x} y={BASE_Y + 22} textAnchor="middle" className="fill-muted-foreground text-[10px]" data-testid="curve-hour">
          {point.hour}
        </text>
      ))}
      {peak ? (
        <g pointerEvents="none" data-testid="curve-peak" data-index={peakIndex}>
          <circle cx={peak.x} cy={peak.y} r={8} fill="hsl(var(--primary))" opacity={0.18} />
          <circle cx={peak.x} cy={peak.y} r={4} fill="hsl(var(--card))" stroke="hsl(var(--primary))" strokeWidth={2} />
        </g>
      ) : null}
      {hover ? (
        <g pointerEvents="none" data-testid="curve-hover">
          <line x1={hover.x} x2={hover.x} y1={VIEW.top} y2={BASE_Y} stroke="hsl(var(--primary))" strokeDasharray="3 3" />
          <circle cx={hover.x} cy={hover.y} r={4} fill="hsl(var(--primary))" />
          <foreignObject
            x={Math.min(Math.max(hover.x - CARD.width / 2, 0), VIEW.width - CARD.width)}
            y={hover.y > VIEW.top + CARD.height + 8 ? hover.y - CARD.height - 10 : hover.y + 10}
            width={CARD.width}
            height={CARD.height}
          >
            <div
              className="h-full rounded-md border bg-card px-2 py-1 text-[10px] leading-4 text-card-foreground shadow-md"
              data-testid="curve-card"
            >
              <div className="font-semibold">{hover.point.hour}</div>
              <div>{t('cockpit.analytics.callCount', { count: withSeparators(hover.point.requests) })}</div>
              <div>
                {t('cockpit.analytics.tokenThroughput')} {withSeparators(hover.point.tokens)}
              </div>
              <div>
                {t('cockpit.analytics.avgLatency')} {withSeparators(hover.point.latencyMs)} ms
              </div>
            </div>
          </foreignObject>
        </g>
      ) : null}
      {points.map(({ x }, index) => (
        <rect
          key={x}
          x={x - column / 2}
          y={0}
          width={column}
          height={VIEW.height}
          fill="transparent"
          onMouseEnter={() => setHovered(index)}
          data-testid={`curve-hit-${index}`}
        />
      ))}
    </svg>
  );
}
