// The console kit's gallery in headless Chromium: the stylesheet's tokens in
// both themes, the narrow-window rules, hover effects, the dialog, and the
// fonts' stylesheet that nothing waits for. Screenshots of each combination go
// to test-artifacts/kit-gallery-*.png.
import react from '@vitejs/plugin-react';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page, Route } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { defaultFontsUrl } from '../../src/core/deploymentDefaults';
import { launchChromium, serveStatic, type Browser, type StaticSite } from './browser';

const artifacts = join(import.meta.dirname, '../../../test-artifacts');
const fontRequests = 'https://fonts.googleapis.com/**';

let outDir: string;
let site: StaticSite;
let browser: Browser;

beforeAll(async () => {
  outDir = await mkdtemp(join(tmpdir(), 'vaskor-kit-gallery-'));
  await build({
    root: join(import.meta.dirname, 'kit-gallery'),
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
    build: { outDir, emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 4096 },
  });
  site = await serveStatic(outDir);
  browser = await launchChromium();
  await mkdir(artifacts, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

// Opens the gallery with the font service unreachable, as on a machine
// without network.
async function openGallery(theme: 'light' | 'dark', width: number, dialog = false): Promise<Page> {
  const page = await browser.context.newPage();
  await page.route(fontRequests, (route) => route.abort('internetdisconnected'));
  await page.setViewportSize({ width, height: 900 });
  await page.goto(`${site.origin}/index.html?theme=${theme}${dialog ? '&dialog=1' : ''}`);
  await page.waitForSelector('#gallery-ready', { state: 'attached', timeout: 10_000 });
  return page;
}

function computed(page: Page, selector: string, property: string, pseudo?: string) {
  return page.$eval(
    selector,
    (element, [name, after]) =>
      getComputedStyle(element, after ?? null)
        .getPropertyValue(name)
        .trim(),
    [property, pseudo] as const,
  );
}

const rootToken = (page: Page, token: string) => computed(page, 'html', token);

describe('the console kit gallery', () => {
  it.each([
    [
      'light',
      { '--paper': '#fefdfb', '--teal': '#1f4e4a', '--amber': '#c97a2a', '--overlay': '#1a1d1f73' },
      'rgb(246, 245, 241)',
      'rgb(26, 29, 31)',
      'light',
    ],
    [
      'dark',
      { '--paper': '#1d201f', '--teal': '#72c0b6', '--amber': '#c97a2a', '--overlay': '#0009' },
      'rgb(21, 23, 22)',
      'rgb(236, 235, 230)',
      'dark',
    ],
  ] as const)(
    'draws the %s theme from its tokens',
    async (theme, tokens, background, colour, scheme) => {
      const page = await openGallery(theme, 1200);
      for (const [token, value] of Object.entries(tokens)) {
        expect(await rootToken(page, token)).toBe(value);
      }
      expect(await computed(page, 'body', 'background-color')).toBe(background);
      expect(await computed(page, 'body', 'color')).toBe(colour);
      expect(await computed(page, 'html', 'color-scheme')).toBe(scheme);
      expect(await computed(page, 'body', 'font-size')).toBe('14px');
      expect(await computed(page, 'body', 'font-family')).toMatch(/^"Work Sans", system-ui/);
      await page.screenshot({
        path: join(artifacts, `kit-gallery-${theme}-wide.png`),
        fullPage: true,
      });
      await page.close();
    },
  );

  it.each([
    [
      'wide',
      1200,
      { table: 'grid', full: 'block', short: 'none', divider: 'block', gutter: '32px' },
    ],
    [
      'narrow',
      420,
      { table: 'none', full: 'none', short: 'flex', divider: 'none', gutter: '16px' },
    ],
  ] as const)('lays a %s window out', async (name, width, expected) => {
    const page = await openGallery('light', width);
    expect(await computed(page, '.table-head', 'display')).toBe(expected.table);
    expect(await computed(page, '.status-full', 'display')).toBe(expected.full);
    expect(await computed(page, '.status-short', 'display')).toMatch(
      expected.short === 'none' ? /^none$/ : /flex/,
    );
    expect(await computed(page, '.status-divider', 'display')).toBe(expected.divider);
    expect(await computed(page, '.page-header', 'padding-left')).toBe(expected.gutter);
    const cellLabel = await computed(
      page,
      '.projects-row > [data-label="Spend"]',
      'content',
      '::before',
    );
    expect(cellLabel).toBe(name === 'narrow' ? '"Spend"' : 'none');
    const widthOf = (selector: string) =>
      page.$eval(selector, (element) => element.getBoundingClientRect().width);
    const tilesWidth = await widthOf('.dash-tiles');
    expect((await widthOf('.dash-tile-wide')) === tilesWidth).toBe(name === 'narrow');
    expect(await computed(page, '.sim-list', 'display')).toBe(name === 'narrow' ? 'none' : 'block');
    expect(await computed(page, '.sim-page .sim-back', 'display')).toBe(
      name === 'narrow' ? 'inline-flex' : 'none',
    );
    expect(await computed(page, '.sim-title', 'font-size')).toBe(
      name === 'narrow' ? '18px' : '22px',
    );
    if (name === 'narrow') {
      expect(await computed(page, '.projects-row', 'grid-template-columns')).toMatch(
        /^\S+ \S+ \S+$/,
      );
      expect(await computed(page, '.status-bar', 'padding-left')).toBe('12px');
    }
    await page.screenshot({
      path: join(artifacts, `kit-gallery-light-${name}.png`),
      fullPage: true,
    });
    await page.close();
  });

  it('draws the narrow window in the dark theme', async () => {
    const page = await openGallery('dark', 420);
    expect(await rootToken(page, '--sidebar-bg')).toBe('#142120');
    expect(await computed(page, '.table-head', 'display')).toBe('none');
    await page.screenshot({ path: join(artifacts, 'kit-gallery-dark-narrow.png'), fullPage: true });
    await page.close();
  });

  it('gives a hover background priority over the inline one, except on a disabled button', async () => {
    const page = await openGallery('light', 1200);
    const secondary = page.getByRole('button', { name: 'secondary md' });
    expect(await secondary.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(
      'rgba(0, 0, 0, 0)',
    );
    await secondary.hover();
    await expect
      .poll(() => secondary.evaluate((el) => getComputedStyle(el).backgroundColor))
      .toBe('rgb(236, 234, 228)');
    const disabled = page.getByRole('button', { name: 'disabled' }).first();
    await disabled.hover({ force: true });
    expect(await disabled.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(
      'rgb(31, 78, 74)',
    );
    expect(await disabled.evaluate((el) => getComputedStyle(el).opacity)).toBe('0.5');
    const rowMenu = page.locator('.row-menu').first();
    expect(await rowMenu.evaluate((el) => getComputedStyle(el).opacity)).toBe('0');
    await page.locator('.menu-row').first().hover();
    expect(await rowMenu.evaluate((el) => getComputedStyle(el).opacity)).toBe('1');
    const picker = page.getByRole('combobox').first();
    await picker.click();
    await picker.fill('tun');
    expect(await page.getByRole('option').allTextContents()).toEqual(['Harbour Tunnel (10077)']);
    await page.screenshot({ path: join(artifacts, 'kit-gallery-light-picker.png') });
    await page.close();
  });

  it.each(['light', 'dark'] as const)(
    'shows the %s confirmation dialog with its confirm button focused',
    async (theme) => {
      const page = await openGallery(theme, 1200, true);
      const dialog = page.getByRole('alertdialog', { name: 'Delete project' });
      expect(await dialog.evaluate((el) => el.getBoundingClientRect().width)).toBe(420);
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Delete');
      await page.screenshot({ path: join(artifacts, `kit-gallery-${theme}-dialog.png`) });
      await page.keyboard.press('Escape');
      expect(await page.getByRole('alertdialog').count()).toBe(0);
      await page.close();
    },
  );

  it('draws the page while the font service has not answered', async () => {
    const page = await browser.context.newPage();
    const pending: Route[] = [];
    await page.route(fontRequests, (route) => {
      pending.push(route);
    });
    await page.goto(`${site.origin}/index.html`, { waitUntil: 'commit' });
    await page.waitForSelector('#gallery-ready', { state: 'attached', timeout: 10_000 });
    await page.waitForFunction(() => document.querySelector('h1')?.getBoundingClientRect().height);
    expect(pending.map((route) => route.request().url())).toEqual([defaultFontsUrl]);
    expect(await computed(page, 'h1', 'font-family')).toMatch(/^Spectral, Georgia, serif$/);
    expect(
      await page.evaluate(() =>
        document.querySelector('link[data-console-fonts]')?.getAttribute('rel'),
      ),
    ).toBe('stylesheet');
    for (const route of pending) await route.abort('internetdisconnected');
    await page.close();
  });
});
