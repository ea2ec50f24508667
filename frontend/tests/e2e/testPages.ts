// Pages built for a headless Chromium test from one of the test page folders
// here, with every service address at the fake service, served with the fake
// service and a browser around them, and the console opened on them as a
// signed-in user.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { contentSecurityPolicyPlugin } from '../../contentSecurityPolicy';
import { handOverScriptPlugin } from '../../handOverScript';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { launchChromium, serveStatic, type Browser, type StaticSite } from './browser';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';

// Where the tests' screenshots go.
export const artifacts = resolve(import.meta.dirname, '../../../test-artifacts');

// Builds index.html and console.html of `folder` into a new temporary folder.
export async function buildTestPages(folder: string, origin: string): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), `vaskor-e2e-${folder}-`));
  const root = join(import.meta.dirname, folder);
  await build({
    root,
    configFile: false,
    logLevel: 'warn',
    // the program's own hand-over script and policy, with no web fonts
    plugins: [
      react(),
      handOverScriptPlugin(),
      contentSecurityPolicyPlugin(() => ({ apiOrigin: origin, fontsUrl: '' })),
    ],
    // module workers, as in the program's own build
    worker: { format: 'es' },
    define: {
      'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_CONSOLE_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_FONTS_URL': JSON.stringify(''),
    },
    build: {
      outDir: dir,
      emptyOutDir: true,
      target: 'es2022',
      rollupOptions: {
        input: { index: join(root, 'index.html'), console: join(root, 'console.html') },
      },
    },
  });
  return dir;
}

// The shell as the console sees it when it only takes the sign-in.
export function signInOnlyShell() {
  (window as unknown as Record<string, unknown>).__VASKOR__ = {
    invoke: (command: string) =>
      command === 'set_vk_creds'
        ? Promise.resolve(null)
        : Promise.reject(`Command ${command} not found`),
    listen: () => Promise.resolve(() => Promise.resolve()),
    channel: () => ({}),
  };
}

// The fake service, test pages built against it and served, Chromium, and
// alice's stored sign-in; close() ends them all.
export interface ConsoleSite {
  service: RunningFakeService;
  site: StaticSite;
  browser: Browser;
  alice: ConsoleAccount;
  close(): Promise<void>;
}

// Starts the fake service (on the service clock given with the folder, else
// the real time) and serves the test pages of `folder` built against it to
// Chromium, with the `shell` scripts run first in every page, in their order.
export async function startConsoleSite(
  pages: string | { folder: string; clock: () => number },
  ...shell: (() => void)[]
): Promise<ConsoleSite> {
  const { folder, clock } = typeof pages === 'string' ? { folder: pages, clock: undefined } : pages;
  let service: RunningFakeService | undefined;
  let outDir: string | undefined;
  let site: StaticSite | undefined;
  let browser: Browser | undefined;
  const close = async () => {
    await browser?.close();
    await site?.close();
    await service?.close();
    if (outDir) await rm(outDir, { recursive: true, force: true });
  };
  try {
    service = await startFakeService(clock === undefined ? {} : { clock });
    const alice = consoleAccount(service, 'alice');
    outDir = await buildTestPages(folder, service.origin);
    site = await serveStatic(outDir);
    browser = await launchChromium();
    for (const script of shell) await browser.context.addInitScript(script);
    await mkdir(artifacts, { recursive: true });
    return { service, site, browser, alice, close };
  } catch (error) {
    await close();
    throw error;
  }
}

// Posts `body` to the fake service's run controls at `path` (a run's stages,
// a run made for a test) and gives its answer.
export async function controlRuns(
  service: RunningFakeService,
  path: string,
  body: unknown = {},
): Promise<Record<string, unknown>> {
  const answer = await fetch(`${service.origin}/testing/runs/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`${path}: ${answer.status} ${await answer.text()}`);
  return (await answer.json()) as Record<string, unknown>;
}

// A new page on the site's origin with local storage holding only `local`
// and, if given, `active` as the account of this tab, before any page of the
// site has run in it.
export async function pageWithStorage(
  browser: Browser,
  site: StaticSite,
  local: Record<string, string>,
  active?: string,
): Promise<Page> {
  const page = await browser.context.newPage();
  const blank = `${site.origin}/blank`;
  await page.route(blank, (route) => route.fulfill({ contentType: 'text/html', body: '' }));
  await page.goto(blank);
  await page.unroute(blank);
  await page.evaluate(
    ({ entries, id }) => {
      localStorage.clear();
      sessionStorage.clear();
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      if (id !== undefined) sessionStorage.setItem('VaskorActiveAccount', id);
    },
    { entries: local, id: active },
  );
  return page;
}

// A new page on the console at `hash`, with the account's stored sign-in.
export async function openSignedInConsole(
  browser: Browser,
  site: StaticSite,
  account: ConsoleAccount,
  hash: string,
  viewport = { width: 1400, height: 1000 },
): Promise<Page> {
  const page = await pageWithStorage(browser, site, account.storage, account.id);
  await page.setViewportSize(viewport);
  await page.goto(`${site.origin}/console.html#${hash}`);
  return page;
}
