// Usage and money figures, the invoices, and the way to the billing site.
import { useEffect, useState } from 'react';
import type { CurrencyTotal } from '../../../core/apiClient';
import { useAuth } from '../../data/AuthProvider';
import { Button } from '../../kit/Button';
import { formatMoney, monthYear } from '../../kit/format';
import { InfoCard } from '../../kit/InfoCard';
import { PageHeader } from '../../kit/PageHeader';
import { radius } from '../../kit/radius';
import { Table, type TableColumn } from '../../kit/Table';
import { openBillingPage } from './openBillingPage';

type Money = [currency: string, cents: number];

export interface Invoice {
  id: string;
  number: string;
  created: string;
  total: Money;
  paid: boolean;
}

interface BillingRate {
  instant?: { per_hour?: Money | null } | null;
}

export type InvoiceLinkKind = 'pay' | 'pdf';

const none = '—';

export function UsageTile({ value, unit, label }: { value: string; unit?: string; label: string }) {
  return (
    <section
      aria-label={label}
      className="usage-tile"
      style={{
        flex: '1 1 180px',
        background: 'var(--paper)',
        border: '1px solid var(--rule)',
        borderRadius: radius.container,
        padding: '16px 20px',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'baseline', gap: 4 }}>
        <span
          className="usage-tile-value"
          style={{ fontFamily: 'var(--font-serif)', fontSize: 26, color: 'var(--ink)' }}
        >
          {value}
        </span>
        {unit !== undefined && value !== none && (
          <span style={{ fontSize: 14, color: 'var(--ink-mute)' }}>{unit}</span>
        )}
      </div>
      <div
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 10,
          textTransform: 'uppercase',
          letterSpacing: '0.1em',
          color: 'var(--ink-mute)',
          marginTop: 6,
        }}
      >
        {label}
      </div>
    </section>
  );
}

export function InvoiceLinkButton({
  label,
  busy,
  onClick,
  warning = false,
}: {
  label: string;
  busy: boolean;
  onClick: () => void;
  warning?: boolean;
}) {
  return (
    <Button
      size="sm"
      variant={warning ? 'warning' : 'secondary'}
      disabled={busy}
      onClick={onClick}
      title={label}
    >
      {busy ? '…' : label}
    </Button>
  );
}

const invoiceColumns: TableColumn[] = [
  { label: 'Invoice', width: 2 },
  { label: 'Date', width: 2 },
  { label: 'Amount', width: 1, align: 'right' },
  { label: 'Status', width: 1, align: 'right' },
  { label: 'Links', width: '190px', align: 'right' },
];

const totalText = (total: CurrencyTotal | undefined) =>
  total === undefined ? none : formatMoney(total.currency, total.total / 100);

const errorLine = { fontSize: 13, color: 'var(--red)', padding: '8px 0' };

