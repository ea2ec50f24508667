// Pages built for a headless Chromium test from one of the test page folders
// here, with every service address at the fake service, and the console
// opened on them as a signed-in user.
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import type { Browser, StaticSite } from './browser';
import type { ConsoleAccount } from './consoleJourney';

// Builds index.html and console.html of `folder` into a new temporary folder.
export async function buildTestPages(folder: string, origin: string): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), `vaskor-e2e-${folder}-`));
  const root = join(import.meta.dirname, folder);
  await build({
    root,
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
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

// A new page on the console at `hash`, with the account's stored sign-in.
export async function openSignedInConsole(
  browser: Browser,
  site: StaticSite,
  account: ConsoleAccount,
  hash: string,
  viewport = { width: 1400, height: 1000 },
): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  const blank = `${site.origin}/blank`;
  await page.route(blank, (route) => route.fulfill({ contentType: 'text/html', body: '' }));
  await page.goto(blank);
  await page.evaluate(
    ({ storage, id }) => {
      localStorage.clear();
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      sessionStorage.setItem('VaskorActiveAccount', id);
    },
    { storage: account.storage, id: account.id },
  );
  await page.goto(`${site.origin}/console.html#${hash}`);
  return page;
}
