// The program's system browser under test: its xdg-open is a stand-in that
// starts headless Chromium on the URL with a DevTools port, through which a
// test acts as the user on the page, so that a browser sign-in really posts
// back to the program's loopback listener; or one that only notes what the
// program hands it.
import { chmod, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { CHROMIUM_FLAGS } from './chromium.mjs';

export interface SystemBrowser {
  // A PATH for the program that finds the stand-in first.
  path: string;
  // Waits for the next browser the program opens and its page at `prefix`,
  // runs `act` on it, and answers the page's URL and the text of the
  // listener's answer once the page has posted back.
  inBrowser(
    prefix: string,
    act: (page: Page) => Promise<void>,
  ): Promise<{ url: string; answer: string }>;
  // Waits for the next browser the program opens and its page at `prefix`,
  // and leaves the page unfinished and open, as a user who walks away from
  // it does; answers the page's URL.
  leaveUnfinished(prefix: string): Promise<string>;
  // Goes back to a page left unfinished at `url`, runs `act` on it, and
  // answers the text of the listener's answer once the page has posted back
  // to `url`'s redirect address, or the browser's error when that failed
  // (nothing listens there any more).
  finishLeft(url: string, act: (page: Page) => Promise<void>): Promise<string>;
  // Ends the browsers a failed step left open.
  close(): Promise<void>;
}

export async function installSystemBrowser(
  work: string,
  identitySpkiHash: string,
  programLog: () => string,
): Promise<SystemBrowser> {
  const browsers = join(work, 'browsers');
  const bin = join(work, 'bin');
  await mkdir(browsers);
  await mkdir(bin);
  const flags = [
    ...CHROMIUM_FLAGS,
    `--ignore-certificate-errors-spki-list=${identitySpkiHash}`,
    '--remote-debugging-port=0',
  ].join(' ');
  await writeFile(
    join(bin, 'xdg-open'),
    `#!/bin/sh
dir=$(mktemp -d "${browsers}/browser-XXXXXX")
printf '%s\\n' "$$" > "$dir/pid"
exec setsid /usr/bin/chromium ${flags} --user-data-dir="$dir/profile" "$1" >/dev/null 2>&1
`,
  );
  await chmod(join(bin, 'xdg-open'), 0o755);
  const seen = new Set<string>();
  // The DevTools port of the browser of each page left unfinished.
  const leftPorts = new Map<string, number>();

  async function nextBrowser(): Promise<number> {
    for (let i = 0; i < 600; i++) {
      for (const name of await readdir(browsers)) {
        const dir = join(browsers, name);
        if (seen.has(dir)) continue;
        const active = await readFile(join(dir, 'profile', 'DevToolsActivePort'), 'utf8').catch(
          () => '',
        );
        const port = Number(active.split('\n')[0]);
        if (port > 0) {
          seen.add(dir);
          return port;
        }
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`the program did not open the browser; log: ${programLog().slice(-1500)}`);
  }

  async function pageAt(browser: Browser, prefix: string): Promise<Page> {
    for (let i = 0; i < 600; i++) {
      const page = browser
        .contexts()
        .flatMap((c) => c.pages())
        .find((p) => p.url().startsWith(prefix));
      if (page) return page;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`no page at ${prefix} in the browser`);
  }

  const connectTo = (port: number) => chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  const connect = async () => connectTo(await nextBrowser());

  return {
    path: `${bin}:${process.env.PATH}`,
    async inBrowser(prefix, act) {
      const browser = await connect();
      try {
        const page = await pageAt(browser, prefix);
        const url = page.url();
        page.setDefaultTimeout(60_000);
        const redirect = new URL(url).searchParams.get('redirect_uri') ?? '';
        await page.waitForLoadState();
        await Promise.all([page.waitForURL((u) => u.toString().startsWith(redirect)), act(page)]);
        const answer = (await page.textContent('body')) ?? '';
        const cdp = await browser.newBrowserCDPSession();
        await cdp.send('Browser.close').catch(() => undefined);
        return { url, answer };
      } finally {
        await browser.close().catch(() => undefined);
      }
    },
    async leaveUnfinished(prefix) {
      const port = await nextBrowser();
      const browser = await connectTo(port);
      try {
        const page = await pageAt(browser, prefix);
        await page.waitForLoadState();
        leftPorts.set(page.url(), port);
        return page.url();
      } finally {
        // Only the connection ends; the browser stays open.
        await browser.close().catch(() => undefined);
      }
    },
    async finishLeft(url, act) {
      const port = leftPorts.get(url);
      if (port === undefined) throw new Error(`no page was left unfinished at ${url}`);
      const browser = await connectTo(port);
      try {
        const page = await pageAt(browser, url);
        page.setDefaultTimeout(60_000);
        const redirect = new URL(url).searchParams.get('redirect_uri') ?? '';
        // The navigation to an address where nothing listens fails with the
        // browser's error (net::ERR_CONNECTION_REFUSED).
        const arrived = page
          .waitForURL((u) => u.toString().startsWith(redirect))
          .then(
            async () => (await page.textContent('body')) ?? '',
            (error: unknown) => (error instanceof Error ? error.message : String(error)),
          );
        const [answer] = await Promise.all([arrived, act(page)]);
        return answer;
      } finally {
        await browser.close().catch(() => undefined);
      }
    },
    async close() {
      for (const dir of seen) {
        const pid = Number(await readFile(join(dir, 'pid'), 'utf8').catch(() => '0'));
        if (pid > 0) {
          try {
            process.kill(-pid, 'SIGKILL');
          } catch {
            // already gone
          }
        }
      }
    },
  };
}

export interface NotingBrowser {
  // A PATH for the program that finds the stand-in first.
  path: string;
  // What the program has handed the browser so far, one entry each.
  opened(): Promise<string[]>;
  // Waits until the browser has been handed `count` entries; answers the last.
  nth(count: number, programLog: () => string): Promise<string>;
}

// A system browser that only notes each address (or file) the program hands
// it, in a file of `work`.
export async function installNotingBrowser(work: string): Promise<NotingBrowser> {
  const bin = join(work, 'noting-bin');
  const notes = join(work, 'opened');
  await mkdir(bin);
  await writeFile(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${notes}"\n`);
  await chmod(join(bin, 'xdg-open'), 0o755);
  const opened = async () =>
    (await readFile(notes, 'utf8').catch(() => '')).split('\n').filter(Boolean);
  return {
    path: `${bin}:${process.env.PATH}`,
    opened,
    async nth(count, programLog) {
      for (let i = 0; i < 150; i++) {
        const lines = await opened();
        if (lines.length >= count) return lines[count - 1]!;
        await new Promise((r) => setTimeout(r, 200));
      }
      throw new Error(`nothing more opened; log: ${programLog().slice(-1500)}`);
    },
  };
}
