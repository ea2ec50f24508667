// A small line chart of one series over time, drawn as SVG.
import { radius } from '../../kit/radius';
import type { UsageSeries } from './simulationData';

export interface UsageChartProps {
  title: string;
  series: UsageSeries;
  colour: string;
}

const width = 640;
const height = 140;
const margin = { top: 8, right: 12, bottom: 22, left: 44 };

export function oneDecimal(value: number): string {
  return String(Math.round(value * 10) / 10);
}

const clock = new Intl.DateTimeFormat('en', { hour: '2-digit', minute: '2-digit' });

export interface ChartGeometry {
  points: string;
  gridValues: [number, number, number];
  first: Date;
  last: Date;
}

export function chartGeometry(series: UsageSeries): ChartGeometry {
  const times = series.values.map((p) => p.x.getTime());
  const values = series.values.map((p) => p.y);
  const xMin = Math.min(...times);
  const xSpan = Math.max(...times) - xMin || 1;
  const yMin = Math.min(0, ...values);
  const yMax = Math.max(0, ...values);
  const ySpan = yMax - yMin || 1;
  const plotWidth = width - margin.left - margin.right;
  const plotHeight = height - margin.top - margin.bottom;
  const points = series.values
    .map((p) => {
      const x = margin.left + ((p.x.getTime() - xMin) / xSpan) * plotWidth;
      const y = margin.top + (1 - (p.y - yMin) / ySpan) * plotHeight;
      return `${x.toFixed(1)},${y.toFixed(1)}`;
    })
    .join(' ');
  return {
    points,
    gridValues: [yMax, yMin + ySpan / 2, yMin],
    first: new Date(xMin),
    last: new Date(Math.max(...times)),
  };
}

export function UsageChart({ title, series, colour }: UsageChartProps) {
  const { points, gridValues, first, last } = chartGeometry(series);
  const unit = series.yUnit;
  const lastValue = series.values[series.values.length - 1].y;
  const plotHeight = height - margin.top - margin.bottom;
  return (
    <div
      className="usage-chart"
      style={{
        background: 'var(--paper)',
        border: '1px solid var(--rule)',
        borderRadius: radius.container,
        padding: '10px 14px',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'baseline', marginBottom: 4 }}>
        <span
          style={{
            flex: 1,
            fontSize: 11,
            fontWeight: 600,
            letterSpacing: '0.06em',
            color: 'var(--ink-soft)',
          }}
        >
          {title.toUpperCase()}
          {unit !== undefined ? ` (${unit})` : ''}
        </span>
        <span style={{ fontFamily: 'var(--font-mono)', fontSize: 12 }}>
          {oneDecimal(lastValue)}
          {unit !== undefined ? ` ${unit}` : ''}
        </span>
      </div>
      <svg viewBox={`0 0 ${width} ${height}`} width="100%" role="img" aria-label={title}>
        {gridValues.map((value, i) => {
          const y = margin.top + (i / 2) * plotHeight;
          return (
            <g key={i}>
              <line
                x1={margin.left}
                x2={width - margin.right}
                y1={y}
                y2={y}
                stroke="var(--rule-soft)"
              />
              <text
                x={margin.left - 6}
                y={y + 3}
                textAnchor="end"
                fontSize={10}
                fill="var(--ink-mute)"
              >
                {oneDecimal(value)}
              </text>
            </g>
          );
        })}
        <polyline points={points} fill="none" stroke={colour} strokeWidth={1.5} />
        <text x={margin.left} y={height - 6} fontSize={10} fill="var(--ink-mute)">
          {clock.format(first)}
        </text>
        <text
          x={width - margin.right}
          y={height - 6}
          textAnchor="end"
          fontSize={10}
          fill="var(--ink-mute)"
        >
          {clock.format(last)}
        </text>
      </svg>
    </div>
  );
}
