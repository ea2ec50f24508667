// Every page of both interfaces checked by axe in headless Chromium against
// the fake service, seeded and in its empty and error states, and each
// interface walked with the keyboard alone.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import { auditPage, unexplained, unreachableControls, type Finding } from './accessibility';
import type { Browser, StaticSite } from './browser';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { pageWithStorage, startConsoleSite, type ConsoleSite } from './testPages';
import { shellStandIn, visitConsolePages } from './consolePages';

const wait = { timeout: 20_000 };
const fixture = join(import.meta.dirname, 'fixtures/stair_pressurisation.fds');

let journey: ConsoleSite;
let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let alice: ConsoleAccount;
// olga's organisation has no runs.
let olga: ConsoleAccount;

beforeAll(async () => {
  journey = await startConsoleSite('console-page', shellStandIn);
  ({ service, site, browser, alice } = journey);
  olga = consoleAccount(service, 'olga');
});

afterAll(() => journey?.close());

// Answers of the service replaced for one page: the path's requests get an
// empty list or a failure.
type Replacement = [RegExp, 'empty' | 'error'];

async function replaceAnswers(page: Page, replacements: Replacement[]) {
  for (const [path, kind] of replacements) {
    await page.route(
      (url) => url.origin === service.origin && path.test(url.pathname),
      (route) =>
        route.request().method() !== 'GET'
          ? route.fallback()
          : route.fulfill(
              kind === 'empty'
                ? { json: { data: [], meta: { total: 0 } } }
                : {
                    status: 500,
                    json: {
                      errors: [
                        {
                          id: 'e2e',
                          status: '500',
                          code: 'UnknownStdError',
                          title: 'Internal error',
                          detail: 'The service failed.',
                        },
                      ],
                    },
                  },
            ),
    );
  }
}

// A new tab whose local storage holds only `local` (and `active` as the
// tab's account) and, with `noDatabases`, none of the databases that earlier
// tabs made.
async function freshTab(
  local: Record<string, string>,
  active?: string,
  noDatabases = false,
): Promise<Page> {
  const page = await pageWithStorage(browser, site, local, active);
  if (noDatabases)
    await page.evaluate(async () => {
      for (const { name } of await indexedDB.databases()) {
        if (!name) continue;
        await new Promise((done) => {
          const request = indexedDB.deleteDatabase(name);
          request.onsuccess = request.onerror = request.onblocked = done;
        });
      }
    });
  await page.setViewportSize({ width: 1400, height: 900 });
  return page;
}

const findings: Finding[] = [];

const row = (page: Page, chid: string) =>
  page.locator('[role="listitem"]').filter({ has: page.getByText(chid, { exact: true }) });

const runOf = (runId: string) => service.state.runs.find((r) => r.run_id === runId)!;

async function audit(page: Page, name: string) {
  findings.push(...(await auditPage(page, name)));
}

function expectExplained(names: string) {
  expect(unexplained(findings.filter((f) => f.page.startsWith(names)))).toEqual([]);
}

describe('the checks themselves', () => {
  it('fail on a nameless button and faint text, and pass only what the known findings name', async () => {
    const page = await browser.context.newPage();
    await page.setContent(`<!doctype html><html lang="en"><title>t</title><main>
      <h1>Fixture</h1><button id="nameless"></button>
      <p style="color:#aaa;background:#fff">faint</p>
      <span id="simple-tab-1" style="color:#aaa;background:#fff">classic tab</span>
      </main></html>`);
    const found = await auditPage(page, 'classic fixture');
    expect(found.map((f) => [f.rule, f.impact, f.targets])).toEqual([
      ['button-name', 'critical', ['#nameless']],
      ['color-contrast', 'serious', ['p', '#simple-tab-1']],
    ]);
    // the known contrast of the classic tabs excuses the tabs alone
    expect(unexplained(found).map((f) => f.rule)).toEqual(['button-name', 'color-contrast']);
    await page.locator('p').evaluate((p) => p.remove());
    const tabOnly = await auditPage(page, 'classic fixture');
    expect(unexplained(tabOnly).map((f) => f.rule)).toEqual(['button-name']);
    expect(unexplained(tabOnly.map((f) => ({ ...f, page: 'console fixture' }))).length).toBe(2);
    await page.close();
  });

  it('name the controls that Tab never reaches', async () => {
    const page = await browser.context.newPage();
    await page.setContent(`<!doctype html><html lang="en"><title>t</title><main>
      <button>First</button>
      <div style="cursor:pointer" onclick="void 0">Clickable <span>inside</span></div>
      <label style="cursor:pointer"><input type="checkbox"> Ticked</label>
      <div role="button" tabindex="0">Reachable</div>
      <span role="tab" aria-selected="false">Lost tab</span>
      <button disabled>Off</button>
      <button style="display:none">Hidden</button>
      </main></html>`);
    expect(await unreachableControls(page, 10)).toEqual([
      'div|||Clickable inside',
      'span|tab||Lost tab',
    ]);
    await page.close();
  });
});

