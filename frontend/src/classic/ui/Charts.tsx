// The five line charts of the classic detail area.
import { LineChart } from '@mui/x-charts/LineChart';
import type { HrrSeries } from '../model/hrr';
import {
  fastGrowthRate,
  mediumGrowthRate,
  slowGrowthRate,
  ultrafastGrowthRate,
} from '../model/hrr';
import {
  drawnValues,
  growthCurve,
  hrrPoints,
  largestY,
  logPoints,
  runTimeLines,
  type LineSeries,
} from './chartData';

function ChartTitle({ title }: { title: string }) {
  return (
    <text x="50%" y={16} textAnchor="middle" fontSize={16} fontWeight={500} className="chart-title">
      {title}
    </text>
  );
}

function lines(series: LineSeries[]) {
  return series.map((s) => ({ ...s, showMark: false, area: false }));
}

const margin = { top: 28 };

export function HrrChart({ title, series }: { title: string; series: HrrSeries }) {
  const points = hrrPoints(series);
  const yMax = largestY(series.values);
  const times = points.map((p) => p.x);
  const drawn = { values: points };
  return (
    <LineChart
      skipAnimation
      margin={margin}
      series={lines([
        { label: 'Realised', color: '#FF0000', data: drawnValues(points.map((p) => p.y)) },
        growthCurve('Slow', '#008000', slowGrowthRate, drawn, yMax),
        growthCurve('Fast', '#FF0000', fastGrowthRate, drawn, yMax),
        growthCurve('Medium', '#00BFBF', mediumGrowthRate, drawn, yMax),
        growthCurve('Ultrafast', '#BF00BF', ultrafastGrowthRate, drawn, yMax),
      ])}
      xAxis={[
        {
          data: times,
          label: 'Simulation Time (s)',
          min: times[0],
          max: times.at(-1),
          scaleType: 'linear',
        },
      ]}
      yAxis={[{ label: 'HRR (kW)' }]}
    >
      <ChartTitle title={title} />
    </LineChart>
  );
}

const localTime = (value: Date) => value.toLocaleTimeString();
const utcTime = (value: Date) => value.toLocaleTimeString(undefined, { timeZone: 'UTC' });

export function RunTimeChart({
  title,
  series,
  endTime,
}: {
  title: string;
  series: { x: Date; y: number }[];
  endTime: number | undefined;
}) {
  const { times, predicted, simulated } = runTimeLines(series, endTime);
  return (
    <LineChart
      skipAnimation
      margin={margin}
      series={lines([
        { label: 'Predicted', color: '#0000FF', data: predicted },
        { label: 'Simulated', color: '#FF0000', data: simulated },
      ])}
      xAxis={[
        {
          data: times,
          label: 'Wall Time',
          scaleType: 'time',
          min: times[0] ?? new Date(),
          valueFormatter: localTime,
        },
      ]}
      yAxis={[{ label: 'Simulation Time (s)', min: 0, max: endTime }]}
    >
      <ChartTitle title={title} />
    </LineChart>
  );
}

export type LogKind = 'memory' | 'cpu' | 'disk';

const logCharts: Record<
  LogKind,
  { label: string; yLabel: string; scale: (y: number) => number; format: (d: Date) => string }
> = {
  memory: { label: 'Memory', yLabel: 'Memory (GB)', scale: (y) => y / 1e9, format: localTime },
  cpu: { label: 'CPU', yLabel: 'CPU (%)', scale: (y) => y, format: localTime },
  disk: { label: 'Disk', yLabel: 'Disk (GB)', scale: (y) => y / 1e9, format: utcTime },
};

export function LogChart({
  title,
  kind,
  log,
}: {
  title: string;
  kind: LogKind;
  log: { values: { x: unknown; y: unknown }[] };
}) {
  const chart = logCharts[kind];
  const points = logPoints(log.values, chart.scale);
  const times = points.map((p) => p.x);
  const now = new Date();
  return (
    <LineChart
      skipAnimation
      margin={margin}
      series={lines([{ label: chart.label, color: '#FF0000', data: points.map((p) => p.y) }])}
      xAxis={[
        {
          data: times,
          label: 'Wall Time',
          scaleType: 'time',
          min: times[0] ?? now,
          max: times.at(-1) ?? now,
          valueFormatter: chart.format,
        },
      ]}
      yAxis={[{ label: chart.yLabel }]}
    >
      <ChartTitle title={title} />
    </LineChart>
  );
}
