import { describe, expect, it } from 'vitest';
import {
  fastGrowthRate,
  mediumGrowthRate,
  parseCsv,
  readHrrCsv,
  slowGrowthRate,
  swapRunDataAxes,
  ultrafastGrowthRate,
} from './hrr';

describe('parseCsv', () => {
  it.each([
    [
      'a,b\nc,d',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
    ],
    ['a,b\r\nc\rd', [['a', 'b'], ['c'], ['d']]],
    ['a,b\n', [['a', 'b'], ['']]],
    [',,', [['', '', '']]],
    ['"x, y","line\nbreak","say ""hi"""', [['x, y', 'line\nbreak', 'say "hi"']]],
    ['"a""', [['a"']]],
    ['"never closed, at all', [['never closed, at all']]],
  ])('%j', (text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });

  it('takes another delimiter', () => {
    expect(parseCsv('a;b,c', ';')).toEqual([['a', 'b,c']]);
  });
});

describe('readHrrCsv', () => {
  const hrr = 's,kW,kW\nTime,HRR,Q_RADI\n0.0, 0.0,1\n1.5E+01,12.5kW,2\n';

  it('reads HRR against Time with its units, without a point for the final line break', () => {
    expect(readHrrCsv(hrr)).toEqual({
      HRR: {
        values: [
          { x: 0, y: 0 },
          { x: 15, y: 12.5 },
        ],
        x_units: 's',
        x_name: 'Time',
        y_units: 'kW',
        y_name: 'HRR',
      },
    });
  });

  it.each([
    ['no HRR column', 's,kW\nTime,Q_RADI\n0,1\n'],
    ['no Time column', 's,kW\nT,HRR\n0,1\n'],
    ['no units', ',\nTime,HRR\n0,1\n'],
    ['one row', 'Time,HRR'],
  ])('gives no series for %s', (_, text) => {
    expect(readHrrCsv(text)).toEqual({});
  });

  it('reads a field that does not begin with a number as NaN and skips short rows', () => {
    const series = readHrrCsv('s,kW\nTime,HRR\nabc,1\n2\n3,x\n').HRR!;
    expect(series.values).toEqual([
      { x: NaN, y: 1 },
      { x: 3, y: NaN },
    ]);
  });
});

describe('growth rates', () => {
  it.each([
    [slowGrowthRate, 600],
    [mediumGrowthRate, 300],
    [fastGrowthRate, 150],
    [ultrafastGrowthRate, 75],
  ])('%f reaches 1000 kW at %i s', (alpha, seconds) => {
    expect(alpha * seconds ** 2).toBeCloseTo(1000, 9);
  });
});

describe('swapRunDataAxes', () => {
  it('gives simulated time against wall-clock time', () => {
    const swapped = swapRunDataAxes({
      values: [{ x: 12.5, y: '2024-03-20T11:53:22Z' }],
      x_units: 's',
      x_name: 'Simulation Time',
      y_units: '',
      y_name: 'Wall Time',
    });
    expect(swapped).toEqual({
      values: [{ x: new Date('2024-03-20T11:53:22Z'), y: 12.5 }],
      x_units: '',
      x_name: 'Wall Time',
      y_units: 's',
      y_name: 'Simulation Time',
    });
  });
});
