// CSV text as rows of cells, and the bounded part of it that a preview shows.
//
// A cell is a double-quoted text, in which "" stands for one quote, or a run
// of characters other than the delimiter, a quote and a line end; an empty
// run is a cell too, so "1,,3" is three cells. A row ends at LF, CRLF or CR,
// and a text ending with a line break ends with a row of one empty cell.

export interface CsvLimits {
  rows: number;
  columns: number;
  cells: number;
}

export interface CsvScan {
  // The rows kept within the limits, each cut to the column limit.
  rows: string[][];
  // Every row of the text (blank ones left out when asked) and the widest.
  rowCount: number;
  columnCount: number;
  // A quoted cell that the text never closes; it holds the rest of the text.
  unclosedQuote: boolean;
}

const unlimited: CsvLimits = { rows: Infinity, columns: Infinity, cells: Infinity };

export function parseCsv(text: string, delimiter = ','): string[][] {
  return scanCsv(text, { delimiter }).rows;
}

function isLineEnd(c: string): boolean {
  return c === '\r' || c === '\n';
}

// One pass over the text. Cells beyond the limits are walked over, never
// copied, so a wide or long text costs time in its length only.
export function scanCsv(
  text: string,
  options: { delimiter?: string; limits?: CsvLimits; skipBlankRows?: boolean } = {},
): CsvScan {
  const delimiter = options.delimiter ?? ',';
  const limits = options.limits ?? unlimited;
  const rows: string[][] = [];
  let rowCount = 0;
  let columnCount = 0;
  let keptCells = 0;
  let unclosedQuote = false;

  let row: string[] = [];
  let cellsInRow = 0;
  let firstCellEmpty = false;
  let keeping = limits.rows > 0 && limits.cells > 0;
  // At the start of a row and after a delimiter a cell is due, empty or not.
  let cellDue = true;

  const addCell = (cell: () => string, empty: boolean) => {
    if (cellsInRow === 0) firstCellEmpty = empty;
    if (keeping && cellsInRow < limits.columns) row.push(cell());
    cellsInRow += 1;
    cellDue = false;
  };
  const endRow = () => {
    if (cellDue) addCell(() => '', true);
    const blank = cellsInRow === 1 && firstCellEmpty;
    if (!(blank && options.skipBlankRows)) {
      rowCount += 1;
      columnCount = Math.max(columnCount, cellsInRow);
      if (keeping) {
        rows.push(row);
        keptCells += row.length;
      }
    }
    row = [];
    cellsInRow = 0;
    cellDue = true;
    keeping = rows.length < limits.rows && keptCells < limits.cells;
  };

  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (isLineEnd(c)) {
      i += c === '\r' && text[i + 1] === '\n' ? 2 : 1;
      endRow();
    } else if (c === delimiter) {
      if (cellDue) addCell(() => '', true);
      cellDue = true;
      i += 1;
    } else if (c === '"') {
      const start = i + 1;
      let end = start;
      for (;;) {
        const q = text.indexOf('"', end);
        if (q < 0) {
          unclosedQuote = true;
          end = text.length;
          i = text.length;
          break;
        }
        if (text[q + 1] === '"') {
          end = q + 2;
        } else {
          end = q;
          i = q + 1;
          break;
        }
      }
      addCell(() => text.slice(start, end).replaceAll('""', '"'), end === start);
    } else {
      const start = i;
      while (i < text.length && text[i] !== delimiter && text[i] !== '"' && !isLineEnd(text[i]))
        i += 1;
      addCell(() => text.slice(start, i), false);
    }
  }
  endRow();
  return { rows, rowCount, columnCount, unclosedQuote };
}

// What a preview shows of a CSV file.
export const maxPreviewRows = 5000;
export const maxPreviewColumns = 100;
export const maxPreviewCells = 20_000;

export interface CsvPreview {
  // One header row; FDS's own CSV files have two: the names, then the units.
  header: string[][];
  body: string[][];
  notes: string[];
}

export const unclosedQuoteNote =
  'A quoted cell is never closed; the rest of the file is shown in that cell.';

// FDS writes its CSV output (heat release, devices, controls, mass, line
// devices) with a line of units above the line of column names.
const fdsCsvName = /_(hrr|devc|ctrl|mass|line)\.csv$/i;

function looksLikeNumber(cell: string | undefined): boolean {
  return cell !== undefined && cell.trim() !== '' && Number.isFinite(Number(cell));
}

export function csvPreview(text: string, name: string): CsvPreview {
  const scan = scanCsv(text, {
    skipBlankRows: true,
    limits: { rows: maxPreviewRows + 2, columns: maxPreviewColumns, cells: maxPreviewCells },
  });
  const { rows } = scan;
  const notes: string[] = [];
  if (scan.unclosedQuote) notes.push(unclosedQuoteNote);
  if (rows.length === 0) return { header: [], body: [], notes };
  const fdsHeader = fdsCsvName.test(name) && rows.length >= 2 && !looksLikeNumber(rows[1][0]);
  const header = fdsHeader ? [rows[1], rows[0]] : [rows[0]];
  const body = rows.slice(header.length, header.length + maxPreviewRows);
  const bodyCount = scan.rowCount - header.length;
  if (body.length < bodyCount) notes.push(`Showing the first ${body.length} rows of ${bodyCount}.`);
  if (scan.columnCount > maxPreviewColumns) {
    notes.push(`Showing the first ${maxPreviewColumns} columns of ${scan.columnCount}.`);
  }
  return { header, body, notes };
}
