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
  drawnLine,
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
  return series.map(drawnLine);
}

const margin = { top: 28 };

// About this many ticks on an x axis: few enough that every label has room
// even in a narrow window, so that none is left out and they stand evenly.
const xTicks = 5;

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
          tickNumber: xTicks,
        },
      ]}
      yAxis={[{ label: 'HRR (kW)' }]}
    >
      <ChartTitle title={title} />
    </LineChart>
  );
}

// A time axis's labels: short at the ticks (hours and minutes, with the
// seconds when the axis spans only minutes), whole in the tooltip.
function timeLabels(times: Date[], timeZone?: string) {
  const span = times.length < 2 ? 0 : times.at(-1)!.getTime() - times[0].getTime();
  const tick: Intl.DateTimeFormatOptions = {
    hour: '2-digit',
    minute: '2-digit',
    ...(span < 10 * 60_000 ? { second: '2-digit' } : {}),
    timeZone,
  };
  return (value: Date, context: { location: string }) =>
    context.location === 'tick'
      ? value.toLocaleTimeString(undefined, tick)
      : value.toLocaleTimeString(undefined, { timeZone });
}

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
          tickNumber: xTicks,
          valueFormatter: timeLabels(times),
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
  { label: string; yLabel: string; scale: (y: number) => number; timeZone?: string }
> = {
  memory: { label: 'Memory', yLabel: 'Memory (GB)', scale: (y) => y / 1e9 },
  cpu: { label: 'CPU', yLabel: 'CPU (%)', scale: (y) => y },
  disk: { label: 'Disk', yLabel: 'Disk (GB)', scale: (y) => y / 1e9, timeZone: 'UTC' },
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
          tickNumber: xTicks,
          valueFormatter: timeLabels(times, chart.timeZone),
        },
      ]}
      yAxis={[{ label: chart.yLabel }]}
    >
      <ChartTitle title={title} />
    </LineChart>
  );
}
