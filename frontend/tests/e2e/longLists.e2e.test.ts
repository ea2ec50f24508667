// Lists of thousands of entries, of which only the ones in view are drawn, in
// headless Chromium against the fake service: End and Home on a focused entry
// reach the list's end and start in one press, as they do in a list that has
// every entry in the page.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import type { Browser, StaticSite } from './browser';
import type { ConsoleAccount } from './consoleJourney';
import { shellStandIn } from './consolePages';
import { openSignedInConsole, startConsoleSite, type ConsoleSite } from './testPages';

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

describe('the console simulation list', () => {
  it('goes to its last and first simulation with one press of End and of Home', async () => {
    const template = service.state.runs.find(
      (r) => r.account_id === service.state.org.account_id && r.phase === 'stored',
    )!;
    for (let i = 0; i < simulations; i++)
      service.state.runs.push({
        ...template,
        run_id: `vkr-b${i.toString(16).padStart(15, '0')}`,
        chid: `long_list_${String(i).padStart(4, '0')}`,
      });
    const project = service.state.projects.find((p) => p.id === template.project_id)!;
    const page = await openSignedInConsole(browser, site, alice, `/workspace/${project.id}/live`);
    const rows = page.locator('.sim-list [role="listitem"]');
    await rows.first().waitFor(wait);
    const scroller = '.sim-list div:has(> [role="list"])';
    await page.waitForFunction(
      (count) =>
        Number(
          document.querySelector('.sim-list [role="listitem"]')?.getAttribute('aria-setsize'),
        ) > count,
      simulations,
      wait,
    );
    await rows.first().focus();
    await page.keyboard.press('End');
    const atEnd = await settled(page, `${scroller}`, '[role="listitem"]');
    expect(atEnd).toMatchObject({ toEnd: 0, last: atEnd.size });
    // the focus stays on the row it was on, though that row is out of view
    expect(await focusedRow(page)).toBe('1');
    await page.keyboard.press('Home');
    const atStart = await settled(page, `${scroller}`, '[role="listitem"]');
    expect(atStart).toMatchObject({ top: 0, first: 1 });
    expect(await focusedRow(page)).toBe('1');
    await page.close();
  });
});
