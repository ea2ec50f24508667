// Every console page in headless Chromium against the seeded fake service,
// in a narrow window (700 px) and a wide one (1600 px): nothing scrolls
// sideways, no pane is squeezed below 200 px, no line is drawn twice under a
// panel's title, tables are labelled cards when
// narrow and a grid under its heads when wide, and the simulations page
// shows its list or its detail as its data-view says.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import type { Browser, StaticSite } from './browser';
import type { ConsoleAccount } from './consoleJourney';
import { consoleFrameFits, consoleFrameLayout } from './consoleFrameLayout';
import { shellStandIn, visitConsolePages } from './consolePages';
import { artifacts, openSignedInConsole, startConsoleSite, type ConsoleSite } from './testPages';

const wait = { timeout: 20_000 };
const narrow = 700;
const wide = 1600;
const height = 900;

let journey: ConsoleSite;
let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let alice: ConsoleAccount;

beforeAll(async () => {
  journey = await startConsoleSite('console-page', shellStandIn);
  ({ service, site, browser, alice } = journey);
});

afterAll(() => journey?.close());

// The panes of a page (below the frame's sidebar, tabs and status bar): what
// holds a page's content side by side with something else, or alone.
const panes = [
  'section',
  'aside',
  'main',
  'form',
  '.page-card',
  '.sim-list',
  '.sim-detail',
  '.sim-files-tree',
  '.sim-files-content',
  '.dash-column',
  '.run-picker-search',
  '.run-picker-selected',
].join(', ');

// What a page looks like at its width, measured in the page: what scrolls
// sideways, the panes narrower than 200 px, and each table's head and rows.
interface Layout {
  sideways: string[];
  squeezed: string[];
  // what draws a top border right on the bottom border of its panel's title
  doubled: string[];
  tables: {
    name: string;
    headShown: boolean;
    rows: {
      // each cell's label as the stylesheet shows it before the cell ("none")
      labels: string[];
      dataLabels: string[];
      // the cells stand on one line
      oneLine: boolean;
    }[];
  }[];
}

async function layout(page: Page): Promise<Layout> {
  return page.evaluate((paneSelector) => {
    const describe = (e: Element) =>
      `${e.tagName.toLowerCase()}${e.className && typeof e.className === 'string' ? `.${e.className.trim().split(/\s+/).join('.')}` : ''}${e.getAttribute('aria-label') ? `[${e.getAttribute('aria-label')}]` : ''}`;
    const shown = (e: Element) => {
      const box = e.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(e).visibility !== 'hidden';
    };
    const sideways: string[] = [];
    const root = document.scrollingElement ?? document.documentElement;
    if (root.scrollWidth > root.clientWidth) sideways.push(`the document (${root.scrollWidth}px)`);
    for (const e of document.querySelectorAll('body *')) {
      const style = getComputedStyle(e);
      // a file's text and a CSV table scroll sideways inside their pane, the
      // open tabs along their strip
      if (e.closest('[data-text-preview], table, [role="tablist"]') !== null) continue;
      if (!['auto', 'scroll'].includes(style.overflowX)) continue;
      if (shown(e) && e.scrollWidth > e.clientWidth + 1)
        sideways.push(`${describe(e)} (${e.scrollWidth} in ${e.clientWidth}px)`);
    }
    const squeezed = [...document.querySelectorAll('.page')]
      .flatMap((page) => [...page.querySelectorAll(paneSelector)])
      .filter((e) => shown(e) && e.getBoundingClientRect().width < 200)
      .map((e) => `${describe(e)} (${Math.round(e.getBoundingClientRect().width)}px)`);
    const borderTop = (e: Element) => {
      const style = getComputedStyle(e);
      return style.borderTopStyle === 'none' ? 0 : parseFloat(style.borderTopWidth);
    };
    const doubled = [...document.querySelectorAll('.page section')].flatMap((section) => {
      const title = section.firstElementChild;
      if (title === null || getComputedStyle(title).borderBottomStyle === 'none') return [];
      const rule = title.getBoundingClientRect().bottom;
      return [...section.querySelectorAll('*')]
        .filter(
          (e) =>
            !title.contains(e) &&
            shown(e) &&
            borderTop(e) > 0 &&
            Math.abs(e.getBoundingClientRect().top - rule) < 1,
        )
        .map(describe);
    });
    const tables = [...document.querySelectorAll('.table')].map((table) => {
      const head = table.querySelector(':scope > .table-head');
      const rows = [...table.querySelectorAll(':scope > .table-row')];
      return {
        name:
          [...(rows[0]?.className ?? '').matchAll(/(\S+)-row\b/g)]
            .map((m) => m[1])
            .find((n) => n !== 'table') ?? '',
        headShown: head !== null && shown(head),
        rows: rows.map((row) => {
          const cells = [...row.querySelectorAll(':scope > .table-cell')].filter(shown);
          const boxes = cells.map((c) => c.getBoundingClientRect());
          return {
            labels: cells.map((c) => getComputedStyle(c, '::before').content),
            dataLabels: cells.map((c) => JSON.stringify(c.getAttribute('data-label'))),
            oneLine: Math.max(...boxes.map((b) => b.top)) < Math.min(...boxes.map((b) => b.bottom)),
          };
        }),
      };
    });
    return { sideways, squeezed, doubled, tables };
  }, panes);
}

