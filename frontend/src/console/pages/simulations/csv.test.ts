import { describe, expect, it } from 'vitest';
import {
  csvPreview,
  maxPreviewCells,
  maxPreviewColumns,
  maxPreviewRows,
  parseCsv,
  scanCsv,
  unclosedQuoteNote,
} from './csv';

describe('parseCsv', () => {
  it.each([
    [
      'plain cells',
      'a,b\n1,2',
      [
        ['a', 'b'],
        ['1', '2'],
      ],
    ],
    [
      'an empty cell between delimiters',
      'h1,h2,h3\n1,,3\n',
      [['h1', 'h2', 'h3'], ['1', '', '3'], ['']],
    ],
    ['empty cells at both ends', ',x,', [['', 'x', '']]],
    ['a quoted comma and doubled quotes', '"x, ""y""",2', [['x, "y"', '2']]],
    ['an empty quoted cell', '"",b', [['', 'b']]],
    ['a final line break', 'a\n', [['a'], ['']]],
    ['CRLF and CR line ends', 'a\r\nb\rc', [['a'], ['b'], ['c']]],
    ['empty text', '', [['']]],
    ['a quoted line break', '"a\nb",c', [['a\nb', 'c']]],
  ])('reads %s', (_, text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });

  it('says when a quote is never closed', () => {
    const broken = scanCsv('a,"b\n1,2');
    expect(broken.unclosedQuote).toBe(true);
    expect(broken.rows).toEqual([['a', 'b\n1,2']]);
  });
});

describe('csvPreview', () => {
  it('keeps empty cells under their heading and leaves out rows of one empty cell', () => {
    expect(csvPreview('h1,h2,h3\n\n1,,3\n', 'x.csv')).toEqual({
      header: [['h1', 'h2', 'h3']],
      body: [['1', '', '3']],
      notes: [],
    });
    expect(csvPreview('\n', 'x.csv')).toEqual({ header: [], body: [], notes: [] });
    expect(csvPreview('a,"b', 'x.csv').notes).toEqual([unclosedQuoteNote]);
  });

  const fds = 's,kW,kW\nTime,HRR,Q_RADI\n0.0,0.0,0.0\n1.0,12.5,-3.1\n';

  it.each([
    [
      'room_hrr.csv',
      [
        ['Time', 'HRR', 'Q_RADI'],
        ['s', 'kW', 'kW'],
      ],
      2,
    ],
    [
      'ROOM_DEVC.CSV',
      [
        ['Time', 'HRR', 'Q_RADI'],
        ['s', 'kW', 'kW'],
      ],
      2,
    ],
    [
      'room_1_ctrl.csv',
      [
        ['Time', 'HRR', 'Q_RADI'],
        ['s', 'kW', 'kW'],
      ],
      2,
    ],
    ['notes.csv', [['s', 'kW', 'kW']], 3],
  ])('heads %s with its names and units', (name, header, bodyRows) => {
    const preview = csvPreview(fds, name);
    expect(preview.header).toEqual(header);
    expect(preview.body).toHaveLength(bodyRows);
  });

  it('takes a second line of numbers as data even in an FDS file name', () => {
    expect(csvPreview('Time,HRR\n0,1\n2,3\n', 'x_hrr.csv').header).toEqual([['Time', 'HRR']]);
  });

  it('caps the columns and the cells of a wide file and says what was left out', () => {
    // About 2 MB: 1,000 rows of 1,000 cells under a header.
    const width = 1000;
    const line = (r: number) => `${r},${'7,'.repeat(width - 2)}9`;
    const text = Array.from({ length: 1001 }, (_, r) => line(r)).join('\n');
    const preview = csvPreview(text, 'snapshot.csv');
    const shown = preview.header.length + preview.body.length;
    expect(preview.header[0]).toHaveLength(maxPreviewColumns);
    expect(preview.body.every((row) => row.length === maxPreviewColumns)).toBe(true);
    expect(preview.body.at(-1)?.[0]).toBe(String(preview.body.length));
    expect(shown * maxPreviewColumns).toBeLessThanOrEqual(maxPreviewCells + maxPreviewColumns);
    expect(preview.notes).toEqual([
      `Showing the first ${preview.body.length} rows of 1000.`,
      `Showing the first ${maxPreviewColumns} columns of ${width}.`,
    ]);
  });

  it('caps the rows of a long file', () => {
    const text = ['t,v', ...Array.from({ length: maxPreviewRows + 7 }, (_, i) => `${i},1`)].join(
      '\n',
    );
    const preview = csvPreview(text, 'long.csv');
    expect(preview.body).toHaveLength(maxPreviewRows);
    expect(preview.notes).toEqual([`Showing the first ${maxPreviewRows} rows of 5007.`]);
  });
});
