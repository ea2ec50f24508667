// The projects pages and the new simulation page in headless Chromium
// against the fake service: the built console page with a page-side stand-in
// for the shell, the mesh analyser in its worker.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';
import type { Browser, StaticSite } from './browser';
import type { ConsoleAccount } from './consoleJourney';
import {
  artifacts,
  openSignedInConsole,
  signInOnlyShell,
  startConsoleSite,
  type ConsoleSite,
} from './testPages';

const fixture = join(import.meta.dirname, 'fixtures/stair_pressurisation.fds');

let journey: ConsoleSite;
let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let alice: ConsoleAccount;

// Each message to and from a worker is noted with the count of timer ticks
// (window.ticks) at that moment.
function watchWorkers() {
  const w = window as unknown as Record<string, unknown> & { ticks: number };
  const traffic = { posts: [] as number[], replies: [] as number[] };
  w.ticks = 0;
  w.workerTraffic = traffic;
  const Original = window.Worker;
  window.Worker = class extends Original {
    constructor(url: string | URL, options?: WorkerOptions) {
      super(url, options);
      this.addEventListener('message', () => traffic.replies.push(w.ticks));
    }
    override postMessage(message: unknown, transfer?: unknown) {
      traffic.posts.push(w.ticks);
      super.postMessage(message, transfer as Transferable[]);
    }
  };
}

beforeAll(async () => {
  journey = await startConsoleSite('console-page', watchWorkers, signInOnlyShell);
  ({ service, site, browser, alice } = journey);
});

afterAll(() => journey?.close());

// The number of the project a run of the fake service is in.
const projectOf = (run: object) => (run as { project_number?: string }).project_number;

// The console at `route`, signed in as Alice.
async function open(route: string): Promise<Page> {
  // the browser's own default size
  return openSignedInConsole(browser, site, alice, route, { width: 1280, height: 720 });
}

// An input with `count` meshes of 8 to 15 cells a side.
function manyMeshes(count: number): string {
  const lines = ["&HEAD CHID='big_hall', TITLE='Exhibition hall' /", '&TIME T_END=60. /'];
  for (let k = 0; k < count; k += 1) {
    const n = 8 + (k % 8);
    lines.push(`&MESH ID='M${k}', IJK=${n},${n},${n}, XB=${k}.0,${k + 1}.0,0.0,1.0,0.0,1.0 /`);
  }
  lines.push('&TAIL /');
  return lines.join('\n') + '\n';
}