// Each figure on its own: a failure leaves it unknown.
function useFigure<T>(load: () => Promise<T>, what: string): T | undefined {
  const [value, setValue] = useState<T>();
  useEffect(() => {
    let live = true;
    load().then(
      (answer) => {
        if (live) setValue(answer);
      },
      (error: unknown) => console.error(`Failed to load ${what}`, error),
    );
    return () => {
      live = false;
    };
    // read once when the page opens
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return value;
}

export function BillingPage() {
  const { api, user } = useAuth();
  const accountId = user?.org.account_id ?? '';
  const load = useFigure(() => api.load<{ used_cores?: number | null }>(), 'the load');
  const rate = useFigure(() => api.billingRate<BillingRate>(), 'the billing rate');
  const outstanding = useFigure(() => api.outstandingTotal(), 'the outstanding total');
  const coupons = useFigure(() => api.couponsTotal(), 'the coupon total');
  const [invoices, setInvoices] = useState<Invoice[]>();
  const [opening, setOpening] = useState(false);
  const [manageError, setManageError] = useState<string>();
  const [busyInvoice, setBusyInvoice] = useState<string>();
  const [invoiceError, setInvoiceError] = useState<string>();

  useEffect(() => {
    let live = true;
    api.getInvoices<Invoice[]>(accountId).then(
      (answer) => {
        if (live) setInvoices(Array.isArray(answer) ? answer : []);
      },
      (error: unknown) => {
        console.error('Failed to load the invoices', error);
        if (live) setInvoices([]);
      },
    );
    return () => {
      live = false;
    };
  }, [api, accountId]);

  const onManage = async () => {
    setOpening(true);
    setManageError(undefined);
    const result = await openBillingPage(
      () => api.manageLink(accountId),
      'Failed to get billing management link',
    );
    if (result === 'no-link') setManageError('No billing management link available.');
    if (result === 'failed') setManageError('Failed to open billing management.');
    setOpening(false);
  };

  const onInvoiceLink = async (invoice: Invoice, kind: InvoiceLinkKind) => {
    const key = `${invoice.id}/${kind}`;
    setBusyInvoice(key);
    setInvoiceError(undefined);
    const result = await openBillingPage(
      () => api.invoiceLink(accountId, invoice.number, kind),
      `Failed to get invoice ${kind} link`,
    );
    if (result === 'no-link')
      setInvoiceError(`No ${kind} link available for invoice ${invoice.number}.`);
    if (result === 'failed') setInvoiceError(`Failed to open invoice ${invoice.number}.`);
    setBusyInvoice((current) => (current === key ? undefined : current));
  };

  const hourly = rate?.instant?.per_hour ?? undefined;
  const sorted = [...(invoices ?? [])].sort(
    (a, b) => Date.parse(b.created) - Date.parse(a.created),
  );
  const usedCores = load?.used_cores;

  return (
    <div>
      <PageHeader
        title="Billing"
        actions={
          <Button onClick={() => void onManage()} disabled={opening}>
            {opening ? 'Opening…' : 'Manage billing'}
          </Button>
        }
      />
      <div className="page-gutter" style={{ padding: '20px 32px', maxWidth: 1100 }}>
        {manageError !== undefined && (
          <p role="alert" style={errorLine}>
            {manageError}
          </p>
        )}
        <div
          className="usage-tiles"
          style={{ display: 'flex', flexWrap: 'wrap', gap: 16, marginBottom: 20 }}
        >
          <UsageTile
            label="Cores in use"
            value={usedCores === undefined || usedCores === null ? none : String(usedCores)}
          />
          <UsageTile
            label="Spend rate"
            value={hourly === undefined ? none : formatMoney(hourly[0], hourly[1] / 100)}
            unit="/hr"
          />
          <UsageTile label="Outstanding billing" value={totalText(outstanding)} />
          <UsageTile label="Coupon credit" value={totalText(coupons)} />
        </div>
        <InfoCard title="Invoices" meta={sorted.length}>
          {sorted.length > 0 ? (
            <Table
              name="invoices"
              label="Invoices"
              columns={invoiceColumns}
              entries={sorted.map((invoice) => ({
                key: invoice.id,
                cells: [
                  <span style={{ fontFamily: 'var(--font-mono)', fontWeight: 700 }}>
                    {invoice.number}
                  </span>,
                  monthYear(new Date(invoice.created)),
                  formatMoney(invoice.total[0], invoice.total[1] / 100),
                  <span style={{ color: invoice.paid ? 'var(--green-text)' : 'var(--amber-text)' }}>
                    {invoice.paid ? 'Paid' : 'Unpaid'}
                  </span>,
                  <span style={{ display: 'inline-flex', gap: 6 }}>
                    <InvoiceLinkButton
                      label={invoice.paid ? 'Receipt' : 'Pay'}
                      warning={!invoice.paid}
                      busy={busyInvoice === `${invoice.id}/pay`}
                      onClick={() => void onInvoiceLink(invoice, 'pay')}
                    />
                    <InvoiceLinkButton
                      label="PDF"
                      busy={busyInvoice === `${invoice.id}/pdf`}
                      onClick={() => void onInvoiceLink(invoice, 'pdf')}
                    />
                  </span>,
                ],
              }))}
            />
          ) : invoices !== undefined ? (
            <p style={{ padding: '16px 22px', fontSize: 13, color: 'var(--ink-mute)' }}>
              No invoices yet.
            </p>
          ) : null}
        </InfoCard>
        {invoiceError !== undefined && (
          <p role="alert" style={errorLine}>
            {invoiceError}
          </p>
        )}
      </div>
    </div>
  );
}
