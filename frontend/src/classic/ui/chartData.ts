// The series of the classic charts, computed from the data as it came; what
// is thinned for drawing is only what is drawn.
import type { HrrSeries } from '../model/hrr';

// Above this many points a series is drawn from every n-th point.
export const drawLimit = 2000;

export interface LineSeries {
  label: string;
  color: string;
  data: (number | null)[];
}

// How a series is drawn: a line without marks or filled area; a series of a
// single point, which makes no line, shows that point's mark.
export function drawnLine(series: LineSeries): LineSeries & { showMark: boolean; area: false } {
  const points = series.data.filter((value) => value !== null).length;
  return { ...series, showMark: points === 1, area: false };
}

function finiteOrNull(value: number): number | null {
  return Number.isFinite(value) ? value : null;
}

// Every n-th index so that at most `limit` points remain, the last one kept.
export function drawnIndexes(length: number, limit = drawLimit): number[] {
  if (length <= limit) return Array.from({ length }, (_, i) => i);
  const step = Math.ceil(length / limit);
  const indexes: number[] = [];
  for (let i = 0; i < length; i += step) indexes.push(i);
  if (indexes.at(-1) !== length - 1) indexes.push(length - 1);
  return indexes;
}

export function largestY(values: { y: number }[]): number {
  let max = 0;
  for (const { y } of values) if (Number.isFinite(y) && y > max) max = y;
  return max;
}

export function growthCurve(
  label: string,
  color: string,
  rate: number,
  series: { values: { x: number; y: number }[] },
  yMax = largestY(series.values),
): LineSeries {
  const data: number[] = [];
  for (const { x } of series.values) {
    const value = rate * x * x;
    if (value > 1.1 * yMax) continue;
    data.push(value);
  }
  return { label, color, data };
}

// The HRR points to draw (thinned when long; x of non-finite time left out).
export function hrrPoints(series: HrrSeries): { x: number; y: number }[] {
  const finite = series.values.filter((point) => Number.isFinite(point.x));
  return drawnIndexes(finite.length).map((i) => finite[i]);
}

export interface RunTimeLines {
  times: Date[];
  predicted: number[];
  simulated: (number | null)[];
}

// Measured simulated time against wall-clock time, and with an end time the
// straight line from the last two steps to the end. Fewer than two usable
// steps, or no forward progress between the last two, give no prediction:
// the predicted line is then the measured one.
export function runTimeLines(
  points: { x: Date; y: number }[],
  endTime: number | undefined,
): RunTimeLines {
  const measured = points.filter(
    (point) => Number.isFinite(point.x.getTime()) && Number.isFinite(point.y),
  );
  // The prediction reads the last two steps of all; long series are drawn thinned.
  const drawn = drawnIndexes(measured.length).map((i) => measured[i]);
  const times = drawn.map((point) => point.x);
  const values = drawn.map((point) => point.y);
  if (endTime === undefined || !Number.isFinite(endTime)) {
    return { times, predicted: [], simulated: values };
  }
  const last = measured.at(-1);
  const before = measured.at(-2);
  if (!last || !before) return { times, predicted: values, simulated: values };
  const rate = (last.y - before.y) / (last.x.getTime() - before.x.getTime());
  const remaining = (endTime - last.y) / rate;
  if (!(rate > 0) || !Number.isFinite(rate) || !(remaining > 0) || !Number.isFinite(remaining)) {
    return { times, predicted: values, simulated: values };
  }
  const predictedTimes = [...times];
  const predicted = [...values];
  const start = last.x.getTime();
  for (let k = 1; k < 200; k++) {
    predictedTimes.push(new Date(start + (remaining * k) / 200));
    predicted.push(last.y + (rate * remaining * k) / 200);
  }
  predictedTimes.push(new Date(start + remaining));
  predicted.push(endTime);
  return { times: predictedTimes, predicted, simulated: values };
}

// A log of more than 1001 points is drawn from every 51st point.
export function thinLog<T>(values: T[]): T[] {
  if (values.length <= 1001) return values;
  return values.filter((_, i) => i % 51 === 0);
}

export interface LogPoint {
  x: Date;
  y: number | null;
}

export function logPoints(
  values: { x: unknown; y: unknown }[],
  scale: (y: number) => number,
): LogPoint[] {
  return thinLog(values).map((point) => ({
    x: point.x instanceof Date ? point.x : new Date(point.x as string),
    y: typeof point.y === 'number' ? finiteOrNull(scale(point.y)) : null,
  }));
}

export function drawnValues(values: number[]): (number | null)[] {
  return values.map(finiteOrNull);
}
