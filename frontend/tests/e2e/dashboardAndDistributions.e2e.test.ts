// The dashboard and the distributions pages in headless Chromium against the
// fake service: the dashboard's figures from the service's runs and bills,
// and a distribution created from a picked run whose share link is copied.
// Screenshots go to test-artifacts/dashboard-*.png and distributions-*.png.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import type { Browser, StaticSite } from './browser';
import { expectedStatusTexts, type ConsoleAccount } from './consoleJourney';
import {
  artifacts,
  pageWithStorage,
  signInOnlyShell,
  startConsoleSite,
  type ConsoleSite,
} from './testPages';

const wait = { timeout: 20_000 };

let journey: ConsoleSite;
let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let alice: ConsoleAccount;

interface SeededRun {
  chid: string;
  account_id: string;
  close_ms?: number | null;
  deprecated_ms?: number | null;
  snapshots: unknown[];
}

interface SeededDistribution {
  key: string;
  name: string;
  models: { chid: string }[];
}

beforeAll(async () => {
  journey = await startConsoleSite('console-page', signInOnlyShell);
  ({ service, site, browser, alice } = journey);
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: site.origin,
  });
});

afterAll(() => journey?.close());

// The console signed in as alice, on `route`.
async function openConsole(route: string): Promise<Page> {
  const page = await pageWithStorage(browser, site, alice.storage);
  await page.goto(`${site.origin}/index.html`);
  await page.waitForURL(`${site.origin}/console.html#/**`, wait);
  await page.getByRole('button', { name: 'Sync now' }).waitFor(wait);
  // the landing has settled on a simulation of the open project's tab
  await page.waitForURL(/#\/workspace\/[^/]+\/(?!live$)[^/]+$/, wait);
  await page.evaluate((hash) => (location.hash = hash), route);
  await page.waitForURL(`${site.origin}/console.html${route}`, wait);
  return page;
}

const figure = (page: Page, label: string) =>
  page.locator(`[data-figure="${label}"]`).innerText({ timeout: 5000 });

describe('organisation pages in Chromium against the fake service', () => {
  it('draws the dashboard figures and panels from the service', async () => {
    const page = await openConsole('#/dashboard');
    await page.setViewportSize({ width: 1280, height: 900 });
    const [cores, memory, rate, outstanding] = (await expectedStatusTexts(service, alice.token))
      .figures;
    await expect.poll(() => figure(page, 'Cores in use'), wait).toBe(cores.split(' ')[0]);
    expect(await figure(page, 'Memory in use')).toBe(memory.replace(' RAM', ''));
    await expect.poll(() => figure(page, 'Company spend rate'), wait).toBe(rate);
    await expect
      .poll(() => figure(page, 'Outstanding billing'), wait)
      .toBe(outstanding.replace(' outstanding', ''));
    await page
      .getByText(/% (near|over)|%$/)
      .first()
      .waitFor(wait);
    const running = page.locator('section', {
      has: page.getByRole('heading', { name: 'Running now' }),
    });
    await running.getByText('Running').first().waitFor(wait);
    const recent = page.locator('section', {
      has: page.getByRole('heading', { name: 'Recently completed' }),
    });
    await recent.locator('[data-run]').first().waitFor(wait);

    await page.screenshot({ path: join(artifacts, 'dashboard-wide.png') });
    await page.setViewportSize({ width: 600, height: 1400 });
    await page.screenshot({ path: join(artifacts, 'dashboard-narrow.png') });
    await page.close();
  });

  it('creates a distribution from a picked run and copies its share link', async () => {
    const run = (service.state.runs as unknown as SeededRun[]).find(
      (r) =>
        r.account_id === service.state.org.account_id &&
        r.close_ms &&
        !r.deprecated_ms &&
        r.snapshots.length > 0,
    );
    if (run === undefined) throw new Error('no completed run seeded');
    const seeded = (service.state as unknown as { distributions: SeededDistribution[] })
      .distributions;
    const before = seeded.length;

    const page = await openConsole('#/distributions');
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.getByText(`${before} distributions, page 1 of 2`).waitFor(wait);
    expect(await page.locator('[data-distribution]').count()).toBe(20);
    await page.screenshot({ path: join(artifacts, 'distributions-list.png') });
    await page.setViewportSize({ width: 600, height: 1000 });
    await page.screenshot({ path: join(artifacts, 'distributions-list-narrow.png') });
    await page.setViewportSize({ width: 1280, height: 900 });

    await page.getByRole('button', { name: 'New distribution' }).click();
    await page.getByPlaceholder('e.g. Mt Lofty Autumn Package').fill('  Chromium set  ');
    await page.getByRole('searchbox', { name: 'Search simulations' }).fill(run.chid);
    await page.getByRole('checkbox').first().check(wait);
    await page.getByText('1 selected').waitFor();
    await page.screenshot({ path: join(artifacts, 'distributions-new.png') });
    await page.getByRole('button', { name: 'Create distribution' }).click();

    await page.waitForURL(`${site.origin}/console.html#/distributions`, wait);
    expect(seeded).toHaveLength(before + 1);
    const created = seeded[0];
    expect(created.name).toBe('Chromium set');
    expect(created.models.map((m) => m.chid)).toEqual([run.chid]);

    const row = page.locator(`[data-distribution="${created.key}"]`);
    await row.waitFor(wait);
    const link = row.getByRole('link');
    const href = `${service.origin}/distribution/${service.state.org.account_id}/${created.key}`;
    expect(await link.getAttribute('href')).toBe(href);
    expect(await link.getAttribute('target')).toBe('_blank');
    expect((await link.getAttribute('rel'))?.split(' ').sort()).toEqual(['noopener', 'noreferrer']);
    // the share page opens in a new window that cannot reach this one
    const [popup] = await Promise.all([page.waitForEvent('popup'), link.click()]);
    expect(popup.url()).toBe(href);
    expect(await popup.evaluate(() => window.opener)).toBeNull();
    await popup.getByRole('heading', { name: 'Chromium set' }).waitFor(wait);
    expect(await popup.evaluate(() => document.referrer)).toBe('');
    await popup.close();
    // in a window where the link is shortened, "Copied!" neither covers it
    // nor takes its room
    await page.setViewportSize({ width: 1000, height: 800 });
    const boxes = () =>
      Promise.all([link, row.getByRole('button', { name: /^Cop/ })].map((e) => e.boundingBox()));
    const [linkBefore] = await boxes();
    await row.getByRole('button', { name: 'Copy' }).click();
    await row.getByRole('button', { name: 'Copied!' }).waitFor();
    const [linkAfter, copied] = await boxes();
    expect(linkAfter).toEqual(linkBefore);
    expect(copied!.x).toBeGreaterThanOrEqual(linkAfter!.x + linkAfter!.width);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(href);
    await page.screenshot({ path: join(artifacts, 'distributions-copied.png') });
    await row.getByRole('button', { name: 'Copy' }).waitFor({ timeout: 5000 });
    await page.close();
  });

  it('shows the service refusing a distribution and a list that fails', async () => {
    const runs = service.state.runs as unknown as SeededRun[];
    const run = runs.find((r) => r.close_ms && !r.deprecated_ms && r.snapshots.length > 0);
    if (run === undefined) throw new Error('no completed run seeded');
    const page = await openConsole('#/distributions/new');
    await page.getByPlaceholder('e.g. Mt Lofty Autumn Package').fill('Refused set');
    await page.getByRole('searchbox', { name: 'Search simulations' }).fill(run.chid);
    await page.getByRole('checkbox').first().check(wait);
    // the service no longer holds a stored copy of that simulation
    const copies = runs.filter((r) => r.chid === run.chid);
    const kept = copies.map((r) => r.snapshots);
    for (const copy of copies) copy.snapshots = [];
    try {
      await page.getByRole('button', { name: 'Create distribution' }).click();
      await expect.poll(() => page.getByRole('alert').innerText(), wait).toBe('No completed run');
    } finally {
      copies.forEach((copy, i) => (copy.snapshots = kept[i]));
    }
    expect(await page.getByPlaceholder('e.g. Mt Lofty Autumn Package').inputValue()).toBe(
      'Refused set',
    );
    expect(page.url()).toBe(`${site.origin}/console.html#/distributions/new`);

    await fetch(`${service.origin}/testing/faults`, {
      method: 'POST',
      body: JSON.stringify({ listing: { list: 'distributions', kind: 'error', page: 2 } }),
    });
    await page.evaluate(() => (location.hash = '#/distributions'));
    await page.getByText("Couldn't load distributions.").waitFor(wait);
    await page.close();
  });
});
