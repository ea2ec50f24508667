// The billing links as a service answers them, and a stand-in for the
// billing provider's site that they lead to:
// - GET /orgs/{acct}/billing/manage redirects to the provider's management
//   page for the organisation;
// - GET /orgs/{acct}/invoices/{invoice}/pay redirects to the provider's page
//   of the invoice (a payment page, or the receipt once paid);
// - GET /orgs/{acct}/invoices/{invoice}/pdf answers the invoice as a PDF.
// The provider's pages (/billing-provider/…) need no sign-in, as the real
// provider's pages are reached through a session link.
import { escapeHtml, notFound, send, sendHtml } from './http.mjs';

const providerPath = /^\/billing-provider\/(portal|invoices)\/([^/]+)$/;

function money([currency, cents]) {
  return `${currency.toUpperCase()} ${(cents / 100).toFixed(2)}`;
}

function page(title, body) {
  return `<!doctype html><title>${escapeHtml(title)}</title><link rel="icon" href="data:,"><h1>${escapeHtml(title)}</h1>${body}`;
}

function redirect(res, location) {
  send(res, 302, '', { Location: location });
}

// A one-page PDF of a few lines of Latin-1 text.
export function textPdf(lines) {
  const escape = (text) => text.replace(/[\\()]/g, (c) => `\\${c}`);
  const content = lines
    .map((line, i) => `BT /F1 14 Tf 72 ${720 - i * 24} Td (${escape(line)}) Tj ET`)
    .join('\n');
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${Buffer.byteLength(content, 'latin1')} >>\nstream\n${content}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = objects.map((object, i) => {
    const offset = Buffer.byteLength(out, 'latin1');
    out += `${i + 1} 0 obj\n${object}\nendobj\n`;
    return offset;
  });
  const xref = Buffer.byteLength(out, 'latin1');
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('');
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

export function billingRoutes({ route, state }) {
  const invoiceOf = (key) => {
    const invoice = state.invoices.find((i) => i.id === key || i.number === key);
    if (!invoice) throw notFound('UnknownNotFound', 'No such invoice');
    return invoice;
  };
  return [
    route('GET', '/orgs/:acct/billing/manage', (c) =>
      redirect(c.res, `/billing-provider/portal/${encodeURIComponent(c.params.acct)}`),
    ),
    route('GET', '/orgs/:acct/invoices/:invoice/:kind', (c) => {
      const invoice = invoiceOf(c.params.invoice);
      if (c.params.kind === 'pay')
        return redirect(c.res, `/billing-provider/invoices/${encodeURIComponent(invoice.number)}`);
      if (c.params.kind !== 'pdf') throw notFound('UnknownNotFound', 'No such invoice link');
      const org = [state.org, state.otherOrg].find((o) => o.account_id === c.params.acct);
      send(
        c.res,
        200,
        textPdf([
          `Invoice ${invoice.number}`,
          org?.name ?? '',
          `Date: ${invoice.created.slice(0, 10)}`,
          `Total: ${money(invoice.total)}`,
          invoice.paid ? 'Paid' : 'Unpaid',
        ]),
        {
          'Content-Type': 'application/pdf',
          'Content-Disposition': `inline; filename="${invoice.number}.pdf"`,
        },
      );
    }),
  ];
}

// Answers the request when it is for a page of the provider; false otherwise.
export function billingProviderPage({ req, res, path, state }) {
  const match = providerPath.exec(path);
  if (!match || req.method !== 'GET') return false;
  const [, kind, key] = match.map(decodeURIComponent);
  if (kind === 'portal') {
    const org = [state.org, state.otherOrg].find((o) => o.account_id === key);
    if (!org) sendHtml(res, 404, page('Not found', '<p>This billing link is not known.</p>'));
    else
      sendHtml(
        res,
        200,
        page('Billing management', `<p>${escapeHtml(org.name)}</p><p>Payment method: card</p>`),
      );
    return true;
  }
  const invoice = state.invoices.find((i) => i.number === key);
  if (!invoice) {
    sendHtml(res, 404, page('Not found', '<p>This invoice link is not known.</p>'));
  } else if (invoice.paid) {
    sendHtml(
      res,
      200,
      page(`Receipt for invoice ${invoice.number}`, `<p>Paid ${money(invoice.total)}</p>`),
    );
  } else {
    sendHtml(
      res,
      200,
      page(`Pay invoice ${invoice.number}`, `<p>Amount due ${money(invoice.total)}</p>`),
    );
  }
  return true;
}
