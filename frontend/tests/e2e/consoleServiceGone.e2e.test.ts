// The console in headless Chromium, following a running run, while the fake
// service goes away and then comes back as a fresh start that no longer
// takes the sign-in: a start while it is away shows what was saved (the runs,
// the open tabs), the sync that fails does not pass for a success, and
// the sign-in the service forgot leads to the sign-in page (never the
// service's answer shown as the run's log) and back to the run once the user
// has signed in again. Screenshots go to test-artifacts/.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { artifacts, openSignedInConsole, signInOnlyShell, startConsoleSite } from './testPages';
import type { ConsoleSite } from './testPages';

let journey: ConsoleSite;
let restarted: RunningFakeService | undefined;

beforeAll(async () => {
  journey = await startConsoleSite('console-page', signInOnlyShell);
});

afterAll(async () => {
  await restarted?.close();
  await journey?.close();
});

const statusBar = (page: Page) => page.locator('footer.status-bar');
const openTabs = (page: Page) =>
  page.getByRole('tablist', { name: 'Open projects and workspaces' });
const tabTitles = (page: Page) =>
  openTabs(page)
    .getByRole('tab')
    .evaluateAll((tabs) => tabs.map((tab) => tab.getAttribute('title')));

// Clicks "Sync now" and waits until that sync has ended.
async function syncNow(page: Page) {
  const button = page.getByRole('button', { name: 'Sync now' });
  await button.click();
  await page.waitForFunction(
    () =>
      !document.querySelector<HTMLButtonElement>('footer.status-bar button[aria-label="Sync now"]')
        ?.disabled,
  );
}

// The console opened on a run of alice's organisation in `phase`.
async function openRun(phase: 'running' | 'stored') {
  const { browser, site, service, alice } = journey;
  const run = service.state.runs.find(
    (r) => r.phase === phase && r.account_id === service.state.org.account_id,
  )!;
  const project = service.state.projects.find((p) => p.number === run.project_number)!;
  const runPath = `/workspace/${project.id}/${run.run_id}`;
  const page = await openSignedInConsole(browser, site, alice, runPath);
  return { run, runPath, page };
}

