// The console's run sync in Chromium's own IndexedDB against the fake
// service: listings spoiled on purpose part-way, then synced again.
import { rm } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { listedRuns, serviceToken, spoilRunListing } from '../support/fakeServiceClient';
import { buildPage, launchChromium, serveStatic, type Browser, type StaticSite } from './browser';

const password = 'e2e-sync';

let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let outDir: string;
let token: string;

beforeAll(async () => {
  // The service's clock stands still, so that a running run's update time is
  // the same in the sync's listing and in the one the cache is compared with.
  const at = Date.now();
  // Three pages of runs, so that a listing can fail part-way.
  service = await startFakeService({ password, clock: () => at, runCount: 250 });
  outDir = await buildPage(join(import.meta.dirname, 'console-sync-page'), service.origin);
  site = await serveStatic(outDir);
  browser = await launchChromium();
  token = await serviceToken(service, password);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await service?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

async function openPage(): Promise<Page> {
  const page = await browser.context.newPage();
  await page.goto(`${site.origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('status')?.textContent === 'ready');
  await page.evaluate((bearer) => window.consoleSync.start(bearer), token);
  return page;
}

const cacheRuns = async (page: Page) =>
  (await page.evaluate(() => window.consoleSync.runs())).sort();

describe('the console run sync in Chromium', () => {
  it('keeps the cache whole through listings cut or spoiled part-way, and ends equal to the service', async () => {
    const page = await openPage();
    await spoilRunListing(service, 'cut', 2);
    expect(await page.evaluate(() => window.consoleSync.sync(false))).toMatch(/^failed: /);
    expect(await cacheRuns(page)).toEqual([]);

    expect(await page.evaluate(() => window.consoleSync.sync(false))).toBe('done');
    const expected = await listedRuns(service, token);
    expect(expected.length).toBeGreaterThan(200);
    expect(await cacheRuns(page)).toEqual(expected);

    for (const [kind, at] of [
      ['malformed', 2],
      ['error', 1],
    ] as const) {
      await spoilRunListing(service, kind, at);
      expect(await page.evaluate(() => window.consoleSync.sync(true)), kind).toMatch(/^failed: /);
      expect(await cacheRuns(page), kind).toEqual(expected);
    }
    expect(await page.evaluate(() => window.consoleSync.sync(true))).toBe('done');
    expect(await page.evaluate(() => window.consoleSync.sync(false))).toBe('done');
    expect(await cacheRuns(page)).toEqual(await listedRuns(service, token));
    await page.close();
  });
});

declare global {
  interface Window {
    consoleSync: {
      start(token: string): void;
      sync(full: boolean): Promise<string>;
      runs(): Promise<[string, string | undefined][]>;
    };
  }
}
