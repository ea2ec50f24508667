import assert from 'node:assert/strict';
import { test } from 'node:test';
import { api, login, withService } from './helpers.mjs';

test('the billing links redirect to the provider stand-in, whose pages need no sign-in', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const [unpaid, paid] = [false, true].map((p) =>
      service.state.invoices.find((i) => i.paid === p),
    );
    for (const [link, text] of [
      [`/orgs/${acct}/billing/manage`, service.state.org.name],
      [`/orgs/${acct}/invoices/${unpaid.number}/pay`, `Pay invoice ${unpaid.number}`],
      [`/orgs/${acct}/invoices/${paid.number}/pay`, `Receipt for invoice ${paid.number}`],
    ]) {
      const answer = await call(link, { redirect: 'manual' });
      assert.equal(answer.status, 302, link);
      const location = answer.headers.get('location');
      assert.match(location, /^\/billing-provider\//, link);
      const provider = await fetch(new URL(location, service.origin));
      assert.equal(provider.status, 200, location);
      assert.ok((await provider.text()).includes(text.replace('&', '&amp;')), location);
    }
    assert.equal((await api(service)(`/orgs/${acct}/billing/manage`)).status, 401);
    assert.equal((await call(`/orgs/${acct}/invoices/${paid.number}/receipt`)).status, 404);
  }));

test('an invoice PDF is a PDF whose cross-reference table points at its objects', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const invoice = service.state.invoices[0];
    const answer = await call(`/orgs/${acct}/invoices/${invoice.number}/pdf`);
    assert.equal(answer.status, 200);
    assert.equal(answer.headers.get('content-type'), 'application/pdf');
    const pdf = Buffer.from(await answer.arrayBuffer()).toString('latin1');
    assert.ok(pdf.startsWith('%PDF-1.4\n') && pdf.endsWith('%%EOF\n'));
    assert.ok(pdf.includes(`(Invoice ${invoice.number}) Tj`));
    const xref = Number(/startxref\n(\d+)\n/.exec(pdf)[1]);
    assert.ok(pdf.startsWith('xref\n', xref));
    const offsets = [...pdf.slice(xref).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
    assert.equal(offsets.length, 5);
    offsets.forEach((offset, i) =>
      assert.ok(pdf.startsWith(`${i + 1} 0 obj\n`, offset), `object ${i + 1}`),
    );
    const length = Number(/\/Length (\d+)/.exec(pdf)[1]);
    const stream = pdf.indexOf('stream\n') + 'stream\n'.length;
    assert.equal(pdf.slice(stream + length, stream + length + '\nendstream'.length), '\nendstream');
  }));
