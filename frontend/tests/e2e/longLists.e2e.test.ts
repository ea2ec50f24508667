// Lists of thousands of entries, of which only the ones in view are drawn, in
// headless Chromium against the fake service: End and Home on a focused entry
// reach the list's end and start in one press, as they do in a list that has
// every entry in the page: the console's simulations and the classic models.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import type { Browser, StaticSite } from './browser';
import type { ConsoleAccount } from './consoleJourney';
import { shellStandIn } from './consolePages';
import {
  artifacts,
  openSignedInConsole,
  pageWithStorage,
  startConsoleSite,
  type ConsoleSite,
} from './testPages';

const wait = { timeout: 20_000 };
const simulations = 3000;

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

// Where a list stands once its scrolling has settled: the scroller's offset
// from its end, and the first and last entries drawn that are in its view.
async function settled(page: Page, scroller: string, entry: string) {
  let last = '';
  for (;;) {
    const now = await page.evaluate(
      ([scrollerSelector, entrySelector]) =>
        new Promise<string>((done) =>
          requestAnimationFrame(() =>
            requestAnimationFrame(() => {
              const box = document.querySelector(scrollerSelector)!;
              const view = box.getBoundingClientRect();
              const inView = [...box.querySelectorAll(entrySelector)]
                .filter((e) => {
                  const r = e.getBoundingClientRect();
                  return r.bottom > view.top && r.top < view.bottom;
                })
                .map((e) => Number(e.getAttribute('aria-posinset')));
              done(
                JSON.stringify({
                  toEnd: Math.round(box.scrollHeight - box.clientHeight - box.scrollTop),
                  top: box.scrollTop,
                  first: Math.min(...inView),
                  last: Math.max(...inView),
                  size: Number(box.querySelector(entrySelector)?.getAttribute('aria-setsize')),
                }),
              );
            }),
          ),
        ),
      [scroller, entry],
    );
    if (now === last)
      return JSON.parse(now) as {
        toEnd: number;
        top: number;
        first: number;
        last: number;
        size: number;
      };
    last = now;
  }
}

function focusedRow(page: Page) {
  return page.evaluate(() => document.activeElement?.getAttribute('aria-posinset'));
}

// Where the focused entry lies in the whole scrolled content of `scroller`.
function focusedPlace(page: Page, scroller: string) {
  return page.evaluate((scrollerSelector) => {
    const box = document.querySelector(scrollerSelector)!;
    const view = box.getBoundingClientRect();
    const entry = document.activeElement!.getBoundingClientRect();
    return {
      top: entry.top - view.top + box.scrollTop,
      left: entry.left - view.left,
      width: entry.width,
      height: entry.height,
    };
  }, scroller);
}

// Adds `count` stored runs of the organisation, each of a CHID of its own
// starting with `prefix`, made like one of its stored runs; gives that run.
// They are new to the service, so a page that has synchronised before lists
// them from its next synchronisation.
function addSimulations(prefix: string, count: number) {
  const template = service.state.runs.find(
    (r) => r.account_id === service.state.org.account_id && r.phase === 'stored',
  )!;
  const ids = service.state.runs.length;
  for (let i = 0; i < count; i++)
    service.state.runs.push({
      ...template,
      run_id: `vkr-b${(ids + i).toString(16).padStart(15, '0')}`,
      chid: `${prefix}${String(i).padStart(4, '0')}`,
      update_ms: Date.now(),
    });
  return template;
}

// One End on the focused first entry of the list in `scroller` reaches the
// list's end, one Home its start, and the focus stays on that entry.
async function endAndHome(page: Page, scroller: string, entry: string) {
  await page.locator(`${scroller} ${entry}`).first().focus();
  const place = await focusedPlace(page, scroller);
  await page.keyboard.press('End');
  const atEnd = await settled(page, scroller, entry);
  expect(atEnd).toMatchObject({ toEnd: 0, last: atEnd.size });
  // the focus stays on the entry it was on, though that entry is out of view,
  // and the entry stays where it was in the list
  expect(await focusedRow(page)).toBe('1');
  expect(await focusedPlace(page, scroller)).toEqual(place);
  await page.keyboard.press('Home');
  const atStart = await settled(page, scroller, entry);
  expect(atStart).toMatchObject({ top: 0, first: 1 });
  expect(await focusedRow(page)).toBe('1');
}

describe('the console simulation list', () => {
  it('goes to its last and first simulation with one press of End and of Home', async () => {
    const template = addSimulations('long_list_', simulations);
    const project = service.state.projects.find((p) => p.id === template.project_id)!;
    const page = await openSignedInConsole(browser, site, alice, `/workspace/${project.id}/live`);
    const rows = page.locator('.sim-list [role="listitem"]');
    await rows.first().waitFor(wait);
    await page.waitForFunction(
      (count) =>
        Number(
          document.querySelector('.sim-list [role="listitem"]')?.getAttribute('aria-setsize'),
        ) > count,
      simulations,
      wait,
    );
    await endAndHome(page, '.sim-list div:has(> [role="list"])', '[role="listitem"]');
    await page.close();
  });
});

describe('the console simulation list at its default width', () => {
  it('shows the end of each long name, which tells the rows apart', async () => {
    const template = addSimulations('atrium_smoke_fill_ventilation_case_', 40);
    const project = service.state.projects.find((p) => p.id === template.project_id)!;
    const page = await openSignedInConsole(browser, site, alice, `/workspace/${project.id}/live`);
    await page
      .locator('.sim-list')
      .getByText('atrium_smoke_fill_ventilation_case_0000')
      .waitFor(wait);
    // the rows in view whose name's last character is cut off
    const cut = await page.evaluate(() => {
      const list = document.querySelector('.sim-list')!.getBoundingClientRect();
      return [...document.querySelectorAll('.sim-list [role="listitem"]')].flatMap((row) => {
        const box = row.getBoundingClientRect();
        if (box.bottom > list.bottom || box.top < list.top) return [];
        const title = row.getAttribute('title') ?? '';
        const name = [...row.querySelectorAll<HTMLElement>('*')].find(
          (e) => e.textContent === title.split(' — ')[0],
        );
        if (!name) return [`${title}: no name`];
        const walker = document.createTreeWalker(name, NodeFilter.SHOW_TEXT);
        let last: Text | undefined;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) last = node as Text;
        const range = document.createRange();
        range.setStart(last!, last!.length - 1);
        range.setEnd(last!, last!.length);
        return range.getBoundingClientRect().right > name.getBoundingClientRect().right + 0.5
          ? [name.textContent]
          : [];
      });
    });
    expect(cut).toEqual([]);
    await page.screenshot({ path: join(artifacts, 'console-list-long-names.png') });
    await page.close();
  });
});

describe('the classic model list', () => {
  it('goes to its last and first model with one press of End and of Home', async () => {
    addSimulations('classic_list_', simulations);
    const page = await pageWithStorage(
      browser,
      site,
      { VaskorCredentials: alice.storage.VaskorCredentials },
      alice.id,
    );
    await page.setViewportSize({ width: 1400, height: 1000 });
    await page.goto(`${site.origin}/index.html`);
    // every model of the account listed, not only the first pages of runs
    const models = new Set(
      service.state.runs
        .filter((r) => r.account_id === service.state.org.account_id)
        .map((r) => r.chid),
    );
    await page.waitForFunction(
      (count) => document.getElementById('stat')?.textContent?.endsWith(`/${count}`),
      models.size,
      wait,
    );
    await endAndHome(page, '.model-list-view', 'li');
    await page.close();
  });
});
