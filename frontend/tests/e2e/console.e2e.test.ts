// The console page and the interface switch in headless Chromium against
// the fake service: the built start-up code of both pages, with a page-side
// stand-in for the shell.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import type { Browser, StaticSite } from './browser';
import {
  downloadRunningQuestion,
  expectedStatusTexts,
  type ConsoleAccount,
} from './consoleJourney';
import { artifacts, pageWithStorage, startConsoleSite, type ConsoleSite } from './testPages';

let journey: ConsoleSite;
let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let alice: ConsoleAccount;

// The shell as the page sees it: commands recorded, a run download held
// until the test lets it end, no updates.
function shellStandIn() {
  const calls: { command: string; args: unknown }[] = [];
  const downloads: (() => void)[] = [];
  const w = window as unknown as Record<string, unknown>;
  w.__shellCalls = calls;
  w.__endDownloads = () => downloads.splice(0).forEach((end) => end());
  w.__VASKOR__ = {
    invoke(command: string, args: unknown) {
      calls.push({ command, args });
      if (command === 'set_vk_creds') return Promise.resolve(null);
      if (command === 'download') return new Promise<void>((done) => downloads.push(done));
      return Promise.reject(`Command ${command} not found`);
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
    channel: () => ({}),
  };
}

beforeAll(async () => {
  journey = await startConsoleSite('console-page', shellStandIn);
  ({ service, site, browser, alice } = journey);
});

afterAll(() => journey?.close());

// A fresh tab on the classic page with local storage as given. The classic
// interface is loaded by the page's entry after the page itself has loaded, so
// what it shows is waited for as long as locators wait (not expect.poll's one
// second), which a loaded machine can take to draw it.
async function startWith(local: Record<string, string>, visited: string[] = []): Promise<Page> {
  const page = await pageWithStorage(browser, site, local);
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) visited.push(new URL(frame.url()).pathname);
  });
  await page.goto(`${site.origin}/index.html`);
  return page;
}

function keys(page: Page) {
  return page.evaluate(() => ({
    preferred: localStorage.getItem('VaskorPreferredView'),
    active: sessionStorage.getItem('VaskorActiveAccount'),
  }));
}

async function statusBar(page: Page): Promise<string> {
  return page.locator('footer.status-bar').innerText();
}

async function openConsole(): Promise<Page> {
  const page = await startWith(alice.storage);
  await page.waitForURL(`${site.origin}/console.html#/workspace*`);
  await page.getByRole('button', { name: 'Sync now' }).waitFor();
  return page;
}

async function accountMenuEntry(page: Page, name: string) {
  await page.getByRole('button', { name: /Alice Harrow/ }).click();
  await page.getByRole('menuitem', { name }).click();
}