describe('the console when the service goes away', () => {
  it('started while the service cannot be reached shows what it saved, says so and starts again by itself', async () => {
    const { service } = journey;
    const { run, runPath, page } = await openRun('running');
    const notice = page.getByText('Cannot reach Vaskor — showing what was saved; retrying');
    await expect
      .poll(() => statusBar(page).textContent(), { timeout: 30_000 })
      .toContain('Last sync: just now');
    // The simulations the tab lists, as they were shown.
    const listed = () => page.locator('[data-simulation-count]').textContent();
    const listedBefore = await listed();
    const menuBefore = await page.locator('nav').first().textContent();
    // A workspace open in a tab beside the run's project.
    const workspace = service.state.workspaces[0];
    await page.evaluate((hash) => (location.hash = hash), `#/workspaces/${workspace.id}`);
    await openTabs(page).getByRole('tab', { name: workspace.name }).waitFor({ timeout: 20_000 });
    await page.evaluate((hash) => (location.hash = hash), `#${runPath}`);
    await page.locator('h1.sim-title').getByText(run.chid).waitFor({ timeout: 20_000 });
    const tabsBefore = await tabTitles(page);
    expect(tabsBefore).toContain(`Workspace: ${workspace.name}`);

    // A new start of the page while the service is away.
    await service.outage.goAway();
    try {
      await page.reload();
      await notice.waitFor({ timeout: 20_000 });
      await page.locator('h1.sim-title').getByText(run.chid).waitFor({ timeout: 20_000 });
      expect(await listed()).toBe(listedBefore);
      expect(await page.locator('nav').first().textContent()).toBe(menuBefore);
      // The open tabs, as they were kept.
      await expect.poll(() => tabTitles(page), { timeout: 20_000 }).toEqual(tabsBefore);
      expect(await page.getByRole('heading', { name: 'Sign in' }).count()).toBe(0);
      await syncNow(page);
      expect(await statusBar(page).getByRole('status').textContent()).toBe('Sync failed');
      await page.screenshot({ path: join(artifacts, 'console-started-unreachable.png') });
    } finally {
      await service.outage.comeBack();
    }
    // Back: the notice goes, and a sync of the console's own ends well.
    await notice.waitFor({ state: 'detached', timeout: 20_000 });
    await expect
      .poll(() => statusBar(page).textContent(), { timeout: 30_000 })
      .toContain('Last sync: just now');
    await statusBar(page).getByRole('status').waitFor({ state: 'detached', timeout: 20_000 });
    expect(new URL(page.url()).hash).toBe(`#${runPath}`);
    await page.close();
  });

  it('shows a finished run opened while the service cannot be reached at the stages its saved record tells', async () => {
    const { service } = journey;
    const { run, page } = await openRun('stored');
    const stageLine = page.locator('[data-stage-line]');
    await expect
      .poll(() => stageLine.textContent(), { timeout: 30_000 })
      .toMatch(/^Stage Hold, started /);

    await service.outage.goAway();
    try {
      await page.reload();
      await page
        .getByText('Cannot reach Vaskor — showing what was saved; retrying')
        .waitFor({ timeout: 20_000 });
      await page.locator('h1.sim-title').getByText(run.chid).waitFor({ timeout: 20_000 });
      // Its record does not tell when the results were stored.
      await expect.poll(() => stageLine.textContent(), { timeout: 20_000 }).toBe('Stage Hold');
      // The timeline's rows: every stage up to the stored results is done.
      const states = await page
        .locator('.sim-timeline-grid [data-stage]')
        .evaluateAll((rows) =>
          rows.map((row) => `${row.getAttribute('data-stage')}:${row.getAttribute('data-state')}`),
        );
      expect(states.slice(0, 9)).toEqual([
        'created:done',
        'inputs:done',
        'validated:done',
        'uploaded:done',
        'queued:done',
        'running:done',
        'complete:done',
        'analysed:done',
        'stored:active',
      ]);
      expect(await page.getByText('Run Id.').count()).toBe(1);
      await page.screenshot({ path: join(artifacts, 'console-finished-run-unreachable.png') });
    } finally {
      await service.outage.comeBack();
    }
    await page.close();
  });

  it('keeps the last good sync, then leads a forgotten sign-in to the sign-in page and back', async () => {
    const { service } = journey;
    const { run, runPath, page } = await openRun('running');
    // The timeline's row (the stage strip above it holds one of that stage too).
    const runStage = page.locator('[data-stage="running"][data-state="active"]').last();
    await runStage.getByText('%', { exact: false }).first().waitFor({ timeout: 30_000 });
    expect(await page.locator('h1.sim-title').textContent()).toBe(run.chid);
    await expect.poll(() => statusBar(page).textContent()).toContain('Last sync: just now');
    // Whatever the page shows from now on is watched for the raw answer of
    // the service, also in the page that the sign-in loads.
    const watchForRawAnswers = () => {
      const w = window as unknown as { rawAnswerSeen: string | null };
      w.rawAnswerSeen = null;
      new MutationObserver(() => {
        const text = document.body?.innerText ?? '';
        if (/"(code|errors)"\s*:/.test(text)) w.rawAnswerSeen ??= text;
      }).observe(document, { childList: true, subtree: true, characterData: true });
    };
    await page.evaluate(watchForRawAnswers);
    await page.addInitScript(watchForRawAnswers);
    const rawAnswerSeen = () =>
      page.evaluate(() => (window as { rawAnswerSeen?: string | null }).rawAnswerSeen);

    // Away: the sync fails, and five minutes on the bar says when the last
    // good one was, not that one has just been made. A sync under way when the
    // service went can still end well seconds later: twenty seconds more keep
    // that one five minutes back too.
    await service.outage.goAway();
    await page.clock.setFixedTime(Date.now() + 5 * 60_000 + 20_000);
    await syncNow(page);
    await expect.poll(() => statusBar(page).textContent()).toContain('Last sync: 5 min ago');
    await page.screenshot({ path: join(artifacts, 'console-service-away.png') });

    // Back as a fresh start: every token it gave is forgotten. The run page's
    // next poll is answered 401, and the console asks for a sign-in.
    restarted = await startFakeService({ port: service.port });
    await page.getByRole('heading', { name: 'Sign in' }).waitFor({ timeout: 40_000 });
    const back = encodeURIComponent(`${service.origin}${runPath}`);
    expect(new URL(page.url()).hash).toBe(`#/login?redirect_to=${back}`);
    await page.screenshot({ path: join(artifacts, 'console-sign-in-forgotten.png') });

    await page.getByLabel('Account ID').fill(restarted.state.org.account_id);
    await page.getByLabel('Username').fill('alice');
    await page.getByLabel('Password').fill('vaskor-demo');
    expect(await rawAnswerSeen()).toBe(null);
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    // From the program's own pages the way back on the web site leads to the
    // simulations, where the user opens the run again.
    await page.waitForFunction(
      () =>
        document.querySelector('footer.status-bar')?.textContent?.includes('Last sync: just now') &&
        location.hash.startsWith('#/workspace/'),
      undefined,
      { timeout: 30_000 },
    );
    await page.evaluate((path) => (location.hash = path), runPath);
    await runStage.getByText('%', { exact: false }).first().waitFor({ timeout: 30_000 });
    expect(await page.locator('h1.sim-title').textContent()).toBe(run.chid);
    expect(await rawAnswerSeen()).toBe(null);
    await page.close();
  });
});
