// The billing page's links in the real program under Xvfb, against the fake
// service: "Manage billing", "Pay", "Receipt" and "PDF" each hand the desktop
// (a stand-in xdg-open that notes what it is given) the billing provider's
// page the link leads to, or the invoice saved as a PDF file; never a link of
// the service, which would need the session's token. Screenshots go to
// test-artifacts/.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import {
  e2eProgram,
  e2eServicePort,
  programOrigin as page,
  startProgramSession,
  type ProgramSession,
} from './programSession';

interface Invoice {
  number: string;
  paid: boolean;
}

describe.runIf(e2eProgram)('the billing links in the program under Xvfb', () => {
  let service: RunningFakeService;
  let program: ProgramSession;
  let alice: ConsoleAccount;
  let bin: string;
  const opened = () => join(bin, 'opened');

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 30_000);

  // What the desktop has been given so far, one line each.
  const openedLines = async () =>
    (await readFile(opened(), 'utf8').catch(() => '')).split('\n').filter(Boolean);
  const nextOpened = async (count: number) => {
    for (let i = 0; i < 150; i++) {
      const lines = await openedLines();
      if (lines.length >= count) return lines[count - 1]!;
      await new Promise((r) => setTimeout(r, 200));
    }
    throw new Error(`nothing opened; log: ${program.log.join('').slice(-1500)}`);
  };

  beforeAll(async () => {
    service = await startFakeService({ port: e2eServicePort });
    alice = consoleAccount(service, 'alice');
    bin = await mkdtemp(join(tmpdir(), 'vaskor-e2e-billing-bin-'));
    await writeFile(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${opened()}"\n`);
    await chmod(join(bin, 'xdg-open'), 0o755);
    program = await startProgramSession({
      name: 'billing-program',
      env: { PATH: `${bin}:${process.env.PATH}` },
    });
    await until('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await service?.close();
    if (bin) await rm(bin, { recursive: true, force: true });
  });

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
    expect((await openedLines()).filter((line) => line.includes(alice.token))).toEqual([]);
    await program.screenshot('billing-program-links-opened.png');
  });
});