describe('the console page in Chromium against the fake service', () => {
  it('opens from a stored preferred view with the frame and the service figures', async () => {
    const page = await openConsole();
    expect(await keys(page)).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });
    // the token reached the shell
    expect(
      await page.evaluate(() => (window as unknown as { __shellCalls: unknown[] }).__shellCalls),
    ).toContainEqual({
      command: 'set_vk_creds',
      args: { token: alice.token },
    });
    const expected = await expectedStatusTexts(service, alice.token);
    const missing = async () => {
      const bar = await statusBar(page);
      return expected.figures.filter((text) => !bar.includes(text));
    };
    await expect.poll(missing, { timeout: 20_000 }).toEqual([]);
    const bar = await statusBar(page);
    // the run sync that filled the cache has just succeeded, however old the
    // newest run update is
    expect(bar).toMatch(/Last sync: (just now|1 min ago)/);
    // the sidebar with the user and the organisation, and the open project tab
    const sidebar = page.getByRole('complementary', { name: 'Sidebar' });
    await expect.poll(() => sidebar.textContent()).toContain('Harrow & Brandt Fire Engineering');
    await page
      .getByRole('tablist', { name: 'Open projects and workspaces' })
      .getByRole('tab')
      .first()
      .waitFor();
    // the first project's tab, opened from the service's tabs
    expect(page.url()).toContain(
      `${site.origin}/console.html#/workspace/${service.state.projects[0].id}/`,
    );

    for (const [width, scheme] of [
      [1280, 'light'],
      [1280, 'dark'],
      [600, 'light'],
      [600, 'dark'],
    ] as const) {
      await page.setViewportSize({ width, height: 760 });
      await page.emulateMedia({ colorScheme: scheme });
      await expect
        .poll(() => page.evaluate(() => document.documentElement.dataset.theme))
        .toBe(scheme);
      await page.screenshot({
        path: join(artifacts, `console-chromium-${width > 760 ? 'wide' : 'narrow'}-${scheme}.png`),
      });
    }
    await page.close();
  });

  it('opens the same account again after a reload', async () => {
    const page = await openConsole();
    await page.reload();
    await page.getByRole('button', { name: 'Sync now' }).waitFor();
    expect(page.url()).toContain('/console.html');
    expect(await keys(page)).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });
    await expect
      .poll(() => page.getByRole('complementary', { name: 'Sidebar' }).textContent())
      .toContain('Alice Harrow');
    await page.close();
  });

  it('switches back to the classic page on the same account', async () => {
    const page = await openConsole();
    let asked = false;
    page.on('dialog', (dialog) => {
      asked = true;
      void dialog.dismiss();
    });
    await accountMenuEntry(page, '⇄ Switch to classic view');
    await page.waitForURL(`${site.origin}/index.html`);
    await page.getByRole('button', { name: 'Switch to new console view' }).waitFor();
    expect(asked).toBe(false);
    // the classic page took the account; the console is no longer preferred
    expect(await keys(page)).toEqual({ preferred: null, active: null });
    await page.close();
  });

  it('asks before switching back while a download runs, and stays when cancelled', async () => {
    const page = await openConsole();
    await page.evaluate(() =>
      (window as unknown as { startTestDownload: () => void }).startTestDownload(),
    );
    const questions: string[] = [];
    let answer = false;
    page.on('dialog', (dialog) => {
      questions.push(dialog.message());
      void (answer ? dialog.accept() : dialog.dismiss());
    });
    await accountMenuEntry(page, '⇄ Switch to classic view');
    expect(questions).toEqual([downloadRunningQuestion]);
    expect(page.url()).toContain('/console.html');
    expect(await keys(page)).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });

    answer = true;
    await accountMenuEntry(page, '⇄ Switch to classic view');
    await page.waitForURL(`${site.origin}/index.html`);
    expect(questions).toEqual([downloadRunningQuestion, downloadRunningQuestion]);
    await page.getByRole('button', { name: 'Switch to new console view' }).waitFor();
    await page.close();
  });

  it('switches back without asking once the download has ended', async () => {
    const page = await openConsole();
    await page.evaluate(() =>
      (window as unknown as { startTestDownload: () => void }).startTestDownload(),
    );
    await page.evaluate(() =>
      (window as unknown as { __endDownloads: () => void }).__endDownloads(),
    );
    let asked = false;
    page.on('dialog', (dialog) => {
      asked = true;
      void dialog.dismiss();
    });
    await expect
      .poll(async () => {
        await accountMenuEntry(page, '⇄ Switch to classic view');
        return page.url();
      })
      .toBe(`${site.origin}/index.html`);
    expect(asked).toBe(false);
    await page.close();
  });

  it('logs out to the classic page with both keys removed', async () => {
    const page = await openConsole();
    await accountMenuEntry(page, '↪ Log out');
    await page.waitForURL(`${site.origin}/index.html`);
    await page.getByText('Select an account:').waitFor();
    expect(await keys(page)).toEqual({ preferred: null, active: null });
    // a restart shows the classic page
    await page.reload();
    await page.getByText('Select an account:').waitFor();
    expect(page.url()).toBe(`${site.origin}/index.html`);
    await page.close();
  });

  it('returns to the classic page and clears both keys when the preferred view names a removed credential', async () => {
    const seen: string[] = [];
    const page = await startWith(
      {
        VaskorCredentials: '{}',
        VaskorPreferredView: JSON.stringify({ view: 'console', accountId: alice.id }),
      },
      seen,
    );
    await page.getByText('Select an account:').waitFor();
    expect(page.url()).toBe(`${site.origin}/index.html`);
    expect(seen).toEqual(['/index.html', '/console.html', '/index.html']);
    expect(await keys(page)).toEqual({ preferred: null, active: null });
    await page.close();
  });
});
