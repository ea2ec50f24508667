// A run's lifecycle timeline and the "Local models" page in headless
// Chromium against the fake service: the timeline follows a run that the
// service moves through its stages; the console page, with a page-side
// stand-in for the shell, adds a local model, opens it in Smokeview, follows
// a run download to its end and forgets a model. Screenshots go to
// test-artifacts/lifecycle-timeline-*.png and local-models-page.png.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import type { Browser, StaticSite } from './browser';
import type { ConsoleAccount } from './consoleJourney';
import {
  artifacts,
  controlRuns,
  openSignedInConsole,
  startConsoleSite,
  type ConsoleSite,
} from './testPages';

const wait = { timeout: 15_000 };

let journey: ConsoleSite;
let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let alice: ConsoleAccount;

// The shell as the page sees it: a model's input file and .out progress, the
// folder dialog answering what the test put in __nextPick, and run downloads
// held until the test ends them with their progress events.
function shellStandIn() {
  const w = window as unknown as Record<string, unknown>;
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const handlers = new Map<string, Set<(event: { payload: unknown }) => void>>();
  const downloads: { transactionId: string; end: (error?: string) => void }[] = [];
  const emit = (event: string, payload: unknown) => {
    for (const handler of handlers.get(event) ?? []) handler({ payload });
  };
  w.__shellCalls = calls;
  w.__nextPick = null;
  w.__downloadCount = () => downloads.length;
  // Ends the oldest download after its progress events, and sends one more
  // extraction event, below its total, after the command has answered.
  w.__endDownload = (error?: string) => {
    const download = downloads.shift();
    if (!download) throw new Error('no download runs');
    const counts = (current: number, total: number) => ({
      transaction_id: download.transactionId,
      current_bytes: current,
      total_bytes: total,
    });
    emit('download-progress', { Download: counts(6e6, 6e6) });
    emit('download-progress', { Extraction: counts(5.7e6, 6e6) });
    download.end(error);
    setTimeout(() => emit('download-progress', { Extraction: counts(5.8e6, 6e6) }), 0);
  };
  w.__emitProgress = (current: number, total: number) => {
    const download = downloads[0];
    emit('download-progress', {
      Download: {
        transaction_id: download.transactionId,
        current_bytes: current,
        total_bytes: total,
      },
    });
  };
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    set_vk_creds: () => null,
    'plugin:dialog|open': () => w.__nextPick,
    'plugin:fs|write_text_file': () => null,
    'plugin:notification|is_permission_granted': () => false,
    'plugin:notification|request_permission': () => 'denied',
    get_file: ({ path }) => {
      const chid = /([^/]+)\.fds$/.exec(String(path))?.[1];
      if (!chid) throw `could not read ${String(path)}`;
      return `&HEAD CHID='${chid}', TITLE='e2e' /\n&TAIL /\n`;
    },
    get_local_progress: () => ({
      start_time: 0,
      end_time: 200,
      time_steps: {
        values: [
          { x: 1, y: '2026-01-01T10:00:00' },
          { x: 50, y: '2026-01-01T10:05:00' },
        ],
      },
    }),
    local_smokeview: () => null,
  };
  w.__VASKOR__ = {
    invoke(command: string, args: Record<string, unknown> = {}) {
      calls.push({ command, args });
      if (command === 'download') {
        return new Promise<void>((done, fail) =>
          downloads.push({
            transactionId: String(args.transactionId),
            end: (error) => (error === undefined ? done() : fail(error)),
          }),
        );
      }
      const answer = answers[command];
      if (!answer) return Promise.reject(`Command ${command} not found`);
      try {
        return Promise.resolve(answer(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen(event: string, handler: (event: { payload: unknown }) => void) {
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set);
      set.add(handler);
      return Promise.resolve(() => {
        set.delete(handler);
        return Promise.resolve();
      });
    },
    channel: () => ({}),
  };
}

beforeAll(async () => {
  journey = await startConsoleSite('local-page', shellStandIn);
  ({ service, site, browser, alice } = journey);
});

afterAll(() => journey?.close());

const control = (path: string, body?: unknown) => controlRuns(service, path, body);

function states(page: Page, selector: string) {
  return page.$$eval(`${selector} [data-stage]`, (nodes) =>
    nodes.map((n) => `${n.getAttribute('data-stage')}:${n.getAttribute('data-state')}`),
  );
}

async function untilState(page: Page, stage: string, state: string) {
  await page.waitForSelector(`#rows [data-stage="${stage}"][data-state="${state}"]`, wait);
}

describe('the lifecycle timeline', () => {
  it('follows a run through its stages', async () => {
    const runId = String((await control('lifecycle')).run_id);
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 620, height: 1200 });
    const query = new URLSearchParams({ origin: service.origin, token: alice.token, run: runId });
    await page.goto(`${site.origin}/index.html?${query}`);
    await untilState(page, 'created', 'active');
    expect(await states(page, '#strip')).toEqual([
      'inputs:pending',
      'queued:pending',
      'running:pending',
      'analysed:pending',
      'archived:pending',
    ]);

    await control(`${runId}/advance`, { to: 'queued' });
    await untilState(page, 'queued', 'active');
    expect((await states(page, '#rows')).slice(0, 6)).toEqual([
      'created:done',
      'inputs:done',
      'validated:done',
      'uploaded:done',
      'queued:active',
      'running:pending',
    ]);

    await control(`${runId}/advance`, { to: 'started' });
    await untilState(page, 'running', 'active');
    const running = page.locator('#rows [data-stage="running"]');
    await running.getByText('s simulated)').waitFor(wait);
    expect(await running.textContent()).toMatch(/\d+% \(\d+\.\ds of \d+\.\ds simulated\)/);
    expect(await running.textContent()).toContain('Hide details (1)');
    expect(await states(page, '#strip')).toEqual([
      'inputs:done',
      'queued:done',
      'running:active',
      'analysed:pending',
      'archived:pending',
    ]);
    await page.screenshot({ path: join(artifacts, 'lifecycle-timeline-running.png') });

    await control(`${runId}/advance`, { to: 'archive' });
    await untilState(page, 'archived', 'active');
    const rows = await states(page, '#rows');
    expect(rows.slice(0, 10).every((row) => row.endsWith(':done'))).toBe(true);
    expect(rows.slice(11).every((row) => row.endsWith(':pending'))).toBe(true);
    expect(await running.textContent()).not.toContain('simulated');
    await page.screenshot({ path: join(artifacts, 'lifecycle-timeline-archived.png') });
    await page.close();
  });
});

