import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { setShellBridge } from '../../../core/shell';
import { AuthContext } from '../../data/AuthProvider';
import { BillingPage, type Invoice } from './BillingPage';

const invoices: Invoice[] = [
  {
    id: 'in_old',
    number: 'VSK-1',
    created: '2026-01-10T00:00:00Z',
    total: ['Gbp', 18000],
    paid: true,
  },
  {
    id: 'in_new',
    number: 'VSK-3',
    created: '2026-03-10T00:00:00Z',
    total: ['Gbp', 123456],
    paid: false,
  },
  { id: 'in_mid', number: 'VSK-2', created: '2026-02-10T00:00:00Z', total: ['Gbp', 5], paid: true },
];

type Call = () => Promise<unknown>;

function fakeApi(overrides: Partial<Record<string, unknown>> = {}) {
  return {
    getInvoices: vi.fn<(account: string) => Promise<unknown>>(() => Promise.resolve(invoices)),
    load: vi.fn<Call>(() => Promise.resolve({ used_cores: 48 })),
    billingRate: vi.fn<Call>(() => Promise.resolve({ instant: { per_hour: ['Gbp', 1840] } })),
    outstandingTotal: vi.fn<Call>(() => Promise.resolve({ currency: 'GBP', total: 123456 })),
    couponsTotal: vi.fn<Call>(() => Promise.resolve({ currency: 'GBP', total: 2500 })),
    manageLink: vi.fn((account: string) => `https://api.example/orgs/${account}/billing/manage`),
    invoiceLink: vi.fn(
      (account: string, invoice: string, kind: string) =>
        `https://api.example/orgs/${account}/invoices/${invoice}/${kind}`,
    ),
    ...overrides,
  };
}

function show(api: ReturnType<typeof fakeApi>) {
  render(
    <AuthContext.Provider
      value={{
        user: { id: 'u', org: { account_id: 'acct-7' } },
        setAuth: () => {},
        api: api as unknown as ApiClient,
        logout: async () => {},
      }}
    >
      <BillingPage />
    </AuthContext.Provider>,
  );
}

const tileValue = (label: string) =>
  screen.getByRole('region', { name: label }).textContent?.replace(label, '');

function invoiceRows() {
  const table = screen.getByRole('table', { name: 'Invoices' });
  return within(table)
    .getAllByRole('row')
    .slice(1)
    .map((row) => [...row.querySelectorAll('[role=cell]')].map((c) => c.textContent));
}

// The window the page opens: recorded, never a real one.
let opened: { opener: unknown; location: { href: string }; close: ReturnType<typeof vi.fn> };
let open: ReturnType<typeof vi.fn>;

