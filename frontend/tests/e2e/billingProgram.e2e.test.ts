// The billing page's links in the real program under Xvfb, against the fake
// service: "Manage billing", "Pay", "Receipt" and "PDF" each hand the desktop
// (a stand-in xdg-open that notes what it is given) the billing provider's
// page the link leads to, or the invoice saved as a PDF file; never a link of
// the service, which would need the session's token. Screenshots go to
// test-artifacts/.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { startJourney, type Journey } from './journeySteps';
import { e2eProgram, programOrigin as page, type ProgramSession } from './programSession';
import { installNotingBrowser, type NotingBrowser } from './systemBrowser';

interface Invoice {
  number: string;
  paid: boolean;
}

describe.runIf(e2eProgram)('the billing links in the program under Xvfb', () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;
  let alice: ConsoleAccount;
  let browser: NotingBrowser;

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 30_000);
  const nextOpened = (count: number) => browser.nth(count, () => program.log.join(''));

  beforeAll(async () => {
    journey = await startJourney('billing-program', {}, async (work) => {
      browser = await installNotingBrowser(work);
      return { PATH: browser.path };
    });
    ({ service, program } = journey);
    alice = consoleAccount(service, 'alice');
  });

  afterAll(() => journey?.close());

  it('opens the provider pages and the invoice PDF outside the program for the signed-in user', async () => {
    // The hand-over is written once the first page has taken its own (its
    // chooser shows), so that page cannot take this one.
    await until(
      'the account chooser',
      `return document.body.innerText.includes('Select an account:');`,
      true,
    );
    await run(
      `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
       location.reload();`,
      alice.storage,
    );
    await until(
      'the console frame',
      `return location.href.startsWith('${page}/console.html#') &&
              !!document.querySelector('aside.sidebar nav[aria-label="Pages"]');`,
      true,
    );
    await run(
      `[...document.querySelectorAll('aside.sidebar nav[aria-label="Pages"] a')]
         .find((a) => (a.getAttribute('aria-label') ?? a.textContent) === 'Billing').click();`,
    );
    const invoices = service.state.invoices as unknown as Invoice[];
    await until(
      'the invoices',
      `return document.querySelectorAll('[role="table"][aria-label="Invoices"] [role="row"]').length;`,
      invoices.length + 1,
    );
    const unpaid = invoices.find((i) => !i.paid)!;
    const paid = invoices.find((i) => i.paid)!;
    const acct = service.state.org.account_id;
    const click = (button: string, invoice?: string) =>
      run(
        `const scope = arguments[1] === null ? document :
           [...document.querySelectorAll('[role="table"][aria-label="Invoices"] [role="row"]')]
             .find((row) => row.textContent.includes(arguments[1]));
         [...scope.querySelectorAll('button')].find((b) => b.textContent === arguments[0]).click();`,
        button,
        invoice ?? null,
      );

    const pages: [string, string | undefined, string, string][] = [
      ['Manage billing', undefined, `/billing-provider/portal/${acct}`, 'Billing management'],
      ['Pay', unpaid.number, `/billing-provider/invoices/${unpaid.number}`, 'Pay invoice'],
      ['Receipt', paid.number, `/billing-provider/invoices/${paid.number}`, 'Receipt for invoice'],
    ];
    let count = 0;
    for (const [button, invoice, path, text] of pages) {
      await click(button, invoice);
      const target = await nextOpened(++count);
      expect(target, button).toBe(`${service.origin}${path}`);
      // The page the system browser is given needs no token of the program.
      const shown = await fetch(target);
      expect(shown.status, button).toBe(200);
      expect(await shown.text(), button).toContain(text);
    }

    await click('PDF', unpaid.number);
    const file = await nextOpened(count + 1);
    expect(file).toMatch(new RegExp(`/invoice-${unpaid.number}\\.pdf$`));
    const pdf = (await readFile(file)).toString('latin1');
    expect(pdf.startsWith('%PDF-')).toBe(true);
    expect(pdf).toContain(`(Invoice ${unpaid.number}) Tj`);
    await rm(join(file, '..'), { recursive: true, force: true });

    expect(
      await run<string[]>(`return [...document.querySelectorAll('[role="alert"]')]
      .map((a) => a.textContent);`),
    ).toEqual([]);
    expect((await browser.opened()).filter((line) => line.includes(alice.token))).toEqual([]);
    await program.screenshot('billing-program-links-opened.png');
  });
});