describe('the Local models page', () => {
  async function openLocal(): Promise<Page> {
    const page = await openSignedInConsole(browser, site, alice, '/local', {
      width: 1280,
      height: 800,
    });
    await page.getByRole('heading', { name: 'Local models' }).waitFor(wait);
    return page;
  }

  function shellCalls(page: Page, command: string) {
    return page.evaluate(
      (name) =>
        (
          (window as unknown as Record<string, unknown>).__shellCalls as {
            command: string;
            args: Record<string, unknown>;
          }[]
        ).filter((c) => c.command === name),
      command,
    );
  }

  it('adds a model, opens it, follows a download to its end and forgets a model', async () => {
    const page = await openLocal();
    await page
      .getByText('No local models yet. Add one by choosing its FDS input file.')
      .waitFor(wait);
    expect(await page.getByRole('link', { name: 'Local models' }).count()).toBeGreaterThan(0);

    await page.evaluate(() => {
      (window as unknown as Record<string, unknown>).__nextPick = '/models/ward_b/ward_b.fds';
    });
    await page.getByRole('button', { name: 'Add local model' }).click();
    const ward = page.locator('tr[data-chid="ward_b"]');
    await ward.waitFor(wait);
    await ward.getByText('25%').waitFor(wait);
    expect(await ward.textContent()).toContain('/models/ward_b');

    await ward.getByRole('button', { name: 'Smokeview' }).click();
    await page.waitForFunction(
      () =>
        ((window as unknown as Record<string, unknown>).__shellCalls as { command: string }[]).some(
          (c) => c.command === 'local_smokeview',
        ),
      undefined,
      wait,
    );
    expect((await shellCalls(page, 'local_smokeview'))[0].args).toEqual({
      path: 'ward_b.smv',
      dir: '/models/ward_b',
    });

    const run = service.state.runs.find((r) => r.snapshots.length > 0);
    if (!run) throw new Error('no stored run');
    await page.evaluate(
      async ({ account, runId, chid }) => {
        const w = window as unknown as Record<string, unknown>;
        w.__nextPick = `/downloads/${chid}`;
        const start = w.startManagedDownload as (
          a: string,
          r: string,
          c: string,
        ) => Promise<boolean>;
        await start(account, runId, chid);
      },
      { account: service.state.org.account_id, runId: run.run_id, chid: run.chid },
    );
    const line = page.locator(`[data-download="${run.chid}"]`);
    await line.getByText(`Starting… → /downloads/${run.chid}`).waitFor(wait);
    await page.waitForFunction(
      () =>
        ((window as unknown as Record<string, unknown>).__downloadCount as () => number)() === 1,
      undefined,
      wait,
    );
    await page.evaluate(() =>
      (
        (window as unknown as Record<string, unknown>).__emitProgress as (
          c: number,
          t: number,
        ) => void
      )(3e6, 6e6),
    );
    await line.getByText('Downloading 50% (3/6 MB)').waitFor(wait);
    await page.evaluate(() =>
      ((window as unknown as Record<string, unknown>).__endDownload as () => void)(),
    );
    await line.getByText(`Downloaded to /downloads/${run.chid}`).waitFor(wait);
    const downloaded = page.locator(`tr[data-chid="${run.chid}"]`);
    await downloaded.waitFor(wait);
    expect(await downloaded.textContent()).toContain(`/downloads/${run.chid}`);
    expect((await shellCalls(page, 'download'))[0].args).toMatchObject({
      runId: run.run_id,
      dir: `/downloads/${run.chid}`,
    });
    await page.screenshot({ path: join(artifacts, 'local-models-page.png'), fullPage: true });

    await ward.getByRole('button', { name: 'Forget' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Forget model' }).click();
    await ward.waitFor({ state: 'detached', ...wait });
    expect(await page.locator('tr[data-chid]').count()).toBe(1);
    await page.close();
  });
});