beforeEach(() => {
  opened = { opener: window, location: { href: '' }, close: vi.fn() };
  open = vi.fn(() => opened);
  vi.stubGlobal('open', open);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('BillingPage', () => {
  it('shows the figures and the invoices newest first, each request once', async () => {
    const api = fakeApi();
    show(api);
    await screen.findByRole('table', { name: 'Invoices' });
    await waitFor(() => expect(tileValue('Coupon credit')).toBe('GBP\u00a025.00'));
    expect(tileValue('Cores in use')).toBe('48');
    expect(tileValue('Spend rate')).toBe('GBP\u00a018.40/hr');
    expect(tileValue('Outstanding billing')).toBe('GBP\u00a01,234.56');
    expect(invoiceRows()).toEqual([
      ['VSK-3', 'Mar 2026', 'GBP\u00a01,234.56', 'Unpaid', 'PayPDF'],
      ['VSK-2', 'Feb 2026', 'GBP\u00a00.05', 'Paid', 'ReceiptPDF'],
      ['VSK-1', 'Jan 2026', 'GBP\u00a0180.00', 'Paid', 'ReceiptPDF'],
    ]);
    expect(api.getInvoices).toHaveBeenCalledWith('acct-7');
    for (const call of [
      api.getInvoices,
      api.load,
      api.billingRate,
      api.outstandingTotal,
      api.couponsTotal,
    ])
      expect(call).toHaveBeenCalledTimes(1);
    expect(api.manageLink).not.toHaveBeenCalled();
  });

  it('shows a dash for each failed figure and no invoices for a failed list', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const fail = () => Promise.reject(new Error('500: Internal Server Error'));
    show(
      fakeApi({
        getInvoices: vi.fn(fail),
        load: vi.fn(fail),
        billingRate: vi.fn(fail),
        outstandingTotal: vi.fn(fail),
        couponsTotal: vi.fn(() => Promise.resolve({ currency: 'GBP', total: 0 })),
      }),
    );
    await screen.findByText('No invoices yet.');
    await waitFor(() => expect(tileValue('Coupon credit')).toBe('GBP\u00a00.00'));
    for (const label of ['Cores in use', 'Spend rate', 'Outstanding billing'])
      expect(tileValue(label)).toBe('—');
  });

  it('shows a dash for cores when the load has none', async () => {
    show(fakeApi({ load: vi.fn(() => Promise.resolve({ used_cores: null })) }));
    await screen.findByRole('table', { name: 'Invoices' });
    expect(tileValue('Cores in use')).toBe('—');
  });

  it('opens billing management in a window cut off from this page', async () => {
    const api = fakeApi();
    show(api);
    fireEvent.click(screen.getByRole('button', { name: 'Manage billing' }));
    expect(open).toHaveBeenCalledWith('', '_blank');
    await waitFor(() =>
      expect(opened.location.href).toBe('https://api.example/orgs/acct-7/billing/manage'),
    );
    expect(opened.opener).toBeNull();
    expect(opened.close).not.toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['no link', () => '', 'No billing management link available.', false],
    [
      'a link that cannot be made',
      () => {
        throw new Error('no base');
      },
      'Failed to open billing management.',
      true,
    ],
  ])('closes the window and says so with %s', async (_case, manageLink, text, logged) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    show(fakeApi({ manageLink: vi.fn(manageLink) }));
    fireEvent.click(screen.getByRole('button', { name: 'Manage billing' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    expect(opened.close).toHaveBeenCalled();
    expect(opened.location.href).toBe('');
    if (logged)
      expect(error).toHaveBeenCalledWith(
        'Failed to get billing management link',
        expect.any(Error),
      );
    screen.getByRole('button', { name: 'Manage billing' });
  });

  it.each([
    ['Pay', 'VSK-3', 'pay'],
    ['PDF', 'VSK-3', 'pdf'],
  ])('opens the %s link of an invoice by its number', async (label, number, kind) => {
    const api = fakeApi();
    show(api);
    await screen.findByRole('table', { name: 'Invoices' });
    const row = screen.getAllByRole('row')[1];
    fireEvent.click(within(row).getByRole('button', { name: label }));
    await waitFor(() =>
      expect(opened.location.href).toBe(
        `https://api.example/orgs/acct-7/invoices/${number}/${kind}`,
      ),
    );
    expect(api.invoiceLink).toHaveBeenCalledWith('acct-7', number, kind);
    expect(opened.opener).toBeNull();
  });

  it.each([
    ['no link', () => undefined, 'No pdf link available for invoice VSK-2.', null],
    [
      'a link that cannot be made',
      () => {
        throw new Error('bad');
      },
      'Failed to open invoice VSK-2.',
      'Failed to get invoice pdf link',
    ],
  ])(
    'closes the window and says so for an invoice with %s',
    async (_case, invoiceLink, text, log) => {
      const error = vi.spyOn(console, 'error').mockImplementation(() => {});
      show(fakeApi({ invoiceLink: vi.fn(invoiceLink) }));
      await screen.findByRole('table', { name: 'Invoices' });
      fireEvent.click(within(screen.getAllByRole('row')[2]).getByRole('button', { name: 'PDF' }));
      expect((await screen.findByRole('alert')).textContent).toBe(text);
      expect(opened.close).toHaveBeenCalled();
      if (log !== null) expect(error).toHaveBeenCalledWith(log, expect.any(Error));
    },
  );

  it('marks only the invoice button whose link is being made as busy', async () => {
    let finish: (link: string) => void = () => {};
    show(fakeApi({ invoiceLink: vi.fn(() => new Promise<string>((r) => (finish = r))) }));
    await screen.findByRole('table', { name: 'Invoices' });
    const row = screen.getAllByRole('row')[1];
    const [pay, pdf] = within(row).getAllByRole('button');
    fireEvent.click(pdf);
    await waitFor(() => expect(pdf.textContent).toBe('…'));
    expect(pdf).toHaveProperty('disabled', true);
    expect(pay.textContent).toBe('Pay');
    expect(screen.getAllByRole('button', { name: 'PDF' })).toHaveLength(2);
    finish('https://api.example/x.pdf');
    await waitFor(() => expect(pdf.textContent).toBe('PDF'));
    expect(opened.location.href).toBe('https://api.example/x.pdf');
  });

  describe('in the program', () => {
    // The shell's commands, as the page calls them; a link answers with the
    // failure set for it.
    let calls: [string, Record<string, unknown> | undefined][];
    let failures: Map<string, string>;
    beforeEach(() => {
      calls = [];
      failures = new Map();
      setShellBridge({
        invoke: <T,>(command: string, args?: Record<string, unknown>) => {
          calls.push([command, args]);
          const failure = failures.get(String(args?.url));
          return (
            failure === undefined ? Promise.resolve() : Promise.reject(failure)
          ) as Promise<T>;
        },
        listen: () => Promise.resolve(() => {}),
        channel: () => undefined,
      });
    });
    afterEach(() => setShellBridge(undefined));

    const manage = 'https://api.example/orgs/acct-7/billing/manage';
    const pdf = 'https://api.example/orgs/acct-7/invoices/VSK-3/pdf';
    const pay = 'https://api.example/orgs/acct-7/invoices/VSK-3/pay';

    it.each([
      ['Manage billing', 0, manage],
      ['Pay', 1, pay],
      ['PDF', 1, pdf],
    ])('has the shell open the %s link, with no window of its own', async (label, row, url) => {
      show(fakeApi());
      await screen.findByRole('table', { name: 'Invoices' });
      const scope = row === 0 ? document.body : screen.getAllByRole('row')[row];
      fireEvent.click(within(scope).getByRole('button', { name: label }));
      await waitFor(() => expect(calls).toEqual([['open_billing_link', { url }]]));
      expect(open).not.toHaveBeenCalled();
      await waitFor(() =>
        expect(within(scope).getByRole('button', { name: label })).toHaveProperty(
          'disabled',
          false,
        ),
      );
      expect(screen.queryByRole('alert')).toBeNull();
    });

    it.each([
      [
        'Manage billing',
        0,
        manage,
        'Failed to open billing management.',
        'Failed to get billing management link',
      ],
      ['PDF', 1, pdf, 'Failed to open invoice VSK-3.', 'Failed to get invoice pdf link'],
    ])('says so when the shell cannot open the %s link', async (label, row, url, text, log) => {
      const error = vi.spyOn(console, 'error').mockImplementation(() => {});
      failures.set(url, 'Status: 401 Unauthorized');
      show(fakeApi());
      await screen.findByRole('table', { name: 'Invoices' });
      const scope = row === 0 ? document.body : screen.getAllByRole('row')[row];
      fireEvent.click(within(scope).getByRole('button', { name: label }));
      expect((await screen.findByRole('alert')).textContent).toBe(text);
      expect(error).toHaveBeenCalledWith(log, 'Status: 401 Unauthorized');
      expect(open).not.toHaveBeenCalled();
    });

    it('asks the shell nothing when no link can be made', async () => {
      show(fakeApi({ manageLink: vi.fn(() => '') }));
      fireEvent.click(screen.getByRole('button', { name: 'Manage billing' }));
      expect((await screen.findByRole('alert')).textContent).toBe(
        'No billing management link available.',
      );
      expect(calls).toEqual([]);
      expect(open).not.toHaveBeenCalled();
    });
  });
});
