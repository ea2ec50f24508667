// A console table: the column heads and one row per entry, laid out as a
// grid on wide windows and as labelled cards on narrow ones. The header is
// `table-head`, each row `table-row <name>-row` and each cell carries its
// column's label in data-label, which the narrow rules of the stylesheet
// show above the cell's content.
import type { CSSProperties, ReactNode } from 'react';
import { Link } from 'react-router';

export interface TableColumn {
  label: string;
  // a number is a share of the free width, a text a fixed track ("190px")
  width: number | string;
  align?: 'left' | 'right';
}

export interface TableEntry {
  key: string;
  // one per column, in the columns' order
  cells: ReactNode[];
  // the row links there
  to?: string;
  // data-* attributes that name the row for its page and its tests
  data?: Record<`data-${string}`, string>;
}

export interface TableProps {
  // the row class: `<name>-row`
  name: string;
  columns: readonly TableColumn[];
  entries: readonly TableEntry[];
  // the table's accessible name
  label?: string;
  // shown under the column heads when there are no entries
  placeholder?: ReactNode;
}

function columnTracks(columns: readonly TableColumn[]): string {
  return columns
    .map((column) =>
      typeof column.width === 'number' ? `minmax(0, ${column.width}fr)` : column.width,
    )
    .join(' ');
}

const alignClass = (column: TableColumn) =>
  column.align === 'right' ? 'table-cell table-cell-right' : 'table-cell';

export function Table({ name, columns, entries, label, placeholder }: TableProps) {
  // A row that is a link cannot also be a table row to assistive
  // technology, so a table whose rows link is a plain list of links.
  const semantic = entries.every((entry) => entry.to === undefined);
  const role = (value: string) => (semantic ? value : undefined);
  const style = { '--table-columns': columnTracks(columns) } as CSSProperties;
  return (
    <div role={role('table')} aria-label={label} className="table" style={style}>
      <div role={role('row')} className="table-head">
        {columns.map((column) => (
          <span key={column.label} role={role('columnheader')} className={alignClass(column)}>
            {column.label}
          </span>
        ))}
      </div>
      {entries.length === 0
        ? placeholder
        : entries.map((entry) => {
            const cells = columns.map((column, i) => (
              <span
                key={column.label}
                role={role('cell')}
                data-label={column.label}
                className={alignClass(column)}
              >
                {entry.cells[i]}
              </span>
            ));
            const className = `table-row ${name}-row`;
            return entry.to === undefined ? (
              <div key={entry.key} role={role('row')} className={className} {...entry.data}>
                {cells}
              </div>
            ) : (
              <Link
                key={entry.key}
                to={entry.to}
                className={`${className} table-row-link`}
                {...entry.data}
              >
                {cells}
              </Link>
            );
          })}
    </div>
  );
}
