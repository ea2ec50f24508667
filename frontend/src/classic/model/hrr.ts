// Heat-release-rate files of local models, the fire-growth rates of the HRR
// chart, and the axis swap of run data.

export interface SeriesPoint<X = number> {
  x: X;
  y: number;
}

export interface HrrSeries<X = number> {
  values: SeriesPoint<X>[];
  x_units: string;
  x_name: string;
  y_units: string;
  y_name: string;
}

// Coefficients alpha (kW/s²) of t-squared fires reaching 1000 kW at 600,
// 300, 150 and 75 seconds.
export const slowGrowthRate = 1000 / 600 ** 2;
export const mediumGrowthRate = 1000 / 300 ** 2;
export const fastGrowthRate = 1000 / 150 ** 2;
export const ultrafastGrowthRate = 1000 / 5625;

// Reads delimited text: quoted fields may hold delimiters, line breaks and
// doubled quotes. A quote that is never closed takes the rest of the text.
export function parseCsv(text: string, delimiter = ','): string[][] {
  const rows: string[][] = [[]];
  let at = 0;
  for (;;) {
    let field: string;
    if (text[at] === '"') {
      let value = '';
      at += 1;
      for (;;) {
        const close = text.indexOf('"', at);
        if (close < 0) {
          value += text.slice(at);
          at = text.length;
          break;
        }
        value += text.slice(at, close);
        if (text[close + 1] === '"') {
          value += '"';
          at = close + 2;
        } else {
          at = close + 1;
          break;
        }
      }
      field = value;
    } else {
      let end = at;
      while (end < text.length && !'"\r\n'.includes(text[end]) && text[end] !== delimiter) {
        end += 1;
      }
      field = text.slice(at, end);
      at = end;
    }
    rows[rows.length - 1].push(field);
    // The separator before the next field, or the end.
    if (at >= text.length) break;
    const c = text[at];
    if (c === delimiter) {
      at += 1;
    } else if (c === '\r' || c === '\n') {
      at += c === '\r' && text[at + 1] === '\n' ? 2 : 1;
      rows.push([]);
    } else {
      // A stray quote inside an unquoted field, or text after a closing
      // quote: the rest of the field up to the next separator is dropped.
      while (at < text.length && text[at] !== delimiter && text[at] !== '\r' && text[at] !== '\n')
        at += 1;
      if (at >= text.length) break;
    }
  }
  return rows;
}

// The longest leading decimal number of a field, NaN when there is none.
function leadingNumber(text: string): number {
  const match = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/.exec(text.trim());
  return match ? Number(match[0]) : NaN;
}

// The named column against "Time" of an FDS CSV whose first row holds the
// units and whose second row the column names.
export function readCsvSeries(rows: string[][], column: string): HrrSeries | undefined {
  const [units, names] = rows;
  if (!units || !names) return undefined;
  const timeAt = names.indexOf('Time');
  const valueAt = names.indexOf(column);
  if (timeAt < 0 || valueAt < 0) return undefined;
  const series: HrrSeries = {
    values: [],
    x_units: units[timeAt] ?? '',
    x_name: names[timeAt],
    y_units: units[valueAt] ?? '',
    y_name: names[valueAt],
  };
  for (const row of rows.slice(2)) {
    if (row.length < units.length) continue;
    series.values.push({ x: leadingNumber(row[timeAt]), y: leadingNumber(row[valueAt]) });
  }
  if (!series.x_units || !series.x_name || !series.y_units || !series.y_name) return undefined;
  return series;
}

export function readHrrCsv(text: string): { HRR?: HrrSeries } {
  const series = readCsvSeries(parseCsv(text, ','), 'HRR');
  return series ? { HRR: series } : {};
}

// Run data (simulated time against wall-clock time) with its axes exchanged.
export function swapRunDataAxes(series: {
  values: { x: number; y: string | number | Date }[];
  x_units: string;
  x_name: string;
  y_units: string;
  y_name: string;
}): HrrSeries<Date> {
  return {
    values: series.values.map((point) => ({ x: new Date(point.y), y: point.x })),
    x_units: series.y_units,
    x_name: series.y_name,
    y_units: series.x_units,
    y_name: series.x_name,
  };
}
