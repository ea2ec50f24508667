import { describe, expect, it } from 'vitest';
import { ultrafastGrowthRate } from '../model/hrr';
import {
  drawLimit,
  drawnLine,
  growthCurve,
  hrrPoints,
  logPoints,
  runTimeLines,
  thinLog,
} from './chartData';

describe('growthCurve', () => {
  it('keeps the curve within 1.1 times the largest heat release', () => {
    const values = Array.from({ length: 121 }, (_, t) => ({ x: t, y: t === 60 ? 500 : 10 }));
    const curve = growthCurve('Ultrafast', '#BF00BF', ultrafastGrowthRate, { values });
    // 0.1777… × t² ≤ 550 up to t = 55.6 s
    expect(curve.data).toHaveLength(56);
    expect(curve.data.at(-1)).toBeCloseTo(ultrafastGrowthRate * 55 * 55);
    expect({ label: curve.label, color: curve.color }).toEqual({
      label: 'Ultrafast',
      color: '#BF00BF',
    });
  });

  it('draws only the start of a series whose largest value is not positive', () => {
    const values = [0, 1, 2].map((x) => ({ x, y: -5 }));
    expect(growthCurve('Slow', '#008000', 1, { values }).data).toEqual([0]);
  });
});

describe('runTimeLines', () => {
  const at = (seconds: number) => new Date(Date.UTC(2026, 0, 1, 0, 0, seconds));

  it('extends the last two steps in 200 even steps to the end time', () => {
    const lines = runTimeLines(
      [
        { x: at(0), y: 0 },
        { x: at(10), y: 1 },
        { x: at(20), y: 2 },
      ],
      12,
    );
    expect(lines.simulated).toEqual([0, 1, 2]);
    expect(lines.times).toHaveLength(3 + 200);
    expect(lines.predicted).toHaveLength(3 + 200);
    // 0.1 simulated seconds per second: 10 s remain after 100 s
    expect(lines.times.at(-1)!.getTime()).toBe(at(120).getTime());
    expect(lines.predicted.at(-1)).toBe(12);
    expect(lines.times[3].getTime()).toBe(at(20).getTime() + 500);
    expect(lines.predicted[3]).toBeCloseTo(2.05);
  });

  it.each([
    ['no end time', [0, 1], undefined, []],
    ['one step', [5], 10, [5]],
    ['no steps', [], 10, []],
    ['no progress', [3, 3], 10, [3, 3]],
    ['the end already passed', [11, 12], 10, [11, 12]],
  ])('with %s draws the measured line without a prediction', (_, ys, end, predicted) => {
    const points = ys.map((y, i) => ({ x: at(i * 10), y }));
    const lines = runTimeLines(points, end);
    expect(lines.simulated).toEqual(ys);
    expect(lines.predicted).toEqual(predicted);
    expect(lines.times).toHaveLength(ys.length);
  });

  it('leaves out steps with non-finite values and thins a long series for drawing', () => {
    const points = Array.from({ length: 100_000 }, (_, i) => ({ x: at(i), y: i / 10 }));
    points.push({ x: new Date(NaN), y: 1 }, { x: at(5), y: Infinity });
    const lines = runTimeLines(points, 20_000);
    expect(lines.simulated.length).toBeLessThanOrEqual(drawLimit + 1);
    expect(lines.simulated.at(-1)).toBe(9999.9);
    expect(lines.predicted.at(-1)).toBe(20_000);
    expect(points).toHaveLength(100_002);
  });
});

describe('log thinning', () => {
  it.each([
    [1001, 1001, 1000],
    [1002, 20, 969],
    [0, 0, undefined],
  ])('a log of %i points draws %i, the last at index %s', (length, drawn, last) => {
    const values = Array.from({ length }, (_, i) => i);
    const thinned = thinLog(values);
    expect(thinned).toHaveLength(drawn);
    expect(thinned.at(-1)).toBe(last);
  });

  it('scales the values and draws what is not a finite number as a gap', () => {
    const points = logPoints(
      [
        { x: new Date(0), y: 2e9 },
        { x: '1970-01-01T00:00:01Z', y: 'bad' },
        { x: new Date(2000), y: Infinity },
      ],
      (y) => y / 1e9,
    );
    expect(points.map((p) => p.y)).toEqual([2, null, null]);
    expect(points[1].x.getTime()).toBe(1000);
  });
});

describe('hrrPoints', () => {
  it('draws at most the limit and keeps the last time', () => {
    const values = Array.from({ length: 100_000 }, (_, x) => ({ x, y: x }));
    const points = hrrPoints({
      values,
      x_units: 's',
      x_name: 'Time',
      y_units: 'kW',
      y_name: 'HRR',
    });
    expect(points.length).toBeLessThanOrEqual(drawLimit + 1);
    expect(points.at(-1)).toEqual({ x: 99_999, y: 99_999 });
  });
});

describe('drawnLine', () => {
  it.each([
    [[], false],
    [[5], true],
    [[null, 5, null], true],
    [[1, 2], false],
  ])('a series of %j shows marks: %s', (data, marks) => {
    expect(drawnLine({ label: 'Simulated', color: '#FF0000', data })).toEqual({
      label: 'Simulated',
      color: '#FF0000',
      data,
      showMark: marks,
      area: false,
    });
  });
});
