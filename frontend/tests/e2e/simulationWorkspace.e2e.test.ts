// The simulation workspace and a workspace's view in headless Chromium
// against the fake service, on the console page with a page-side stand-in
// for the shell: a project opened, a run followed through its stages to its
// end, a CSV file previewed, each action on a run taken once, and a
// workspace edited. Screenshots go to test-artifacts/simulation-*.png and
// workspace-*.png.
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

// The shell as the page sees it: credentials taken, no local models.
function shellStandIn() {
  const w = window as unknown as Record<string, unknown>;
  w.__VASKOR__ = {
    invoke(command: string) {
      if (command === 'set_vk_creds' || command === 'plugin:fs|write_text_file')
        return Promise.resolve(null);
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

const control = (path: string, body?: unknown) => controlRuns(service, path, body);

function openConsole(hash: string): Promise<Page> {
  return openSignedInConsole(browser, site, alice, hash);
}

// A sync makes the page read the cached runs again, and the shown run's
// events at once.
async function syncNow(page: Page) {
  await page.getByRole('button', { name: 'Sync now' }).click();
}

function stripStates(page: Page) {
  return page.$$eval('[data-stage-strip] [data-stage]', (nodes) =>
    nodes.map((n) => `${n.getAttribute('data-stage')}:${n.getAttribute('data-state')}`),
  );
}

const runOf = (runId: string) => {
  const run = service.state.runs.find((r) => r.run_id === runId);
  if (!run) throw new Error(`no run ${runId}`);
  return run;
};

function projectIdOf(number: string): string {
  const project = service.state.projects.find((p) => p.number === number);
  if (!project) throw new Error(`no project ${number}`);
  return project.id;
}

const row = (page: Page, chid: string) =>
  page.locator('[role="listitem"]').filter({ has: page.getByText(chid, { exact: true }) });

// Opens the run's project and chooses the run's row, whose newest run it is.
async function openRun(runId: string): Promise<Page> {
  const run = runOf(runId);
  const projectId = projectIdOf(run.project_number);
  const page = await openConsole(`/workspace/${projectId}/live`);
  await page.waitForURL(new RegExp(`/workspace/${projectId}/(?!live)`), wait);
  await page.getByRole('button', { name: 'Sync now' }).waitFor(wait);
  await syncNow(page);
  await row(page, run.chid).click();
  await page.waitForURL(`**/workspace/${projectId}/${runId}`, wait);
  await page.locator('.sim-title', { hasText: run.chid }).waitFor(wait);
  return page;
}

// A stored run of the signed-in account with a snapshot.
function storedRun() {
  const stored = service.state.runs.find(
    (r) =>
      r.account_id === service.state.org.account_id &&
      r.phase === 'stored' &&
      r.snapshots.length > 0,
  );
  if (!stored) throw new Error('no stored run');
  return stored;
}

describe('the simulation workspace', () => {
  it('follows a run through its stages to its end', async () => {
    const runId = String((await control('lifecycle', { chid: 'atrium_smoke_fill' })).run_id);
    const page = await openRun(runId);
    await page.locator('[data-stage-line]', { hasText: 'Stage Create' }).waitFor(wait);
    expect(await page.getByRole('button', { name: 'Take snapshot' }).count()).toBe(1);

    await control(`${runId}/advance`, { to: 'started' });
    await syncNow(page);
    await page.locator('[data-stage-line]', { hasText: 'Stage Run' }).waitFor(wait);
    expect(await stripStates(page)).toEqual([
      'inputs:done',
      'queued:done',
      'running:active',
      'analysed:pending',
      'archived:pending',
    ]);
    await page.screenshot({ path: join(artifacts, 'simulation-running.png') });

    await control(`${runId}/advance`, { to: 'archive' });
    await syncNow(page);
    await page.locator('[data-stage-line]', { hasText: 'Stage Archived' }).waitFor(wait);
    // A closed run has no run actions.
    await page
      .getByRole('button', { name: 'Take snapshot' })
      .waitFor({ state: 'detached', ...wait });
    expect(
      (await stripStates(page)).every((s) => s.endsWith(':done') || s === 'archived:active'),
    ).toBe(true);
    await page.screenshot({ path: join(artifacts, 'simulation-complete.png') });

    await page.getByRole('button', { name: 'Charts' }).click();
    await page.getByRole('img', { name: 'CPU' }).waitFor(wait);
    await page.screenshot({ path: join(artifacts, 'simulation-charts.png') });
    await page.close();
  });

  it('previews a CSV file of a stored run', async () => {
    const stored = storedRun();
    const page = await openRun(stored.run_id);
    await page.getByRole('button', { name: 'Files' }).click();
    const csv = `${stored.chid}_hrr.csv`;
    await page.locator('.sim-files-tree').getByRole('button', { name: csv }).click();
    const content = page.locator('.sim-files-content');
    await content.getByText(`${stored.chid}/${csv}`).waitFor(wait);
    await content.locator('table thead th').first().waitFor(wait);
    expect(await content.locator('tbody tr').count()).toBeGreaterThan(1);
    // FDS's units line and names line are both the header, names first.
    const head = await content.locator('thead tr').allInnerTexts();
    expect(head.map((line) => line.split('\t')[1])).toEqual(['HRR', 'kW']);
    expect(await content.locator('tbody tr').first().locator('td').first().innerText()).toMatch(
      /^0\.0+e\+0$/,
    );
    await page.screenshot({ path: join(artifacts, 'simulation-csv-preview.png') });
    await page.close();
  });

  it('opens a 2 MB CSV of 1,000 by 1,000 cells with the part it shows named', async () => {
    const stored = storedRun();
    const wide = Array.from({ length: 1000 }, (_, r) => `${r},${'7,'.repeat(998)}9`).join('\n');
    // A loaded machine may take a while; nothing here is timed.
    const slow = { timeout: 60_000 };
    stored.extraFiles = [{ path: 'wide_snapshot.csv', data: wide }];
    try {
      const page = await openRun(stored.run_id);
      await page.getByRole('button', { name: 'Files' }).click();
      const started = Date.now();
      await page
        .locator('.sim-files-tree')
        .getByRole('button', { name: 'wide_snapshot.csv' })
        .click();
      const content = page.locator('.sim-files-content');
      await content.getByText('Showing the first 100 columns of 1000.').waitFor(slow);
      const rowNote = content.getByText(/^Showing the first \d+ rows of 999\.$/);
      await rowNote.waitFor(slow);
      const rows = Number(/first (\d+)/.exec(await rowNote.innerText())?.[1]);
      expect(rows).toBeGreaterThanOrEqual(100);
      // The rows past the first hundred follow in a render that gives way.
      await expect.poll(() => content.locator('tbody tr').count(), slow).toBe(rows);
      // The page still answers at once: a script evaluation returns.
      expect(await page.evaluate(() => document.title)).not.toBe('');
      console.log(`the wide CSV preview showed ${rows} rows in ${Date.now() - started} ms`);
      await page.screenshot({ path: join(artifacts, 'simulation-csv-wide.png') });
      await page.close();
    } finally {
      delete stored.extraFiles;
    }
  });

  it('takes each action on a run once', async () => {
    const runId = String((await control('lifecycle', { chid: 'carpark_level2' })).run_id);
    await control(`${runId}/advance`, { to: 'started' });
    const run = runOf(runId);
    const page = await openRun(runId);

    await page.getByRole('button', { name: 'Take snapshot' }).click();
    await page.getByText('Snapshot requested.').waitFor(wait);

    // Description, from the row menu.
    await row(page, run.chid)
      .getByRole('button', { name: `Actions for ${run.chid}` })
      .click();
    await page.getByRole('menuitem', { name: /description/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Simulation description' });
    await dialog.getByRole('textbox').fill('  Car park, fans on  ');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.waitFor({ state: 'detached', ...wait });
    expect(runOf(runId).title).toBe('Car park, fans on');
    await row(page, run.chid).getByText('Car park, fans on').waitFor(wait);

    // Move to another project; the page follows the run there.
    const other = service.state.projects.find((p) => p.number !== run.project_number);
    if (!other) throw new Error('no other project');
    await page.getByPlaceholder('Move simulation to…').click();
    await page.getByPlaceholder('Move simulation to…').fill(other.number);
    await page.getByRole('option').first().click();
    await page.getByRole('button', { name: 'Move simulation' }).click();
    await page.waitForURL(`**/workspace/${other.id}/${runId}`, wait);
    expect(runOf(runId).project_number).toBe(other.number);

    // Stop, after the question.
    await page.locator('[data-stage-line]', { hasText: 'Stage Run' }).waitFor(wait);
    await page.getByRole('button', { name: 'Stop', exact: true }).click();
    const question = page.getByRole('alertdialog');
    await question.getByText(`${run.chid} will finish cleanly.`).waitFor(wait);
    await question.getByRole('button', { name: 'Stop simulation' }).click();
    await page
      .getByRole('button', { name: 'Take snapshot' })
      .waitFor({ state: 'detached', ...wait });
    expect(runOf(runId).close_ms).toBeTruthy();

    // Deprecate: the run counts among the deprecated ones, and its row now
    // shows the CHID's newest run that is not deprecated, if any.
    const toggle = page.getByLabel(/Show deprecated/);
    const before = Number(/\((\d+)\)/.exec((await toggle.locator('..').textContent()) ?? '')?.[1]);
    await row(page, run.chid)
      .getByRole('button', { name: `Actions for ${run.chid}` })
      .click();
    await page.getByRole('menuitem', { name: 'Deprecate' }).click();
    await page.getByText(`Show deprecated (${before + 1})`).waitFor(wait);
    expect(runOf(runId).deprecated_ms).toBeTruthy();
    expect(await row(page, run.chid).getAttribute('aria-current')).toBeNull();
    await toggle.check();
    await row(page, run.chid).and(page.locator('[aria-current="true"]')).waitFor(wait);
    await page.screenshot({ path: join(artifacts, 'simulation-actions.png') });

    // The distribution takes every complete run of the list.
    await page.getByRole('button', { name: 'Create distribution from these simulations' }).click();
    await page.waitForURL(/#\/distributions\/new\?runs=/, wait);
    expect(decodeURIComponent(new URL(page.url()).hash)).toContain(runId);
    await page.close();
  });

  it('kills a run, and shows the service’s text when it refuses', async () => {
    const runId = String((await control('lifecycle', { chid: 'hospital_ward_b' })).run_id);
    await control(`${runId}/advance`, { to: 'started' });
    const run = runOf(runId);
    const page = await openRun(runId);
    await page.locator('[data-stage-line]', { hasText: 'Stage Run' }).waitFor(wait);
    // The run ends elsewhere before the page learns of it: the service refuses.
    await control(`${runId}/advance`, { to: 'stopped' });
    await page.getByRole('button', { name: 'Kill', exact: true }).click();
    const question = page.getByRole('alertdialog');
    await question
      .getByText(
        `${run.chid} will be terminated immediately, and any unsaved progress will be lost.`,
      )
      .waitFor(wait);
    await question.getByRole('button', { name: 'Kill simulation' }).click();
    await page
      .getByRole('alert')
      .getByText(`Failed to kill run: Run ${runId} has ended already.`)
      .waitFor(wait);
    await page.close();
  });

  it('a failed and a killed run say so, offer no download and are not recently completed', async () => {
    // The newest run of its simulation, so that its row shows it.
    const newest = (phase: string) => {
      const run = service.state.runs.find(
        (r) =>
          r.phase === phase &&
          r.account_id === service.state.org.account_id &&
          service.state.runs.every(
            (o) => o.chid !== r.chid || (o.open_ms ?? 0) <= (r.open_ms ?? 0),
          ),
      );
      if (!run) throw new Error(`no newest ${phase} run`);
      return run;
    };
    for (const [phase, label] of [
      ['failed', 'No results'],
      ['killed', 'Killed'],
    ]) {
      const run = newest(phase);
      const page = await openRun(run.run_id);
      await page.locator('.sim-title + span', { hasText: label }).waitFor(wait);
      await row(page, run.chid).getByText(label).waitFor(wait);
      expect(await page.getByText('Model run has completed').count()).toBe(0);
      expect(await page.locator('[data-run-download-box]').getByRole('button').count()).toBe(0);
      await page.screenshot({ path: join(artifacts, `simulation-${phase}.png`) });
      await page.close();
      const dashboard = await openConsole('/dashboard');
      const completed = dashboard.locator('section', {
        has: dashboard.getByRole('heading', { name: 'Recently completed' }),
      });
      await completed.locator('[data-run]').first().waitFor(wait);
      expect(await completed.locator(`[data-run="${run.run_id}"]`).count()).toBe(0);
      await dashboard.close();
    }
  });

  it('a run still storing its results offers no download until they are stored', async () => {
    const runId = String((await control('lifecycle', { chid: 'school_sports_hall' })).run_id);
    const run = runOf(runId);
    await control(`${runId}/advance`, { to: 'storage_started' });
    // Closed with its stored copy listed, but no snapshot of its results yet.
    expect([Boolean(run.close_ms), run.phase, run.snapshots.length]).toEqual([true, 'storing', 0]);
    const page = await openRun(runId);
    const box = page.locator('[data-run-download-box]');
    await page.locator('[data-stage-line]', { hasText: 'Stage Store' }).waitFor(wait);
    expect(await box.getByRole('button').count()).toBe(0);
    await page.screenshot({ path: join(artifacts, 'simulation-storing.png') });

    await control(`${runId}/advance`, { to: 'storage_ended' });
    await syncNow(page);
    await page.locator('[data-stage-line]', { hasText: 'Stage Hold' }).waitFor(wait);
    await box.getByRole('button', { name: 'Download…' }).waitFor(wait);
    await page.close();
  });

  it('the badge, the row and the cores in use follow the timeline without a sync', async () => {
    const runId = String((await control('lifecycle', { chid: 'lecture_theatre' })).run_id);
    const run = runOf(runId);
    const page = await openRun(runId);
    await page.locator('[data-stage-line]', { hasText: 'Stage Create' }).waitFor(wait);
    await page.locator('.sim-title + span', { hasText: 'Queued' }).waitFor(wait);
    const cores = async () =>
      Number(
        /^(\d+) cores?$/.exec(await page.locator('footer .status-full').first().innerText())?.[1],
      );
    const before = await cores();

    // The page learns of the start at its next poll of the run's events.
    await control(`${runId}/advance`, { to: 'started' });
    await page.locator('[data-stage-line]', { hasText: 'Stage Run' }).waitFor({ timeout: 30_000 });
    expect(await page.locator('.sim-title + span').innerText()).toBe('Running');
    await row(page, run.chid).getByText('Running').waitFor({ timeout: 5_000 });
    await expect.poll(cores, { timeout: 5_000 }).toBe(before + run.cores);
    await page.close();
  });
});

describe('the description dialog', () => {
  it('after a refused save keeps the field usable and cancels on Escape or a press outside', async () => {
    const runId = String((await control('lifecycle', { chid: 'railway_concourse' })).run_id);
    const run = runOf(runId);
    const page = await openRun(runId);
    await page.route('**/simulations/*/title', (route) =>
      route.fulfill({
        status: 503,
        contentType: 'application/json',
        body: JSON.stringify({ errors: [{ code: 'Unavailable', detail: 'Try again later.' }] }),
      }),
    );
    const openDialog = async () => {
      await row(page, run.chid)
        .getByRole('button', { name: `Actions for ${run.chid}` })
        .click();
      await page.getByRole('menuitem', { name: /description/ }).click();
      return page.getByRole('dialog', { name: 'Simulation description' });
    };

    for (const refuse of ['Enter', 'Save']) {
      const dialog = await openDialog();
      const field = dialog.getByRole('textbox');
      await field.fill('Lobby');
      if (refuse === 'Enter') await field.press('Enter');
      else await dialog.getByRole('button', { name: 'Save' }).click();
      await page
        .getByRole('alert')
        .getByText(`Failed to set the description of ${run.chid}: Try again later.`)
        .waitFor(wait);
      await dialog.getByRole('button', { name: 'Save' }).waitFor(wait);
      // The field has the focus again and takes typing.
      await page.keyboard.type(', east');
      expect(await field.inputValue()).toBe('Lobby, east');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached', ...wait });
    }

    const dialog = await openDialog();
    await dialog.getByRole('button', { name: 'Cancel' }).focus();
    await page.mouse.click(5, 5);
    await dialog.waitFor({ state: 'detached', ...wait });
    expect(runOf(runId).title).not.toBe('Lobby, east');
    await page.close();
  });
});

describe('a workspace', () => {
  it('is shown with its simulations and edited', async () => {
    const workspace = service.state.workspaces[0];
    const page = await openConsole(`/workspaces/${workspace.id}/live`);
    await page.locator('[data-workspace-view] strong', { hasText: workspace.name }).waitFor(wait);
    await page.locator('.sim-title').first().waitFor(wait);
    await page.waitForURL(new RegExp(`/workspaces/${workspace.id}/(?!live)`), wait);
    await page.screenshot({ path: join(artifacts, 'workspace-view.png') });

    await page.getByRole('button', { name: 'Edit workspace' }).click();
    const editor = page.getByRole('dialog', { name: 'Edit workspace' });
    await editor.getByLabel('Name').fill('Tenability audits');
    await editor.getByRole('button', { name: 'Rename' }).click();
    await page
      .locator('[data-workspace-view] strong', { hasText: 'Tenability audits' })
      .waitFor(wait);

    await editor.getByLabel('Search simulations').fill('_');
    const outside = editor
      .locator('[data-chid]')
      .filter({ has: page.getByRole('button', { name: 'Include' }) })
      .first();
    const chid = String(await outside.getAttribute('data-chid'));
    await outside.getByRole('button', { name: 'Include' }).click();
    const included = editor.locator(`[data-chid="${chid}"]`);
    await included.getByRole('button', { name: 'Remove' }).waitFor(wait);
    expect(await included.textContent()).toContain('Included (');
    expect(service.state.workspaces[0].simulations.some((s) => s.chid === chid)).toBe(true);
    await page.screenshot({ path: join(artifacts, 'workspace-editor.png') });
    await editor.getByRole('button', { name: 'Done' }).click();

    // Removing it from the view clears its own inclusion.
    await row(page, chid).waitFor(wait);
    await row(page, chid)
      .getByRole('button', { name: `Actions for ${chid}` })
      .click();
    await page.getByRole('menuitem', { name: 'Remove from workspace' }).click();
    await row(page, chid).waitFor({ state: 'detached', ...wait });
    expect(service.state.workspaces[0].simulations.some((s) => s.chid === chid)).toBe(false);
    await page.close();
  });
});
