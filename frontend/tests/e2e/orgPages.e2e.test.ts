// The console as a web site in headless Chromium against the fake service:
// cookie sign-in on /login back to the page asked for, sign-up through the
// reCAPTCHA stand-in, and the organisation pages drawn from seeded data.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { launchChromium, serveStatic, type Browser, type StaticSite } from './browser';

const artifacts = resolve(import.meta.dirname, '../../../test-artifacts');
const password = 'org-pages-password';

let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let outDir: string;

beforeAll(async () => {
  service = await startFakeService({ password });
  outDir = await mkdtemp(join(tmpdir(), 'vaskor-e2e-org-'));
  // served before it is built, so that the build knows the site's own origin
  site = await serveStatic(outDir);
  const root = join(import.meta.dirname, 'org-pages');
  await build({
    root,
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
    define: {
      'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(service.origin),
      'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(service.origin),
      'import.meta.env.VITE_VASKOR_CONSOLE_ORIGIN': JSON.stringify(site.origin),
      'import.meta.env.VITE_VASKOR_RECAPTCHA_ORIGIN': JSON.stringify(service.origin),
      'import.meta.env.VITE_VASKOR_FONTS_URL': JSON.stringify(''),
    },
    build: { outDir, emptyOutDir: false, target: 'es2022', chunkSizeWarningLimit: 4096 },
  });
  browser = await launchChromium();
  await mkdir(artifacts, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await service?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(artifacts, `org-pages-${name}.png`), fullPage: true });

async function signIn(page: Page, accountId: string, username: string, secret: string) {
  await page.getByLabel('Account ID').fill(accountId);
  await page.getByLabel('Username').fill(username);
  await page.getByLabel('Password').fill(secret);
  await page.getByRole('button', { name: 'Sign in' }).click();
}

describe('the console web pages against the fake service', () => {
  it('signs in on /login with a cookie and draws the organisation pages', async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.goto(`${site.origin}/index.html#/settings`);
    // no session: the gate sends the user to sign in, with the way back
    await page.getByRole('heading', { name: 'Sign in' }).waitFor();
    expect(new URL(page.url()).hash).toBe(
      `#/login?redirect_to=${encodeURIComponent(`${site.origin}/settings`)}`,
    );
    await shot(page, 'sign-in');
    const acct = service.state.org.account_id;
    await signIn(page, acct, 'alice', 'wrong');
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe('Account ID, username or password is incorrect.');
    expect(await page.getByLabel('Account ID').inputValue()).toBe(acct);
    await signIn(page, ` ${acct} `, ' alice ', password);
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    expect(new URL(page.url()).hash).toBe('#/settings');
    const cookies = await browser.context.cookies(service.origin);
    expect(cookies.map((c) => [c.name, c.httpOnly])).toContainEqual(['vaskor_session', true]);

    // settings: the user's details and the organisation's switch, turned on
    expect(await page.getByLabel('Display name').inputValue()).toBe('Alice Harrow');
    const toggle = page.getByRole('switch', {
      name: 'Job titles and profile photos from Microsoft',
    });
    await expect.poll(() => toggle.isEnabled()).toBe(true);
    await toggle.click();
    await expect.poll(() => toggle.getAttribute('aria-checked')).toBe('true');
    expect(service.state.msProfile).toEqual({ enabled: true });
    await shot(page, 'settings');

    await page.goto(`${site.origin}/index.html#/users`);
    const users = page.getByRole('table', { name: 'All users' });
    await users.waitFor();
    const own = service.state.users.filter((u) => u.account_id === acct);
    await expect.poll(() => users.getByRole('row').count()).toBe(own.length + 1);
    expect(await users.textContent()).toContain('Alice Harrow');
    await shot(page, 'users');

    await page.goto(`${site.origin}/index.html#/storage`);
    await page.getByRole('region', { name: 'Total' }).locator('[title$=" bytes"]').waitFor();
    await shot(page, 'storage');

    await page.goto(`${site.origin}/index.html#/billing`);
    const invoices = page.getByRole('table', { name: 'Invoices' });
    await invoices.waitFor();
    await expect
      .poll(() => invoices.getByRole('row').count())
      .toBe(service.state.invoices.length + 1);
    const newest = [...service.state.invoices].sort(
      (a, b) => Date.parse(b.created) - Date.parse(a.created),
    )[0];
    expect(await invoices.getByRole('row').nth(1).textContent()).toContain(newest.number);
    await expect
      .poll(() => page.getByRole('region', { name: 'Spend rate' }).textContent())
      .toContain('/hr');
    await shot(page, 'billing');

    // an invoice's PDF opens in a new window that has no way back to the console
    const popup = page.waitForEvent('popup');
    await invoices.getByRole('row').nth(1).getByRole('button', { name: 'PDF' }).click();
    const opened = await popup;
    await expect.poll(() => opened.url()).toContain(`/invoices/${newest.number}/pdf`);
    expect(await opened.evaluate(() => window.opener)).toBeNull();
    await opened.close();
    await page.close();
  });

  it('signs up through the reCAPTCHA stand-in, loading its script once', async () => {
    const page = await browser.context.newPage();
    const scripts: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/recaptcha/api.js')) scripts.push(request.url());
    });
    await page.goto(`${site.origin}/index.html#/signup`);
    await page.getByRole('heading', { name: 'Create an account' }).waitFor();
    await page.getByLabel('Company name').fill('Tidewater Fire');
    await page.getByLabel('Your username').fill('ad/min');
    await page.getByLabel('Your email').fill('admin@tidewater.example');
    await page.getByRole('button', { name: 'Create account' }).click();
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe("Usernames can't contain any of : ? / & ! =");
    await page.getByLabel('Your username').fill('admin');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.getByRole('heading', { name: 'Account created' }).waitFor();
    await page.getByText('We’ve emailed admin@tidewater.example').waitFor();
    expect(service.state.signups).toEqual([
      expect.objectContaining({ company: 'Tidewater Fire', username: 'admin' }),
    ]);
    expect(scripts).toHaveLength(1);
    expect(scripts[0]).toBe(
      `${service.origin}/recaptcha/api.js?render=${encodeURIComponent(
        '6LcV4sk0rC0ns0leS1gnUpS1teKey_00000000aa',
      )}`,
    );
    await shot(page, 'signed-up');
    await page.close();
  });
});
