// The console journey once in the real program under Xvfb, driven through
// WebKitWebDriver, against the fake service: the program's own pages (built
// with their service addresses at the fake service) start from a stored
// sign-in and preferred view, open the console with its frame and figures,
// reload, switch back, switch over again, open the dashboard and billing
// pages from the sidebar, log out, and start from a
// preferred view naming a removed sign-in. Screenshots of the frame go to
// test-artifacts/.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  consoleAccount,
  data,
  expectedStatusTexts,
  money,
  type ConsoleAccount,
} from './consoleJourney';
import { startJourney, type Journey } from './journeySteps';
import { e2eProgram, programOrigin as page, type ProgramSession } from './programSession';

describe.runIf(e2eProgram)('the console in the program under Xvfb', () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;
  let alice: ConsoleAccount;

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 30_000);
  const screenshot = (name: string) => program.screenshot(name);

  const keys = () =>
    run<{ preferred: string | null; active: string | null }>(
      `return { preferred: localStorage.getItem('VaskorPreferredView'),
                active: sessionStorage.getItem('VaskorActiveAccount') };`,
    );

  const consoleShown = (tabPath: string) =>
    until(
      'the console frame',
      `return !window.staleTestPage &&
              location.href.startsWith('${page}/console.html#${tabPath}') &&
              !!document.querySelector('footer.status-bar');`,
      true,
    );

  const classicShows = (text: string) =>
    until(
      'the classic page',
      `if (window.staleTestPage || location.href !== '${page}/index.html') return null;
       const texts = [...document.querySelectorAll('button, h2')].map((e) => e.textContent);
       return ['Switch to new console view', 'Select an account:'].find((t) => texts.includes(t)) ?? null;`,
      text,
    );

  // Opens the account menu and chooses an entry. Each step is a script of
  // its own that returns at once: the entry leaves the page.
  const accountMenu = async (entry: string) => {
    await until(
      'the account button',
      `return !!document.querySelector('aside.sidebar button[aria-haspopup="menu"]');`,
      true,
    );
    await run(
      `window.staleTestPage = true;
       document.querySelector('aside.sidebar button[aria-haspopup="menu"]').click();`,
    );
    await until(
      'the account menu',
      `return !!document.querySelector('aside.sidebar [role="menuitem"]');`,
      true,
    );
    await run(
      `[...document.querySelectorAll('aside.sidebar [role="menuitem"]')]
         .find((item) => item.textContent === arguments[0]).click();`,
      entry,
    );
  };

  beforeAll(async () => {
    journey = await startJourney('console-program');
    ({ service, program } = journey);
    alice = consoleAccount(service, 'alice');
  });

  afterAll(() => journey?.close());

  it('opens the console from a stored preferred view, with the frame and the service figures', async () => {
    expect(await program.driver.session.url()).toBe(`${page}/index.html`);
    await run(
      `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
       window.staleTestPage = true;
       location.reload();`,
      alice.storage,
    );
    const project = service.state.projects[0].id;
    // The landing path /live moves on to the first run once the runs are read.
    await consoleShown(`/workspace/${project}/`);
    expect(await keys()).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });
    const expected = await expectedStatusTexts(service, alice.token);
    await until(
      'the status figures',
      `const bar = document.querySelector('footer.status-bar').textContent;
       return arguments[0].filter((text) => !bar.includes(text));`,
      [],
      [expected.figures],
    );
    expect(
      await run<string>(`return document.querySelector('aside.sidebar').textContent;`),
    ).toContain('Harrow & Brandt Fire Engineering');

    for (const theme of ['light', 'dark']) {
      await run(`document.documentElement.setAttribute('data-theme', arguments[0]);`, theme);
      await screenshot(`console-program-wide-${theme}.png`);
    }
    await run(`document.documentElement.removeAttribute('data-theme');`);

    // The narrow layout in the program's web view: the same console page in a
    // 600 px frame (screenshots after a window resize never arrive under Xvfb
    // without a window manager).
    await run(
      `const backdrop = document.createElement('div');
       backdrop.id = 'narrow-backdrop';
       backdrop.style.cssText = 'position:fixed;inset:0;background:#8a8a8a;z-index:999';
       const frame = document.createElement('iframe');
       frame.id = 'narrow-console';
       frame.src = location.href;
       frame.style.cssText = 'position:fixed;left:0;top:0;width:600px;height:760px;border:0;z-index:1000';
       document.body.append(backdrop, frame);`,
    );
    await until(
      'the narrow console',
      `const doc = document.getElementById('narrow-console').contentDocument;
       const bar = doc && doc.querySelector('footer.status-bar');
       return !!bar && doc.defaultView.matchMedia('(max-width: 760px)').matches &&
              arguments[0].every((text) => bar.textContent.includes(text));`,
      true,
      [[expected.figures[0].split(' ')[0]]],
    );
    for (const theme of ['light', 'dark']) {
      await run(
        `document.getElementById('narrow-console').contentDocument.documentElement
           .setAttribute('data-theme', arguments[0]);`,
        theme,
      );
      await screenshot(`console-program-narrow-${theme}.png`);
    }
    await run(
      `document.getElementById('narrow-console').remove();
       document.getElementById('narrow-backdrop').remove();`,
    );
  });

  it('opens the same account after a reload', async () => {
    await run('window.staleTestPage = true; location.reload();');
    await consoleShown('/workspace');
    expect(await keys()).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });
  });

  it('switches back to the classic page on the same account, and over again', async () => {
    await accountMenu('⇄ Switch to classic view');
    await classicShows('Switch to new console view');
    expect(await keys()).toEqual({ preferred: null, active: null });
    await run(
      `window.staleTestPage = true;
       [...document.querySelectorAll('button')].find((b) => b.textContent === 'Switch to new console view').click();`,
    );
    await consoleShown('/workspace');
    expect(await keys()).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });
  });

  // Follows a sidebar entry, named by its text or, folded, by its label.
  const sidebarTo = async (label: string, path: string) => {
    await run(
      `[...document.querySelectorAll('aside.sidebar nav[aria-label="Pages"] a')]
         .find((a) => (a.getAttribute('aria-label') ?? a.textContent) === arguments[0]).click();`,
      label,
    );
    await until('the page', `return location.hash.startsWith(arguments[0]);`, true, [`#${path}`]);
  };

  it('opens the dashboard and billing pages from the sidebar, with the service figures', async () => {
    const acct = service.state.org.account_id;
    const [cores, memory, rate, outstanding] = (await expectedStatusTexts(service, alice.token))
      .figures;
    await sidebarTo('Dashboard', '/dashboard');
    await until(
      'the dashboard figures',
      `return arguments[0].map((label) =>
         document.querySelector('[data-figure="' + label + '"]')?.innerText ?? null);`,
      [
        cores.split(' ')[0],
        memory.replace(' RAM', ''),
        rate,
        outstanding.replace(' outstanding', ''),
      ],
      [['Cores in use', 'Memory in use', 'Company spend rate', 'Outstanding billing']],
    );
    await until(
      'the dashboard panels',
      `const panel = (name) => [...document.querySelectorAll('section')]
         .find((s) => s.querySelector('h2, h3')?.textContent === name);
       return [!!panel('Running now')?.querySelector('[data-run]'),
               !!panel('Recently completed')?.querySelector('[data-run]')];`,
      [true, true],
    );
    expect(
      await run<boolean>(`return location.hash === '#/dashboard' &&
      document.querySelector('aside.sidebar a[aria-current="page"]')?.getAttribute('href')?.endsWith('/dashboard');`),
    ).toBe(true);
    await screenshot('console-program-dashboard.png');

    const load = await data<{ used_cores: number }>(service, alice.token, `/orgs/${acct}/load`);
    const coupons = await data<[string, number]>(
      service,
      alice.token,
      `/orgs/${acct}/billing/coupons`,
    );
    await sidebarTo('Billing', '/billing');
    await until(
      'the billing figures',
      `return arguments[0].map((label) =>
         document.querySelector('section[aria-label="' + label + '"] .usage-tile-value')?.textContent ?? null);`,
      [
        String(load.used_cores),
        rate.replace('/hr', ''),
        outstanding.replace(' outstanding', ''),
        money(...coupons),
      ],
      [['Cores in use', 'Spend rate', 'Outstanding billing', 'Coupon credit']],
    );
    const invoices = [...service.state.invoices]
      .sort((a, b) => Date.parse(b.created) - Date.parse(a.created))
      .map((i) => [i.number, money(...i.total), i.paid ? 'Paid' : 'Unpaid']);
    await until(
      'the invoices',
      `return [...document.querySelectorAll('[role="table"][aria-label="Invoices"] [role="row"]')]
         .slice(1)
         .map((row) => [...row.querySelectorAll('[role="cell"]')].map((cell) => cell.textContent))
         .map((cells) => [cells[0], cells[2], cells[3]]);`,
      invoices,
    );
    await screenshot('console-program-billing.png');
  });

  it('draws the console by its narrow rules once the window is resized to 700 px', async () => {
    await program.driver.session.setWindowSize(700, 900);
    await until(
      'the narrow window',
      `return window.innerWidth <= 760 && matchMedia('(max-width: 760px)').matches;`,
      true,
    );
    // the invoices as cards, each cell under its label
    await until(
      'the invoices as cards',
      `const table = document.querySelector('[role="table"][aria-label="Invoices"]');
       const row = table?.querySelector('.invoices-row');
       if (!row) return null;
       return [getComputedStyle(table.querySelector('.table-head')).display,
               ...[...row.children].map((cell) => getComputedStyle(cell, '::before').content)];`,
      ['none', '"Invoice"', '"Date"', '"Amount"', '"Status"', '"Links"'],
    );
    await program.screenshotScreen('console-program-narrow-billing.png');
    // the simulations page: the list alone, across the page, then a run alone
    await sidebarTo('Simulations', '/workspace');
    await until(
      'the list alone',
      `const page = document.querySelector('.sim-page');
       const list = page?.querySelector('.sim-list');
       if (!list || !list.querySelector('[role="listitem"]')) return null;
       return [page.dataset.view, list.offsetWidth === page.clientWidth,
               getComputedStyle(page.querySelector('.sim-detail')).display,
               document.documentElement.scrollWidth <= window.innerWidth];`,
      ['list', true, 'none', true],
    );
    await program.screenshotScreen('console-program-narrow-simulations.png');
    await run(`document.querySelector('.sim-list [role="listitem"]').click();`);
    await until(
      'a run alone',
      `const page = document.querySelector('.sim-page');
       return [page.dataset.view, getComputedStyle(page.querySelector('.sim-list')).display,
               getComputedStyle(page.querySelector('.sim-back')).display];`,
      ['detail', 'none', 'inline-flex'],
    );
    await program.screenshotScreen('console-program-narrow-run.png');
    await program.driver.session.setWindowSize(1600, 1000);
    await until('the wide window', `return matchMedia('(max-width: 760px)').matches;`, false);
  });

  it('logs out to the classic page with both keys removed', async () => {
    await accountMenu('↪ Log out');
    await classicShows('Select an account:');
    expect(await keys()).toEqual({ preferred: null, active: null });
  });

  it('returns to the classic page when the preferred view names a removed sign-in', async () => {
    await run(
      `localStorage.setItem('VaskorCredentials', '{}');
       localStorage.setItem('VaskorPreferredView', arguments[0]);
       window.staleTestPage = true;
       location.reload();`,
      alice.storage.VaskorPreferredView,
    );
    await classicShows('Select an account:');
    expect(await keys()).toEqual({ preferred: null, active: null });
  });
});
