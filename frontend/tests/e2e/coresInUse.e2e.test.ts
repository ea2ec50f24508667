// "Cores in use" in headless Chromium against the fake service, on one
// service state (its clock held still): the billing tile, which is the
// service's own load figure, the console's status bar and dashboard, and the
// classic information pane all show the same number. The seeded data holds a
// queued run, which is open but holds no machine yet.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { stillClock } from '../support/classicSession';
import { data } from './consoleJourney';
import { shellStandIn } from './consolePages';
import { artifacts, pageWithStorage, startConsoleSite, type ConsoleSite } from './testPages';

const wait = { timeout: 20_000 };

let journey: ConsoleSite;

beforeAll(async () => {
  journey = await startConsoleSite({ folder: 'console-page', clock: stillClock() }, shellStandIn);
});

afterAll(() => journey?.close());

async function consoleOn(page: Page, hash: string) {
  await page.evaluate((to) => (location.hash = to), hash);
  await page.waitForURL(`${journey.site.origin}/console.html${hash}`, wait);
}

describe('cores in use', () => {
  it('is the same number on the billing page, the status bar, the dashboard and the classic pane', async () => {
    const { service, site, browser, alice } = journey;
    const acct = service.state.org.account_id;
    const { used_cores: load } = await data<{ used_cores: number }>(
      service,
      alice.token,
      `/orgs/${acct}/load`,
    );
    // the case that tells the counts apart: an open run still in the queue
    const queued = service.state.runs.find((r) => r.phase === 'queued');
    expect(queued?.close_ms).toBeUndefined();
    expect(queued?.cores).toBeGreaterThan(0);
    expect(load).toBeGreaterThan(0);

    const page = await pageWithStorage(browser, site, alice.storage);
    await page.goto(`${site.origin}/index.html`);
    await page.waitForURL(`${site.origin}/console.html#/**`, wait);
    await page.getByRole('button', { name: 'Sync now' }).waitFor(wait);

    await consoleOn(page, '#/billing');
    const tile = page.locator('section[aria-label="Cores in use"] .usage-tile-value');
    await expect.poll(() => tile.innerText(), wait).not.toBe('—');
    expect(await tile.innerText()).toBe(String(load));
    await page.screenshot({ path: join(artifacts, 'cores-in-use-billing.png') });

    const bar = page.locator('footer.status-bar .status-full').first();
    await expect.poll(() => bar.innerText(), wait).toBe(`${load} cores`);

    await consoleOn(page, '#/dashboard');
    const dashboard = page.locator('[data-figure="Cores in use"]');
    await expect.poll(() => dashboard.innerText(), wait).toBe(String(load));
    await page.screenshot({ path: join(artifacts, 'cores-in-use-dashboard.png') });
    await page.close();

    // the classic interface on the same account cache
    const classic = await pageWithStorage(
      browser,
      site,
      {
        ...alice.storage,
        VaskorPreferredView: JSON.stringify({ view: 'classic', accountId: alice.id }),
      },
      alice.id,
    );
    await classic.goto(`${site.origin}/index.html`);
    await classic.locator('#model-list li').first().waitFor(wait);
    await classic.screenshot({ path: join(artifacts, 'cores-in-use-classic.png') });
    await expect
      .poll(() => classic.locator('#currentCoresSpan').textContent(), wait)
      .toBe(String(load));
    await classic.close();
  });
});
