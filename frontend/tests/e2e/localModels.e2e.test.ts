// A run's lifecycle timeline and the "Local models" page in headless
// Chromium against the fake service: the timeline follows a run that the
// service moves through its stages; the console page, with a page-side
// stand-in for the shell, adds a local model, opens it in Smokeview, follows
// a run download to its end and forgets a model, and keeps a failed
// download's long path inside the page's line and the run's download box.
// Screenshots go to test-artifacts/lifecycle-timeline-*.png,
// local-models-page.png, local-models-download-failed.png and
// download-box-failed.png.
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

  // Starts a download of the run through the console's download manager,
  // into `dir` as the folder dialog answers.
  function startDownload(page: Page, run: { run_id: string; chid: string }, dir: string) {
    return page.evaluate(
      async ({ account, runId, chid, dir }) => {
        const w = window as unknown as Record<string, unknown>;
        w.__nextPick = dir;
        const start = w.startManagedDownload as (
          a: string,
          r: string,
          c: string,
        ) => Promise<boolean>;
        await start(account, runId, chid);
      },
      { account: service.state.org.account_id, runId: run.run_id, chid: run.chid, dir },
    );
  }

  function untilDownloads(page: Page, count: number) {
    return page.waitForFunction(
      (n) =>
        ((window as unknown as Record<string, unknown>).__downloadCount as () => number)() === n,
      count,
      wait,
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
    await startDownload(page, run, `/downloads/${run.chid}`);
    const line = page.locator(`[data-download="${run.chid}"]`);
    await line.getByText(`Starting… → /downloads/${run.chid}`).waitFor(wait);
    await untilDownloads(page, 1);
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

  it("keeps a failed download's long path within its line and the run's download box", async () => {
    const page = await openLocal();
    const run = [...service.state.runs]
      .reverse()
      .find((r) => r.snapshots.length > 0 && r.close_ms !== undefined);
    if (!run) throw new Error('no stored run');
    // A partial file planted as a link, in a folder whose name is longer
    // than the page is wide: no room to break it but anywhere.
    const folder = `/srv/projects/${'Lecture_Theatre_Smoke_Control_Revision_C_'.repeat(5)}${run.chid}`;
    const error = `${folder}/.vaskor/${run.run_id}/snap_01M9E1G1789EJZ9KE4QNVMXG9V.part is a symbolic link, which a download does not follow`;
    await startDownload(page, run, folder);
    await untilDownloads(page, 1);
    await page.evaluate(
      (text) =>
        ((window as unknown as Record<string, unknown>).__endDownload as (e: string) => void)(text),
      error,
    );

    // The text of the element holding `text` that lies outside `box`, by the
    // rectangles of its characters as drawn.
    const outside = (box: string, text: string) =>
      page.evaluate(
        ({ box, text }) => {
          const frame = document.querySelector(box)!.getBoundingClientRect();
          const walker = document.createTreeWalker(
            document.querySelector(box)!,
            NodeFilter.SHOW_TEXT,
          );
          const out: string[] = [];
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            if (!text.includes(node.textContent!) && !node.textContent!.includes(text)) continue;
            for (let i = 0; i < node.textContent!.length; i++) {
              const range = document.createRange();
              range.setStart(node, i);
              range.setEnd(node, i + 1);
              const r = range.getBoundingClientRect();
              if (r.width === 0) continue;
              if (r.left < frame.left - 0.5 || r.right > frame.right + 0.5)
                out.push(node.textContent![i]);
            }
          }
          return out.join('');
        },
        { box, text },
      );

    const line = `[data-download="${run.chid}"]`;
    await page.locator(line).getByText(error).waitFor(wait);
    await page.screenshot({ path: join(artifacts, 'local-models-download-failed.png') });
    expect(await outside(line, error)).toBe('');

    // The run's own page, in the same console (the download list lives in
    // the page), shows the failure in its download box.
    const project = service.state.projects.find((p) => p.number === run.project_number)!;
    await page.evaluate(
      (hash) => (location.hash = hash),
      `#/workspace/${project.id}/${run.run_id}`,
    );
    const box = '[data-run-download-box]';
    await page.locator(box).getByText(`Download failed: ${error}`).waitFor(wait);
    await page.locator(box).screenshot({ path: join(artifacts, 'download-box-failed.png') });
    expect(await outside(box, error)).toBe('');
    await page.close();
  });
});