describe('the console pages', () => {
  async function open(
    hash: string,
    ready: (page: Page) => Promise<unknown>,
    options: { account?: ConsoleAccount; replace?: Replacement[] } = {},
  ): Promise<Page> {
    const account = options.account ?? alice;
    const page = await freshTab(account.storage, account.id, account !== alice);
    await replaceAnswers(page, options.replace ?? []);
    await page.goto(`${site.origin}/console.html#${hash}`);
    await ready(page);
    return page;
  }

  const heading = (name: string | RegExp) => (page: Page) =>
    page.getByRole('heading', { name }).first().waitFor(wait);
  const text = (value: string | RegExp) => (page: Page) =>
    page.getByText(value).first().waitFor(wait);

  // The stage strip is drawn faint until the shown run's events are known.
  const eventsKnown = (page: Page) =>
    page.waitForFunction(
      () =>
        (document.querySelector('[data-stage-strip]') as HTMLElement | null)?.style.opacity === '1',
      undefined,
      wait,
    );

  it('pass axe on the simulations workspace, seeded, empty and failing', async () => {
    const run = service.state.runs.find(
      (r) => r.account_id === service.state.org.account_id && r.phase === 'stored',
    )!;
    const project = service.state.projects.find((p) => p.number === run.project_number)!;
    let page = await open(`/workspace/${project.id}/${run.run_id}`, (p) =>
      p.locator('.sim-title', { hasText: run.chid }).waitFor(wait),
    );
    await eventsKnown(page);
    await audit(page, 'console simulations: a stored run');
    await page.getByRole('button', { name: /Alice Harrow/ }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).waitFor(wait);
    await audit(page, 'console simulations: the account menu open');
    await page.getByRole('button', { name: /Alice Harrow/ }).click();
    await page.getByRole('button', { name: 'Open a project or workspace' }).click();
    await page.getByRole('dialog', { name: 'Open a project or workspace' }).waitFor(wait);
    await audit(page, 'console simulations: the open panel');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'List all tabs' }).click();
    await page.getByRole('listbox', { name: 'Open tabs' }).waitFor(wait);
    await audit(page, 'console simulations: the list of tabs');
    await page.getByRole('button', { name: 'List all tabs' }).click();
    await row(page, run.chid)
      .getByRole('button', { name: `Actions for ${run.chid}` })
      .click();
    await page.getByRole('menuitem', { name: /description/ }).click();
    await page.getByRole('dialog', { name: 'Simulation description' }).waitFor(wait);
    await audit(page, 'console simulations: the description dialog');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Charts', exact: true }).click();
    await page.getByRole('img', { name: 'CPU' }).waitFor(wait);
    await audit(page, 'console simulations: charts');
    await page.getByRole('button', { name: 'Files', exact: true }).click();
    await page.locator('.sim-files-tree').getByRole('button').first().waitFor(wait);
    await audit(page, 'console simulations: files');
    await page.close();

    page = await open(`/workspace/${project.id}/live`, text('No simulations in this workspace.'), {
      account: olga,
    });
    await audit(page, 'console simulations: no runs');
    await page.close();

    page = await open(
      `/workspace/${project.id}/${run.run_id}`,
      (p) => p.locator('.sim-title', { hasText: run.chid }).waitFor(wait),
      { replace: [[/\/snapshots\//, 'error']] },
    );
    await page.getByRole('button', { name: 'Files', exact: true }).click();
    await page.getByText('No files available').waitFor(wait);
    await audit(page, 'console simulations: its files failing');
    await page.close();

    const workspace = service.state.workspaces[0];
    page = await open(`/workspaces/${workspace.id}/live`, (p) =>
      p.locator('[data-workspace-view] strong', { hasText: workspace.name }).waitFor(wait),
    );
    await page.locator('.sim-title').first().waitFor(wait);
    await eventsKnown(page);
    await audit(page, 'console simulations: a workspace');
    await page.getByRole('button', { name: 'Edit workspace' }).click();
    await page.getByRole('dialog', { name: 'Edit workspace' }).waitFor(wait);
    await audit(page, 'console simulations: the workspace editor');
    await page.close();
    expectExplained('console simulations');
  });

  // name, route, what shows once the page has drawn, and for an empty or
  // failing state the account and the service's answers replaced
  const states: [
    string,
    string,
    (page: Page) => Promise<unknown>,
    { account?: () => ConsoleAccount; replace?: Replacement[] }?,
  ][] = [
    ['projects', '/projects', heading('All projects')],
    [
      'projects, none',
      '/projects',
      text('No projects yet.'),
      { account: () => olga, replace: [[/project_details$/, 'empty']] },
    ],
    ['project detail', `/projects/0`, heading('Completed runs')],
    ['new project', '/projects/new', heading('Project details')],
    [
      'new project, refused',
      '/projects/new',
      async (page) => {
        await page.getByPlaceholder('e.g. 10042').fill('TUN 7');
        await page
          .getByRole('alert')
          .getByText("Project numbers can't contain spaces.")
          .waitFor(wait);
      },
    ],
    ['new simulation', '/simulations/new', heading('New simulation')],
    [
      'new simulation, an input analysed',
      '/simulations/new',
      async (page) => {
        await page.setInputFiles('input[type=file]', fixture);
        await page.getByRole('img', { name: /MPI process/ }).waitFor(wait);
      },
    ],
    [
      'new simulation, an input refused',
      '/simulations/new',
      async (page) => {
        await page.setInputFiles('input[type=file]', {
          name: 'broken.fds',
          mimeType: 'text/plain',
          buffer: Buffer.from("&HEAD CHID='broken' /\n&MESH IJK=10,10, XB=0,1,0,1,0,1 /\n"),
        });
        await page.getByText(/^Couldn't work out how the meshes will be allocated: /).waitFor(wait);
      },
    ],
    ['distributions', '/distributions', text(/distributions, page 1 of/)],
    [
      'distributions, none',
      '/distributions',
      text('No distributions yet'),
      { replace: [[/distributions$/, 'empty']] },
    ],
    [
      'distributions, failing',
      '/distributions',
      text("Couldn't load distributions."),
      { replace: [[/distributions$/, 'error']] },
    ],
    ['new distribution', '/distributions/new', heading('New distribution')],
    [
      'local models',
      '/local',
      text('No local models yet. Add one by choosing its FDS input file.'),
    ],
    [
      'local models, one added',
      '/local',
      async (page) => {
        await page.evaluate(() => {
          (window as unknown as Record<string, unknown>).__nextPick = '/models/ward_b/ward_b.fds';
        });
        await page.getByRole('button', { name: 'Add local model' }).click();
        await page.locator('tr[data-chid="ward_b"]').waitFor(wait);
      },
    ],
    ['settings', '/settings', text('Microsoft profile')],
    [
      'settings, failing',
      '/settings',
      text("Couldn't load this setting."),
      { replace: [[/\/org\/ms-profile$/, 'error']] },
    ],
    ['billing', '/billing', text('VSK-2026-0101')],
    [
      'billing, no invoices',
      '/billing',
      text('No invoices yet.'),
      { replace: [[/invoices$/, 'empty']] },
    ],
    ['users', '/users', text('Alice Harrow')],
    ['storage', '/storage', text('Total')],
    [
      'storage, failing',
      '/storage',
      text('Could not load storage usage'),
      { replace: [[/storage$/, 'error']] },
    ],
    ['dashboard', '/dashboard', heading('Running now')],
    ['dashboard, no runs', '/dashboard', text('No simulations running.'), { account: () => olga }],
  ];
  for (const [name, route, ready, options] of states) {
    it(`passes axe on ${name}`, async () => {
      const account = options?.account?.();
      const hash = route.replace('/0', `/${service.state.projects[0].id}`);
      const page = await open(hash, ready, { account, replace: options?.replace });
      await audit(page, `console ${name}`);
      await page.close();
      expectExplained(`console ${name}`);
    });
  }

  it('pass axe on the sign-in and sign-up pages, the sign-in also with its error', async () => {
    const page = await open('/settings', text('Microsoft profile'));
    await page.evaluate(() => (location.hash = '#/login'));
    await page.getByRole('heading', { name: 'Sign in' }).waitFor(wait);
    await audit(page, 'console sign-in');
    await page.getByLabel('Account ID').fill(service.state.org.account_id);
    await page.getByLabel('Username').fill('alice');
    await page.getByLabel('Password').fill('wrong');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('alert').waitFor(wait);
    await audit(page, 'console sign-in: refused');
    // In the program the sign-up is the service's web page, in the browser.
    await page.evaluate(() => (location.hash = '#/signup'));
    await page.getByRole('link', { name: 'Create an account in your browser' }).waitFor(wait);
    await audit(page, 'console sign-up');
    await page.close();
    expectExplained('console sign-');
  });
});

// A running simulation of the organisation, and one whose runs have all
// ended with stored results.
function seededChids() {
  const own = service.state.runs.filter((r) => r.account_id === service.state.org.account_id);
  const running = own.find((r) => r.phase === 'running')!.chid;
  const closed = own.find(
    (r) => r.phase === 'stored' && own.every((o) => o.chid !== r.chid || o.close_ms),
  )!.chid;
  return { running, closed };
}

// Local storage with `accounts`' sign-ins and no preferred interface.
function classicStorage(...accounts: ConsoleAccount[]): Record<string, string> {
  const credentials = Object.assign(
    {},
    ...accounts.map((a) => JSON.parse(a.storage.VaskorCredentials) as object),
  ) as object;
  return { VaskorCredentials: JSON.stringify(credentials) };
}

// The classic page opened on `account` from the account chooser.
async function openClassic(account: ConsoleAccount, replace: Replacement[] = []): Promise<Page> {
  const page = await freshTab(classicStorage(account), undefined, true);
  await replaceAnswers(page, replace);
  await page.goto(`${site.origin}/index.html`);
  await page.locator(`[id="cred-selection-button-${account.id}"]`).click();
  await page.getByRole('button', { name: 'Switch User' }).waitFor(wait);
  return page;
}

describe('the classic page', () => {
  it('passes axe with no account, on a refused sign-in and on the account chooser', async () => {
    let page = await freshTab({}, undefined, true);
    await page.goto(`${site.origin}/index.html`);
    await page.getByRole('heading', { name: 'Add another account' }).waitFor(wait);
    await audit(page, 'classic add account');
    await page.getByRole('button', { name: 'Sign in with username and password' }).click();
    await page.getByText('The browser sign-in was cancelled.').waitFor(wait);
    await audit(page, 'classic add account: refused');
    await page.close();

    page = await freshTab(classicStorage(alice, olga), undefined, true);
    await page.goto(`${site.origin}/index.html`);
    await page.getByText('Select an account:').waitFor(wait);
    await page.locator(`[id="cred-selection-button-${alice.id}"]`).waitFor(wait);
    await audit(page, 'classic account chooser');
    await page.close();
    expectExplained('classic a');
  });

  it('passes axe on the model list, each detail tab, the run dialog and the transactions', async () => {
    const { running, closed } = seededChids();
    const page = await openClassic(alice);
    await page.locator('#model-list li').first().waitFor(wait);
    await expect.poll(() => page.locator('#currentCoresSpan').textContent(), wait).not.toBe('-');
    await audit(page, 'classic model list');

    await page.locator(`[id="${running}"]`).click();
    await page.locator('#ec2-panel.rep-present').waitFor(wait);
    await audit(page, 'classic model list: a model chosen');
    await page.locator('#ec2-panel').getByText('Running', { exact: true }).click();
    for (const [n, name] of ['Input', 'Run Log', 'Output Log', 'Charts'].entries()) {
      await page.getByRole('tab', { name }).click();
      const panel = page.locator(`#simple-tabpanel-${n}`);
      await panel
        .locator(n < 3 ? 'p, pre' : '#runChartSpace svg')
        .first()
        .waitFor(wait);
      await audit(page, `classic detail: ${name}`);
    }

    await page.evaluate((chid) => {
      (window as unknown as Record<string, unknown>).__nextPick = `/models/${chid}`;
    }, closed);
    await page.locator(`[id="${closed}"]`).click();
    await page.locator('#s3-panel.rep-present').waitFor(wait);
    await page.locator('#s3-panel').getByRole('button', { name: 'Add Local Version' }).click();
    await page.locator('#local-panel.rep-present').waitFor(wait);
    await page.getByRole('button', { name: 'Run on Vaskor' }).click();
    const dialog = page.getByRole('dialog', { name: 'Run Simulation on Vaskor' });
    await dialog.waitFor(wait);
    await audit(page, 'classic run dialog');
    await dialog.getByRole('button', { name: 'Submit' }).click();
    await dialog.getByText('Please enter a project number.').waitFor(wait);
    await audit(page, 'classic run dialog: incomplete');
    await dialog
      .getByRole('textbox', { name: 'Project Number' })
      .fill(service.state.projects[0].number);
    await dialog.getByRole('button', { name: 'Submit' }).click();
    await page.locator('#transaction-list li.transaction-succeeded').waitFor(wait);
    await audit(page, 'classic transactions');
    await page.close();
    expectExplained('classic');
  });

  it('passes axe on an account without models and on one whose runs fail to load', async () => {
    let page = await openClassic(olga);
    await page.locator('.loading-models').waitFor({ state: 'detached', ...wait });
    expect(await page.locator('#model-list li').count()).toBe(0);
    await audit(page, 'classic model list: no models');
    await page.close();

    page = await openClassic(alice, [[/\/runs$/, 'error']]);
    await page.locator('.loading-models').waitFor({ state: 'detached', ...wait });
    await audit(page, 'classic model list: runs failing');
    await page.close();
    expectExplained('classic model list');
  });
});

// Moves the focus onto the element with the keyboard alone, from where it is.
async function tabTo(page: Page, target: ReturnType<Page['locator']>, presses = 400) {
  for (let i = 0; i < presses; i += 1) {
    if (await target.evaluate((e) => e === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${target.toString()}`);
}

describe('the dark theme', () => {
  it('passes axe on the pages of both interfaces', async () => {
    const page = await freshTab(alice.storage, alice.id);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.goto(`${site.origin}/console.html#/settings`);
    await page.getByText('Microsoft profile').first().waitFor(wait);
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    await visitConsolePages(page, service, (route) => audit(page, `dark console ${route}`));
    await page.close();

    const classic = await openClassic(alice);
    await classic.emulateMedia({ colorScheme: 'dark' });
    await classic.locator('#model-list li').first().waitFor(wait);
    await audit(classic, 'dark classic model list');
    await classic.close();
    expectExplained('dark');
  });
});

describe('a narrow window', () => {
  async function narrowTab(hash: string): Promise<Page> {
    const page = await freshTab(alice.storage, alice.id);
    await page.setViewportSize({ width: 700, height: 900 });
    await page.goto(`${site.origin}/console.html#${hash}`);
    return page;
  }

  it('passes axe on the simulations list, a run and its files', async () => {
    const run = service.state.runs.find(
      (r) => r.account_id === service.state.org.account_id && r.phase === 'stored',
    )!;
    const project = service.state.projects.find((p) => p.number === run.project_number)!;
    const page = await narrowTab(`/workspace/${project.id}/live`);
    await page.locator('.sim-list [role="listitem"]').first().waitFor(wait);
    expect(await page.locator('.sim-page').getAttribute('data-view')).toBe('list');
    await audit(page, 'console simulations, narrow: the list');
    await page
      .locator('.sim-list [role="listitem"]')
      .filter({ has: page.getByText(run.chid, { exact: true }) })
      .click();
    await page.locator('.sim-title', { hasText: run.chid }).waitFor(wait);
    await audit(page, 'console simulations, narrow: a stored run');
    await page.getByRole('button', { name: 'Files', exact: true }).click();
    await page.locator('.sim-files-tree').getByRole('button').first().waitFor(wait);
    await audit(page, 'console simulations, narrow: files');
    await page.close();
    expectExplained('console simulations, narrow');
  });

  it('passes axe on every other console page as the narrow rules draw it', async () => {
    const page = await narrowTab('/settings');
    await page.getByText('Microsoft profile').first().waitFor(wait);
    await visitConsolePages(page, service, (route) => audit(page, `console narrow ${route}`));
    await page.close();
    expectExplained('console narrow');
  }, 300_000);
});

describe('the keyboard alone', () => {
  it('reaches every control of the console and works its sidebar, menus, rows, tabs and dialogs', async () => {
    const own = service.state.runs.filter((r) => r.account_id === service.state.org.account_id);
    const run = own.find((r) => r.phase === 'running')!;
    const project = service.state.projects.find((p) => p.number === run.project_number)!;
    const page = await freshTab(alice.storage, alice.id);
    await page.goto(`${site.origin}/console.html#/workspace/${project.id}/${run.run_id}`);
    await page.locator('.sim-title', { hasText: run.chid }).waitFor(wait);
    await page.getByRole('button', { name: 'Take snapshot' }).waitFor(wait);
    expect(await unreachableControls(page, 250)).toEqual([]);

    // a row of the list opens its run with Enter, another with Space
    const rows = page.locator('[role="listitem"][title]');
    const other = rows.filter({ hasNot: page.locator('[aria-current]') }).first();
    const otherChid = String(await other.getAttribute('title')).split(' — ')[0];
    await other.focus();
    await page.keyboard.press('Enter');
    await page.locator('.sim-title', { hasText: otherChid }).waitFor(wait);
    const third = rows.filter({ hasNot: page.locator('[aria-current]') }).first();
    const thirdChid = String(await third.getAttribute('title')).split(' — ')[0];
    await third.focus();
    await page.keyboard.press(' ');
    await page.locator('.sim-title', { hasText: thirdChid }).waitFor(wait);

    // the row's menu, and its dialog closed with Escape
    await tabTo(page, page.getByRole('button', { name: `Actions for ${thirdChid}` }));
    await page.keyboard.press('Enter');
    await tabTo(page, page.getByRole('menuitem', { name: /description/ }));
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Simulation description' });
    await dialog.waitFor(wait);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', ...wait });

    // a tab of the strip, chosen with Enter
    const tabs = page.getByRole('tablist', { name: 'Open projects and workspaces' });
    const open = await tabs
      .getByRole('tab')
      .evaluateAll((all) => all.map((t) => t.getAttribute('title') ?? ''));
    const next = service.state.projects.find((p) => !open.some((t) => t.startsWith(p.number)))!;
    await tabTo(page, page.getByRole('button', { name: 'Open a project or workspace' }));
    await page.keyboard.press('Enter');
    const panel = page.getByRole('dialog', { name: 'Open a project or workspace' });
    await page.keyboard.type(next.number);
    await tabTo(page, panel.getByRole('button', { name: new RegExp(next.number) }));
    await page.keyboard.press('Enter');
    await page.waitForURL(new RegExp(`#/workspace/${next.id}/`), wait);
    await tabTo(page, tabs.getByRole('tab', { name: new RegExp(project.number) }));
    await page.keyboard.press('Enter');
    await page.waitForURL(new RegExp(`#/workspace/${project.id}/`), wait);

    // a sidebar entry, then the account menu's entry
    await tabTo(page, page.getByRole('link', { name: 'Projects & Planning' }));
    await page.keyboard.press('Enter');
    await page.waitForURL(/#\/projects$/, wait);
    await tabTo(page, page.getByRole('button', { name: /Alice Harrow/ }));
    await page.keyboard.press('Enter');
    await tabTo(page, page.getByRole('menuitem', { name: 'Settings' }));
    await page.keyboard.press('Enter');
    await page.waitForURL(/#\/settings$/, wait);

    // a question dialog: its buttons reached, closed with Escape
    await page.evaluate(({ p, r }) => (location.hash = `#/workspace/${p}/${r}`), {
      p: project.id,
      r: run.run_id,
    });
    await tabTo(page, page.getByRole('button', { name: 'Stop', exact: true }));
    await page.keyboard.press('Enter');
    const question = page.getByRole('alertdialog');
    await question.waitFor(wait);
    await tabTo(page, question.getByRole('button', { name: 'Stop simulation' }), 10);
    await page.keyboard.press('Escape');
    await question.waitFor({ state: 'detached', ...wait });
    expect(runOf(run.run_id).close_ms).toBeFalsy();
    await page.close();
  });

  it('reaches every control of each console page', async () => {
    const page = await freshTab(alice.storage, alice.id);
    await page.goto(`${site.origin}/console.html#/settings`);
    await page.getByText('Microsoft profile').first().waitFor(wait);
    const missed: Record<string, string[]> = {};
    await visitConsolePages(page, service, async (route) => {
      const lost = await unreachableControls(page, 200);
      if (lost.length > 0) missed[route] = lost;
    });
    expect(missed).toEqual({});
    await page.close();
  });

  it('reaches every control of the classic page and works its lists, panels, tabs and dialogs', async () => {
    const { running } = seededChids();
    const page = await openClassic(alice);
    await page.locator(`[id="${running}"]`).waitFor(wait);
    expect(await unreachableControls(page, 250)).toEqual([]);

    // a model chosen from the list, its running representation from its panel
    await tabTo(page, page.locator(`[id="${running}"]`));
    await page.keyboard.press('Enter');
    await page.locator('#ec2-panel.rep-present').waitFor(wait);
    await tabTo(page, page.locator('#ec2-panel'));
    await page.keyboard.press(' ');
    await page.locator('#ec2-panel.active-rep').waitFor(wait);
    expect(await unreachableControls(page, 250)).toEqual([]);

    // a detail tab chosen with Enter
    await tabTo(page, page.getByRole('tab', { name: 'Input' }));
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await page.locator('#runChartSpace svg').first().waitFor(wait);

    // the run dialog and the account chooser, each closed with Escape
    await tabTo(page, page.getByRole('button', { name: 'Run on Vaskor' }));
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Run Simulation on Vaskor' });
    await dialog.waitFor(wait);
    expect(await unreachableControls(page, 30, '[role="dialog"]')).toEqual([]);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', ...wait });
    await tabTo(page, page.getByRole('button', { name: 'Switch User' }));
    await page.keyboard.press('Enter');
    const chooser = page.getByRole('dialog', { name: 'Select an account:' });
    await chooser.waitFor(wait);
    expect(await unreachableControls(page, 30, '[role="dialog"]')).toEqual([]);
    await page.keyboard.press('Escape');
    await chooser.waitFor({ state: 'detached', ...wait });
    await page.close();
  });
});

// The serious findings let pass, for the record.
afterAll(() => {
  const failing = new Set(unexplained(findings));
  for (const f of findings.filter((known) => !failing.has(known)))
    console.log(`${f.page}: ${f.impact} ${f.rule} at ${f.targets.join(', ')}`);
});