// Waits until nothing on the page says it is loading.
async function settled(page: Page) {
  await page.waitForFunction(
    () => !/Loading/.test(document.querySelector('.page')?.textContent ?? 'Loading'),
    undefined,
    wait,
  );
}

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(artifacts, `narrow-${name}.png`) });

function expectNothingSquashed(route: string, found: Layout) {
  const { sideways, squeezed, doubled } = found;
  expect({ route, sideways, squeezed, doubled }).toEqual({
    route,
    sideways: [],
    squeezed: [],
    doubled: [],
  });
}

describe('every console page', () => {
  for (const width of [narrow, wide]) {
    it(`fits a window ${width} px wide, its tables ${width === narrow ? 'as labelled cards' : 'as grids under their heads'}`, async () => {
      const page = await openSignedInConsole(browser, site, alice, '/settings', {
        width,
        height,
      });
      await page.getByText('Microsoft profile').first().waitFor(wait);
      const tables = new Map<string, number>();
      await visitConsolePages(page, service, async (route) => {
        await settled(page);
        const found = await layout(page);
        expectNothingSquashed(route, found);
        for (const table of found.tables) {
          tables.set(table.name, (tables.get(table.name) ?? 0) + table.rows.length);
          expect({ route, table: table.name, headShown: table.headShown }).toEqual({
            route,
            table: table.name,
            headShown: width === wide,
          });
          for (const row of table.rows) {
            const seen = { route, table: table.name, labels: row.labels, oneLine: row.oneLine };
            expect(seen).toEqual({
              ...seen,
              labels: width === narrow ? row.dataLabels : row.labels.map(() => 'none'),
              oneLine: width === narrow ? row.oneLine : true,
            });
          }
        }
        if (width === narrow) await shot(page, route.replace(/\//g, '-').slice(1));
      });
      // every kind of table was seen with rows
      expect(Object.fromEntries(tables)).toMatchObject({
        projects: expect.any(Number),
        runs: expect.any(Number),
        distributions: expect.any(Number),
        invoices: expect.any(Number),
        users: expect.any(Number),
        'dash-running': expect.any(Number),
        'dash-completed': expect.any(Number),
      });
      for (const count of tables.values()) expect(count).toBeGreaterThan(0);
      await page.close();
    });
  }
});

describe('a project without completed runs', () => {
  for (const width of [narrow, wide]) {
    it(`fits a window ${width} px wide`, async () => {
      const number = `empty-${width}`;
      const created = await fetch(
        `${service.origin}/v5/orgs/${service.state.org.account_id}/projects`,
        {
          method: 'POST',
          headers: { Authorization: `Bearer ${alice.token}`, 'Content-Type': 'application/json' },
          body: JSON.stringify({ number, title: 'Nothing run yet' }),
        },
      );
      expect(created.status).toBe(201);
      const { id } = ((await created.json()) as { data: { id: string } }).data;
      const page = await openSignedInConsole(browser, site, alice, `/projects/${id}`, {
        width,
        height,
      });
      await page.getByText('No completed runs yet').waitFor(wait);
      expectNothingSquashed(`/projects/${number}`, await layout(page));
      await page.close();
    });
  }
});

describe('the local models page', () => {
  for (const width of [narrow, wide]) {
    it(`fits a window ${width} px wide with a model in its table`, async () => {
      const page = await openSignedInConsole(browser, site, alice, '/local', { width, height });
      await page.getByRole('button', { name: 'Add local model' }).waitFor(wait);
      await page.evaluate(() => {
        (window as unknown as Record<string, unknown>).__nextPick = '/models/ward_b/ward_b.fds';
      });
      await page.getByRole('button', { name: 'Add local model' }).click();
      await page.locator('tr[data-chid="ward_b"]').waitFor(wait);
      expectNothingSquashed('/local', await layout(page));
      if (width === narrow) await shot(page, 'local-a-model');
      await page.close();
    });
  }
});

describe('the simulations page', () => {
  const own = () => service.state.runs.filter((r) => r.account_id === service.state.org.account_id);
  const projectOf = (number: string) => service.state.projects.find((p) => p.number === number)!;
  const visible = (page: Page, selector: string) => page.locator(selector).first().isVisible();

  it('shows its list or its detail in a narrow window, by its data-view', async () => {
    const run = own().find((r) => r.phase === 'stored')!;
    const project = projectOf(run.project_number);
    const page = await openSignedInConsole(browser, site, alice, `/workspace/${project.id}/live`, {
      width: narrow,
      height,
    });
    const simPage = page.locator('.sim-page');
    await page.locator('.sim-list [role="listitem"]').first().waitFor(wait);
    expect(await simPage.getAttribute('data-view')).toBe('list');
    expect(await visible(page, '.sim-detail')).toBe(false);
    expect(await visible(page, '.sim-resizer')).toBe(false);
    const listWidth = await page
      .locator('.sim-list')
      .evaluate((e) => (e as HTMLElement).offsetWidth);
    const pageWidth = await simPage.evaluate((e) => e.clientWidth);
    expect(listWidth).toBe(pageWidth);
    expectNothingSquashed('simulations list', await layout(page));
    await shot(page, 'simulations-list');

    await page
      .locator('.sim-list [role="listitem"]')
      .filter({ has: page.getByText(run.chid, { exact: true }) })
      .click();
    await page.locator('.sim-title', { hasText: run.chid }).waitFor(wait);
    expect(await simPage.getAttribute('data-view')).toBe('detail');
    expect(await visible(page, '.sim-list')).toBe(false);
    expect(await visible(page, '.sim-back')).toBe(true);
    // the timeline above the run's panels, in one column
    const [timeline, panels] = await page
      .locator('.sim-timeline-grid > *')
      .evaluateAll((all) => all.map((e) => e.getBoundingClientRect()).map((b) => [b.top, b.left]));
    expect(panels[0]).toBeGreaterThan(timeline[0]);
    expect(panels[1]).toBe(timeline[1]);
    expectNothingSquashed('simulation detail', await layout(page));
    await shot(page, 'simulations-detail');

    // the Files view: the tree above the file's text, both readable
    await page.getByRole('button', { name: 'Files', exact: true }).click();
    await page.locator('.sim-files-tree').getByRole('button').first().waitFor(wait);
    await page.locator('[data-text-preview], .sim-files-content table').first().waitFor(wait);
    expect(await visible(page, '.sim-files-resizer')).toBe(false);
    const [tree, content] = await Promise.all(
      ['.sim-files-tree', '.sim-files-content'].map((s) =>
        page.locator(s).evaluate((e) => e.getBoundingClientRect().toJSON() as DOMRect),
      ),
    );
    expect(content.top).toBeGreaterThanOrEqual(tree.bottom);
    expect(content.width).toBeGreaterThanOrEqual(200);
    expect(content.height).toBeGreaterThan(0);
    expectNothingSquashed('simulation files', await layout(page));
    await shot(page, 'simulations-files');

    await page.locator('.sim-back').click();
    expect(await simPage.getAttribute('data-view')).toBe('list');
    await page.locator('.sim-list').waitFor({ state: 'visible', ...wait });
    expect(await visible(page, '.sim-detail')).toBe(false);
    await page.close();
  });

  it('shows the list beside the detail in a wide window', async () => {
    const run = own().find((r) => r.phase === 'stored')!;
    const project = projectOf(run.project_number);
    const page = await openSignedInConsole(
      browser,
      site,
      alice,
      `/workspace/${project.id}/${run.run_id}`,
      { width: wide, height },
    );
    await page.locator('.sim-title', { hasText: run.chid }).waitFor(wait);
    for (const selector of ['.sim-list', '.sim-resizer', '.sim-detail'])
      expect(await visible(page, selector)).toBe(true);
    expect(await visible(page, '.sim-back')).toBe(false);
    expectNothingSquashed('simulations', await layout(page));
    await page.getByRole('button', { name: 'Files', exact: true }).click();
    await page.locator('[data-text-preview], .sim-files-content table').first().waitFor(wait);
    const [tree, content] = await Promise.all(
      ['.sim-files-tree', '.sim-files-content'].map((s) =>
        page.locator(s).evaluate((e) => e.getBoundingClientRect().toJSON() as DOMRect),
      ),
    );
    expect(content.left).toBeGreaterThanOrEqual(tree.right);
    expectNothingSquashed('simulation files', await layout(page));
    await page.close();
  });
});

describe('the strip of open projects and workspaces', () => {
  it('scrolls its tabs within its own box in a narrow window, the selected one in view', async () => {
    const { projects, workspaces } = service.state;
    // each path opens its tab, known by its tooltip
    const tabs = [
      ...projects.map((p) => [`/workspace/${p.id}`, p.title ? `${p.number} ${p.title}` : p.number]),
      ...workspaces.map((w) => [`/workspaces/${w.id}`, `Workspace: ${w.name}`]),
    ];
    const page = await openSignedInConsole(browser, site, alice, tabs[0][0], {
      width: narrow,
      height,
    });
    // The label against the strip's box, and the selected tab within it.
    const seen = () =>
      page.evaluate(() => {
        const list = document.querySelector('[role="tablist"]')!;
        const label = list.previousElementSibling!;
        const strip = list.getBoundingClientRect();
        const box = label.getBoundingClientRect();
        const tab = list.querySelector('[aria-selected="true"]')!.getBoundingClientRect();
        const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return {
          label: label.textContent,
          labelOnTop: top !== null && label.contains(top),
          stripAfterLabel: strip.left >= box.right,
          stripInWindow: strip.right <= window.innerWidth,
          // (scroll offsets are whole pixels)
          selectedInStrip: tab.left > strip.left - 1 && tab.right < strip.right + 1,
        };
      });
    const fits = {
      label: 'Simulations',
      labelOnTop: true,
      stripAfterLabel: true,
      stripInWindow: true,
      selectedInStrip: true,
    };
    const selected = (title: string) =>
      page.waitForFunction(
        (t) =>
          document.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute('title') === t,
        title,
        wait,
      );
    for (const [path, title] of tabs) {
      await page.evaluate((hash) => (location.hash = hash), `#${path}`);
      await selected(title);
      await expect
        .poll(async () => ({ title, ...(await seen()) }), wait)
        .toEqual({ title, ...fits });
    }
    expect(
      await page
        .getByRole('tablist', { name: 'Open projects and workspaces' })
        .evaluate((list) => list.scrollWidth > list.clientWidth),
    ).toBe(true);
    await shot(page, 'tab-strip-last');
    await page.getByRole('tab').first().click();
    // a pressed tab has its tooltip (its title) back once the pointer leaves it
    await page.mouse.move(0, 0);
    await selected(tabs[0][1]);
    await expect.poll(seen, wait).toEqual(fits);
    await shot(page, 'tab-strip-first');
    await page.close();
  });
});

describe('a short window', () => {
  it('keeps the status bar at the foot and lets the sidebar scroll its own entries', async () => {
    const size = { width: 1600, height: 400 };
    const page = await openSignedInConsole(browser, site, alice, '/settings', size);
    await page.getByText('Microsoft profile').first().waitFor(wait);
    const frame = () => page.evaluate(consoleFrameLayout);
    const fits = consoleFrameFits;
    expect(await frame()).toEqual(fits);
    // the wheel over the sidebar moves its entries, not the page
    const entries = page.locator('aside.sidebar');
    const box = (await entries.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 400);
    expect(await frame()).toEqual(fits);
    await shot(page, 'short-window');
    await page.close();
  });
});

describe('a middling window', () => {
  it('shows every date of the timeline whole beside the list', async () => {
    const run = service.state.runs.find(
      (r) => r.account_id === service.state.org.account_id && r.phase === 'stored',
    )!;
    const project = service.state.projects.find((p) => p.number === run.project_number)!;
    const page = await openSignedInConsole(
      browser,
      site,
      alice,
      `/workspace/${project.id}/${run.run_id}`,
      { width: 1000, height: 700 },
    );
    await page.locator('.sim-title', { hasText: run.chid }).waitFor(wait);
    await page.locator('[data-stage]').first().waitFor(wait);
    // each text of a stage row that is cut off, or lies beyond the row
    const cut = await page.evaluate(() =>
      [...document.querySelectorAll('[data-stage]')].flatMap((row) => {
        const edge = row.getBoundingClientRect();
        const view = document.querySelector('.sim-detail')!.getBoundingClientRect();
        return [...row.querySelectorAll('span')]
          .filter((span) => span.childElementCount === 0 && span.textContent !== '')
          .filter((span) => {
            const box = span.getBoundingClientRect();
            return (
              span.scrollWidth > span.clientWidth + 1 ||
              box.right > Math.min(edge.right, view.right) + 0.5 ||
              box.left < edge.left - 0.5
            );
          })
          .map((span) => span.textContent);
      }),
    );
    expect(cut).toEqual([]);
    await shot(page, 'middling-timeline');
    await page.close();
  });

  it('gives the Files view of a run without results room to say so on whole lines', async () => {
    const run = service.state.runs.find(
      (r) => r.account_id === service.state.org.account_id && r.phase === 'killed',
    )!;
    const project = service.state.projects.find((p) => p.number === run.project_number)!;
    const page = await openSignedInConsole(
      browser,
      site,
      alice,
      `/workspace/${project.id}/${run.run_id}`,
      { width: 1000, height: 700 },
    );
    await page.locator('.sim-title', { hasText: run.chid }).waitFor(wait);
    await page.getByRole('button', { name: 'Files', exact: true }).click();
    const title = page.getByText('No files available', { exact: true });
    await title.waitFor(wait);
    // the title on one line: no taller than its line
    const { height, line } = await title.evaluate((e) => ({
      height: e.getBoundingClientRect().height,
      line:
        parseFloat(getComputedStyle(e).lineHeight) ||
        1.5 * parseFloat(getComputedStyle(e).fontSize),
    }));
    await shot(page, 'middling-files-empty');
    expect(height).toBeLessThan(line * 1.5);
    // the tree above the file, as in a narrow window
    const [tree, content] = await Promise.all(
      ['.sim-files-tree', '.sim-files-content'].map((s) =>
        page.locator(s).evaluate((e) => e.getBoundingClientRect().toJSON() as DOMRect),
      ),
    );
    expect(content.top).toBeGreaterThanOrEqual(tree.bottom);
    expect(tree.width).toBeCloseTo(content.width, 0);
    await page.close();
  });
});
