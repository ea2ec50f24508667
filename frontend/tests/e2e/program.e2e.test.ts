// The real program under Xvfb against the fake service: the service's
// browser sign-in (the "system browser" is headless Chromium), then a run
// download whose progress events reach the page, and the files on disk.
// Runs when VASKOR_E2E_PROGRAM names a program built with its service
// addresses at http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { chmod, mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { launchChromium, type Browser } from './browser';
import { signInInBrowser } from './signInBrowser';
import { startProgram, startXvfb, type Driver } from './webdriver';

const program = process.env.VASKOR_E2E_PROGRAM;
const servicePort = Number(process.env.VASKOR_E2E_SERVICE_PORT ?? 0);
const password = 'e2e-password';

interface DownloadAnswer {
  error?: string;
  answer?: unknown;
  events: Record<
    string,
    { transaction_id: string; current_bytes: number; total_bytes: number | null }
  >[];
}

describe.runIf(program)('the program under Xvfb against the fake service', () => {
  let service: RunningFakeService;
  let browser: Browser;
  let xvfb: Awaited<ReturnType<typeof startXvfb>>;
  let driver: Driver;
  let work: string;
  const log: string[] = [];

  beforeAll(async () => {
    service = await startFakeService({ port: servicePort, password });
    browser = await launchChromium();
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-program-'));
    // The program opens the sign-in page with xdg-open; this one notes the URL.
    const bin = join(work, 'bin');
    await mkdir(bin);
    await writeFile(
      join(bin, 'xdg-open'),
      `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(work, 'urls')}"\n`,
    );
    await chmod(join(bin, 'xdg-open'), 0o755);
    xvfb = await startXvfb();
    const env: NodeJS.ProcessEnv = {
      PATH: `${bin}:${process.env.PATH}`,
      HOME: join(work, 'home'),
      DISPLAY: xvfb.display,
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      // the program allows automation only when started for it
      VASKOR_AUTOMATION: '1',
      LANG: 'C.UTF-8',
    };
    await mkdir(env.HOME!);
    driver = await startProgram(program!, [], env, (line) => log.push(line));
    await driver.session.setScriptTimeout(180_000);
  });

  afterAll(async () => {
    await driver?.stop();
    await xvfb?.stop();
    await browser?.close();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  async function nextSignInUrl(): Promise<string> {
    for (let i = 0; i < 300; i++) {
      const urls = await readFile(join(work, 'urls'), 'utf8').catch(() => '');
      if (urls.trim()) return urls.trim().split('\n')[0];
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('the program did not open the sign-in page');
  }

  it('signs in through the browser and downloads a run with progress events reaching the page', async () => {
    const signIn = driver.session.executeAsync<{
      error?: string;
      answer?: Record<string, unknown>;
      stages: unknown[];
    }>(`
      const done = arguments[arguments.length - 1];
      const stages = [];
      window.__VASKOR__.listen('vk-login-progress', (e) => stages.push(e.payload))
        .then(() => window.__VASKOR__.invoke('vk_password_login'))
        .then((answer) => done({ answer, stages }), (error) => done({ error: String(error), stages }));
    `);
    const url = await nextSignInUrl();
    expect(url.startsWith(`${service.origin}/login?redirect_uri=http%3A%2F%2Flocalhost%3A`)).toBe(
      true,
    );
    const received = await signInInBrowser(browser.context, url, {
      accountId: service.state.org.account_id,
      username: 'alice',
      password,
    });
    expect(received).toContain('Sign-in received');
    const login = await signIn;
    expect(login.error).toBeUndefined();
    expect(login.answer).toMatchObject({ success: true, data: { type: 'vaskor' }, error: null });
    expect(Object.keys(login.answer!.data as object)).toEqual(['type', 'token']);
    expect(login.stages).toEqual(['finishing']);

    const run = service.state.runs.find((r) => r.largeFileBytes)!;
    const dir = join(work, 'models', run.chid);
    const transactionId = 'e2e-download-1';
    const download = await driver.session.executeAsync<DownloadAnswer>(
      `
      const [runId, dir, transactionId] = arguments;
      const done = arguments[arguments.length - 1];
      const events = [];
      window.__VASKOR__.listen('download-progress', (e) => events.push(e.payload))
        .then(() => window.__VASKOR__.invoke('download', { runId, dir, transactionId }))
        // the last events may follow the answer
        .then((answer) => setTimeout(() => done({ answer, events }), 1000),
              (error) => done({ error: String(error), events }));
    `,
      [run.run_id, dir, transactionId],
    );
    expect(download.error).toBeUndefined();
    expect(download.answer).toBeNull();
    const transfer = download.events.filter((e) => e.Download).map((e) => e.Download);
    const extraction = download.events.filter((e) => e.Extraction).map((e) => e.Extraction);
    expect(download.events.every((e) => Object.values(e)[0].transaction_id === transactionId)).toBe(
      true,
    );
    // the first read of the body reports, then every 400th (how many bytes a
    // read brings depends on the connection)
    expect(transfer.length).toBeGreaterThanOrEqual(1);
    expect(transfer[0].current_bytes).toBeGreaterThan(0);
    const snapshotId = (
      (await (
        await fetch(`${service.origin}/v5/runs/${run.run_id}/snapshots/latest/id`, {
          headers: { Authorization: `Bearer ${(login.answer!.data as { token: string }).token}` },
        })
      ).json()) as { data: string }
    ).data;
    const archive = await stat(join(dir, '.vaskor', run.run_id, snapshotId));
    expect(transfer.every((t) => t.total_bytes === archive.size)).toBe(true);
    expect(extraction.length).toBeGreaterThanOrEqual(6);
    for (const suffix of ['.fds', '.out', '_hrr.csv', '_devc.csv', '.smv']) {
      expect((await stat(join(dir, run.chid + suffix))).size).toBeGreaterThan(0);
    }
    expect((await stat(join(dir, 'slices', `${run.chid}_1_1.sf`))).size).toBe(12 * 1024 * 1024);
    const out = await readFile(join(dir, `${run.chid}.out`), 'utf8');
    expect(out).toMatch(/Simulation End Time \(s\)/);
  });
});