describe('new simulations in Chromium against the fake service', () => {
  it('analyses a six-mesh input, suggests cores, draws the chart, submits once and opens the run', async () => {
    const project = service.state.projects[1];
    const page = await open(`/simulations/new?project=${project.id}`);
    await page.getByRole('heading', { name: 'New simulation' }).waitFor();
    await page.setInputFiles('input[type=file]', fixture);
    await expect
      .poll(() => page.getByPlaceholder('Read from the input file').inputValue())
      .toBe('stair_pressurisation');
    const chart = page.getByRole('img', { name: /MPI process/ });
    await chart.waitFor();
    // 8000, 8000, 8000, 8000, 1000 and 500 cells: five processes keep the
    // busiest at 8,000 cells, the fewest that do.
    const cores = page.getByRole('spinbutton');
    expect(await cores.inputValue()).toBe('5');
    expect(await chart.getAttribute('aria-label')).toBe(
      '5 MPI processes, 84% balanced. Busiest process 8,000 cells, average 6,700.',
    );
    expect(await page.getByTestId('cores-hint').innerText()).toBe('20 GiB memory, 6 meshes');
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.screenshot({ path: join(artifacts, 'new-simulation-chromium.png'), fullPage: true });

    const before = service.state.runs.length;
    const submit = page.getByRole('button', { name: 'Submit simulation' });
    await submit.dblclick();
    await page.waitForURL(new RegExp(`#/workspace/${project.id}/[0-9a-z-]+$`));
    const runId = page.url().split('/').at(-1);
    expect(service.state.runs.length).toBe(before + 1);
    const run = service.state.runs.find((r) => r.run_id === runId);
    expect(run).toMatchObject({
      chid: 'stair_pressurisation',
      project_number: project.number,
      cores: 5,
    });
    await page.close();
  });

  it('says what is wrong with a bad input and takes the next file', async () => {
    const page = await open('/simulations/new');
    await page.setInputFiles('input[type=file]', {
      name: 'broken.fds',
      mimeType: 'text/plain',
      buffer: Buffer.from("&HEAD CHID='broken' /\n&MESH IJK=10,10, XB=0,1,0,1,0,1 /\n"),
    });
    await page.getByText(/^Couldn't work out how the meshes will be allocated: /).waitFor();
    expect(await page.getByRole('spinbutton').inputValue()).toBe('1');
    await page.setInputFiles('input[type=file]', fixture);
    await page.getByRole('img', { name: /MPI process/ }).waitFor();
    expect(await page.getByText(/^Couldn't work out/).count()).toBe(0);
    await page.close();
  });

  it('counts every mesh that a MULT line makes', async () => {
    const page = await open('/simulations/new');
    await page.getByRole('heading', { name: 'New simulation' }).waitFor();
    await page.setInputFiles('input[type=file]', {
      name: 'atrium_towers.fds',
      mimeType: 'text/plain',
      buffer: Buffer.from(
        [
          "&HEAD CHID='atrium_towers', TITLE='Atrium of 15 x 17 blocks' /",
          "&MULT ID='block', DX=1.6, DY=1.6, I_UPPER=14, J_UPPER=16 /",
          "&MESH IJK=16,16,32, XB=0.0,1.6,0.0,1.6,0.0,3.2, MULT_ID='block' /",
          "&SLCF XB=0.0,1.6,0.0,1.6,0.0,3.2, QUANTITY='TEMPERATURE',VECTOR=.TRUE / 3D slice",
          '&DUMP DT_RESTART=300., SMOKE3D = .FALSE /',
          '&TAIL /',
        ].join('\n') + '\n',
      ),
    });
    await page.getByRole('img', { name: /MPI process/ }).waitFor();
    expect(await page.getByTestId('cores-hint').innerText()).toMatch(/, 255 meshes$/);
    expect(await page.getByText(/^Couldn't work out/).count()).toBe(0);
    // All 255 meshes go to one process; every block the chart draws for them
    // lies within the chart's box.
    const chart = page.getByRole('img', { name: /^1 MPI process\b/ });
    const box = (await chart.boundingBox())!;
    const blocks = await chart
      .locator('[data-process] > *')
      .evaluateAll((found) => found.map((b) => b.getBoundingClientRect().toJSON() as DOMRect));
    expect(blocks.length).toBeGreaterThan(0);
    expect(
      blocks.filter((b) => b.top < box.y - 0.5 || b.bottom > box.y + box.height + 0.5),
    ).toEqual([]);
    await page.screenshot({ path: join(artifacts, 'new-simulation-mult-chromium.png') });
    await page.close();
  });

  it('answers on the main thread while a 10,000-mesh input is analysed', async () => {
    const page = await open('/simulations/new');
    await page.getByRole('heading', { name: 'New simulation' }).waitFor();
    await page.evaluate(() => {
      const w = window as unknown as { ticks: number };
      setInterval(() => (w.ticks += 1), 1);
    });
    await page.setInputFiles('input[type=file]', {
      name: 'big_hall.fds',
      mimeType: 'text/plain',
      buffer: Buffer.from(manyMeshes(10_000)),
    });
    await page.getByRole('img', { name: /MPI process/ }).waitFor({ timeout: 60_000 });
    expect(await page.getByTestId('cores-hint').innerText()).toMatch(/, 10000 meshes$/);
    const { posts, replies } = await page.evaluate(
      () =>
        (window as unknown as { workerTraffic: { posts: number[]; replies: number[] } })
          .workerTraffic,
    );
    // The file went to a worker, and the page's timers ran while it was
    // analysed there.
    expect(posts).toHaveLength(1);
    expect(replies).toHaveLength(1);
    expect(replies[0] - posts[0]).toBeGreaterThan(0);
    await page.close();
  });
});

describe('projects in Chromium against the fake service', () => {
  it('creates a project, edits its budget, merges one into it and deletes it', async () => {
    const page = await open('/projects');
    await page.getByRole('heading', { name: 'All projects' }).waitFor();
    await page.getByRole('button', { name: 'New project' }).click();
    await page.getByPlaceholder('e.g. Mt Lofty Bushfire Study').fill('Tunnel ventilation');
    await page.getByPlaceholder('e.g. 10042').fill('TUN 7');
    await page
      .getByRole('alert')
      .getByText("Project numbers can't contain spaces.", { exact: false })
      .waitFor();
    await page.getByPlaceholder('e.g. 10042').fill('TUN-7');
    await page.getByPlaceholder('0.00').first().fill('900');
    await page.getByPlaceholder('0.00').last().fill('800');
    await page.getByRole('button', { name: 'Create project' }).click();
    await page.getByText("The soft limit can't be more than the hard limit.").waitFor();
    await page.getByPlaceholder('0.00').last().fill('1200.50');
    await page.getByRole('button', { name: 'Create project' }).click();
    await page.getByRole('heading', { name: /Tunnel ventilation/ }).waitFor();
    const created = service.state.projects.find((p) => p.number === 'TUN-7');
    expect(created).toMatchObject({
      title: 'Tunnel ventilation',
      soft_limit: 90000,
      hard_limit: 120050,
    });
    expect(page.url()).toContain(`#/projects/${created?.id}`);

    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    await page.getByRole('textbox', { name: 'Soft Limit' }).fill('500');
    await page.getByRole('textbox', { name: 'Hard Limit' }).fill('');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByRole('textbox', { name: 'Soft Limit' }).waitFor({ state: 'detached' });
    expect(created).toMatchObject({ soft_limit: 50000, hard_limit: null });
    await page.screenshot({ path: join(artifacts, 'project-detail-chromium.png'), fullPage: true });

    // Merge a seeded project with runs into the new one.
    const source = service.state.projects.find(
      (p) => p !== created && service.state.runs.some((r) => projectOf(r) === p.number),
    )!;
    const moving = service.state.runs.filter((r) => projectOf(r) === source.number).length;
    await page.goto(`${site.origin}/console.html#/projects/${source.id}`);
    await page.getByRole('button', { name: 'Merge into…' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Merge project' });
    expect(await dialog.getByRole('button', { name: 'Merge' }).isDisabled()).toBe(true);
    // The open project list leaves the dialog's own buttons uncovered.
    await dialog.getByRole('listbox').waitFor();
    for (const name of ['Cancel', 'Merge']) {
      const button = dialog.getByRole('button', { name, exact: true });
      const box = (await button.boundingBox())!;
      const onTop = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest('button')?.textContent ?? null,
        [box.x + box.width / 2, box.y + box.height / 2],
      );
      expect(onTop, name).toBe(name);
    }
    await dialog.getByPlaceholder('Search for a project…').fill('TUN-7');
    // choosing a project leaves "Merge" where it was: a click there merges
    const mergeButton = dialog.getByRole('button', { name: 'Merge', exact: true });
    const mergeBefore = await mergeButton.boundingBox();
    await dialog.getByRole('option', { name: 'Tunnel ventilation (TUN-7)' }).click();
    expect(await mergeButton.boundingBox()).toEqual(mergeBefore);
    await page.screenshot({ path: join(artifacts, 'project-merge-chromium.png') });
    await dialog.getByRole('button', { name: 'Merge' }).click();
    await page.waitForURL(`**/console.html#/projects/${created!.id}`);
    expect(service.state.projects.includes(source)).toBe(false);
    expect(service.state.runs.filter((r) => projectOf(r) === 'TUN-7').length).toBe(moving);

    // A project with runs offers no delete; an empty one does.
    await page.getByRole('heading', { name: 'Completed runs' }).waitFor();
    const made = await fetch(`${service.origin}/v5/orgs/${service.state.org.account_id}/projects`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${alice.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ number: 'EMPTY-1', title: null }),
    });
    expect(made.status).toBe(201);
    const empty = service.state.projects.find((p) => p.number === 'EMPTY-1');
    await page.goto(`${site.origin}/console.html#/projects/${empty!.id}`);
    // made beside the console: a reload syncs it into the cache
    await page.reload();
    await page.getByRole('button', { name: 'Delete project' }).click();
    await page
      .getByRole('alertdialog', { name: 'Delete project?' })
      .getByRole('button', { name: 'Delete' })
      .click();
    await page.waitForURL('**/console.html#/projects');
    expect(service.state.projects.includes(empty!)).toBe(false);
    await page.getByRole('heading', { name: 'All projects' }).waitFor();
    await page.screenshot({ path: join(artifacts, 'projects-chromium.png'), fullPage: true });
    await page.close();
  });

  it('a merge the service refuses keeps the dialog with its error', async () => {
    const [source, target] = service.state.projects;
    const page = await open(`/projects/${source.id}`);
    await page.getByRole('button', { name: 'Merge into…' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Merge project' });
    await dialog.getByPlaceholder('Search for a project…').fill(target.number);
    await dialog.getByRole('option').first().click();
    // The target goes away on the service before the merge is sent.
    service.state.projects = service.state.projects.filter((p) => p !== target);
    await dialog.getByRole('button', { name: 'Merge' }).click();
    await dialog.getByText('Failed to merge project').waitFor();
    expect(service.state.projects.includes(source)).toBe(true);
    expect(page.url()).toContain(`#/projects/${source.id}`);
    await page.close();
  });
});
