import { cleanup, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { Table, type TableColumn, type TableEntry } from './Table';

afterEach(cleanup);

const columns: TableColumn[] = [
  { label: 'Invoice', width: 2 },
  { label: 'Amount', width: 1, align: 'right' },
  { label: 'Links', width: '190px', align: 'right' },
];

const entry = (key: string, to?: string): TableEntry => ({
  key,
  to,
  data: { 'data-invoice': key },
  cells: [key, <b>12.00</b>, <button type="button">PDF</button>],
});

function draw(entries: TableEntry[], placeholder?: string) {
  return render(
    <MemoryRouter>
      <Table
        name="invoices"
        label="Invoices"
        columns={columns}
        entries={entries}
        placeholder={placeholder}
      />
    </MemoryRouter>,
  );
}

describe('Table', () => {
  it('writes the head, each row with its class and each cell with its label', () => {
    const { container } = draw([entry('A-1'), entry('A-2')]);
    const table = screen.getByRole('table', { name: 'Invoices' });
    const rows = within(table).getAllByRole('row');
    expect(rows.map((row) => row.className)).toEqual([
      'table-head',
      'table-row invoices-row',
      'table-row invoices-row',
    ]);
    expect(
      within(rows[0])
        .getAllByRole('columnheader')
        .map((h) => h.textContent),
    ).toEqual(['Invoice', 'Amount', 'Links']);
    const cells = within(rows[2]).getAllByRole('cell');
    expect(cells.map((cell) => [cell.dataset.label, cell.className, cell.textContent])).toEqual([
      ['Invoice', 'table-cell', 'A-2'],
      ['Amount', 'table-cell table-cell-right', '12.00'],
      ['Links', 'table-cell table-cell-right', 'PDF'],
    ]);
    expect(rows[2].getAttribute('data-invoice')).toBe('A-2');
    expect((container.firstChild as HTMLElement).style.getPropertyValue('--table-columns')).toBe(
      'minmax(0, 2fr) minmax(0, 1fr) 190px',
    );
  });

  it('makes rows that link links, without the roles of a table', () => {
    const { container } = draw([entry('A-1', '/billing/A-1')]);
    expect(screen.queryByRole('table')).toBeNull();
    expect(screen.queryByRole('cell')).toBeNull();
    const link = screen.getByRole('link');
    expect(link.getAttribute('href')).toBe('/billing/A-1');
    expect(link.className).toBe('table-row invoices-row table-row-link');
    expect([...link.children].map((cell) => (cell as HTMLElement).dataset.label)).toEqual([
      'Invoice',
      'Amount',
      'Links',
    ]);
    expect(container.querySelector('.table-head')?.textContent).toBe('InvoiceAmountLinks');
  });

  it('shows the placeholder under the heads when there are no entries', () => {
    const { container } = draw([], 'No invoices yet.');
    expect(container.querySelector('.table')?.textContent).toBe(
      'InvoiceAmountLinksNo invoices yet.',
    );
    expect(container.querySelector('.table-row')).toBeNull();
  });
});
