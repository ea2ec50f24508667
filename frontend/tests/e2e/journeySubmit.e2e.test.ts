// Journey: a new simulation from a multi-mesh FDS input, submitted from the
// console of the real program under Xvfb with the core count it suggests,
// followed through its timeline to its stored results, downloaded through
// the program's shell into a folder chosen in the desktop's folder dialog,
// listed under "Local models" and opened in a Smokeview stand-in. One fresh
// data folder, one fresh fake service; screenshots go to
// test-artifacts/journey-2-*.png.
import { mkdir, readFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  clickButton,
  eventually,
  lifecycleStageIds,
  openConsole,
  serviceBytes,
  snapshotSpeed,
  smokeviewStandIn,
  stageRows,
  stageRowsAt,
  startJourney,
  syncNow,
  type Journey,
} from './journeySteps';
import { e2eProgram } from './programSession';

const fixture = join(import.meta.dirname, 'fixtures/stair_pressurisation.fds');
const chid = 'stair_pressurisation';

describe.runIf(e2eProgram)('journey: submit, follow, download and open', () => {
  let journey: Journey;
  let smokeview: Awaited<ReturnType<typeof smokeviewStandIn>>;

  beforeAll(async () => {
    journey = await startJourney('journey-submit', {}, async (work) => {
      smokeview = await smokeviewStandIn(work);
      return { SMOKEVIEW_PATH: smokeview.path };
    });
  });

  afterAll(() => journey?.close());

  it('submits a multi-mesh input, follows it to its results, downloads and opens them', async () => {
    const { service, portal, program, work } = journey;
    const { run, until, untilEqual, screenshot } = program;
    const project = service.state.projects[1];
    const alice = await openConsole(program, service, 'alice');
    await screenshot('journey-2-console.png');

    // The dashboard's "New simulation", an input chosen in the page's file
    // dialog, the project picked by its number.
    await run(
      `[...document.querySelectorAll('nav a')].find((a) => a.textContent.trim() === 'Dashboard').click();`,
    );
    await clickButton(program, 'New simulation');
    await until(
      'the new simulation page',
      `return document.querySelector('input[type=file]') ? true : null;`,
    );
    await program.driver.session.sendKeys('input[type=file]', fixture);
    await program.driver.session.sendKeys(
      'input[placeholder="Search for a project…"]',
      project.number,
    );
    await until(
      'the project in the picker',
      `const option = [...document.querySelectorAll('[role="option"]')]
         .find((o) => o.textContent.includes(arguments[0]));
       if (!option) return null;
       option.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
       option.click();
       return true;`,
      [project.number],
    );
    const label = await until<string>(
      'the allocation chart',
      `const chart = document.querySelector('figure [role="img"]');
       return chart ? chart.getAttribute('aria-label') : null;`,
    );
    expect(label).toBe(
      '5 MPI processes, 84% balanced. Busiest process 8,000 cells, average 6,700.',
    );
    // The core count is the one suggested, taken as offered.
    const form = await run<{ chid: string; cores: string; hint: string; projectText: string }>(
      `const inputs = [...document.querySelectorAll('form input')];
       const cores = inputs.find((i) => i.type === 'number');
       return {
         chid: inputs.find((i) => i.placeholder === 'Read from the input file').value,
         cores: cores.value,
         hint: cores.parentElement.parentElement.textContent,
         projectText: document.querySelector('input[placeholder="Search for a project…"]').value,
       };`,
    );
    expect(form.chid).toBe(chid);
    expect(form.cores).toBe('5');
    expect(form.hint).toContain('20 GiB memory, 6 meshes');
    expect(form.hint).not.toContain('Use ');
    expect(form.projectText).toContain(project.number);
    await screenshot('journey-2-new-simulation.png');

    await clickButton(program, 'Submit simulation');
    const hash = await until<string>(
      'the new run',
      `return /^#\\/workspace\\/[^/]+\\/vkr-[0-9a-f]{16}$/.test(location.hash) ? location.hash : null;`,
    );
    const runId = hash.split('/').at(-1)!;
    expect(hash).toBe(`#/workspace/${project.id}/${runId}`);
    const submitted = service.state.runs.find((r) => r.run_id === runId);
    expect(submitted).toMatchObject({ chid, cores: 5, project_number: project.number });

    // Each stage of the run's life shows in the timeline once the console
    // has synchronised.
    const stageLine = `return document.querySelector('[data-stage-line]')?.textContent ?? '';`;
    const steps: [string | null, string, string][] = [
      [null, 'inputs', 'Upload inputs'],
      ['pre_processed', 'uploaded', 'Transform'],
      ['queued', 'queued', 'Queue'],
      ['started', 'running', 'Run'],
      ['stopped', 'complete', 'Cleanup'],
      ['storage_started', 'analysed', 'Store'],
      ['storage_ended', 'stored', 'Hold'],
    ];
    for (const [event, active, label] of steps) {
      if (event !== null) {
        const answer = await fetch(`${service.origin}/testing/runs/${runId}/advance`, {
          method: 'POST',
          body: JSON.stringify({ to: event }),
        });
        expect(answer.status).toBe(200);
        await syncNow(program);
      }
      await until(
        `the stage ${label}`,
        `${stageLine.replace('return ', 'const t = ')} return t.startsWith(arguments[0]) || null;`,
        [`Stage ${label}`],
      );
      await untilEqual(`the timeline at ${label}`, stageRows, stageRowsAt(active));
      if (active === 'running') await screenshot('journey-2-running.png');
    }
    expect(lifecycleStageIds.length).toBe(16);
    await screenshot('journey-2-stored.png');

    // The stored run downloads into the folder chosen in the dialog.
    const dir = join(work, 'models', chid);
    await mkdir(dir, { recursive: true });
    await portal.answerWith(dir);
    const box = `return document.querySelector('[data-run-download-box]')?.textContent ?? '';`;
    await until(
      'the download box of the stored run',
      `${box.replace('return ', 'const t = ')} return t.includes('Not downloaded') && t.includes('Download…') || null;`,
    );
    // The transfer held to a trickle while its progress is looked at.
    await snapshotSpeed(service, 1024);
    await clickButton(program, 'Download…');
    const progress = await until<{ text: string; value: string | null }>(
      'the download in progress',
      `const bar = document.querySelector('[data-run-download-box] [role="progressbar"]');
       if (!bar) return null;
       const value = bar.getAttribute('aria-valuenow');
       if (value === null) return null;
       return { text: bar.previousElementSibling.textContent, value };`,
    );
    expect(progress.text).toMatch(/^Downloading \d+% \(\d+\/\d+ MB\)$/);
    expect(Number(progress.value)).toBeGreaterThanOrEqual(0);
    await screenshot('journey-2-downloading.png');
    await snapshotSpeed(service, 0);
    await until(
      'the finished download',
      `${box.replace('return ', 'const t = ')} return t.includes('Results downloaded.') && t.includes(arguments[0]) || null;`,
      [dir],
    );
    expect(await portal.dialogs()).toEqual([
      { dialog: 'OpenFile', title: `Download ${chid} to`, directory: true, answer: dir },
    ]);

    // What arrived is what the service stored, the submitted input among it.
    const snapshot = submitted!.snapshots.at(-1)!.id;
    const files = ['.fds', '.out', '_hrr.csv', '_devc.csv', '.smv'].map((s) => chid + s);
    expect((await readdir(dir)).filter((f) => !f.startsWith('.')).sort()).toEqual(
      [...files].sort(),
    );
    for (const file of files) {
      const served = await serviceBytes(
        service,
        alice.token,
        `/runs/${runId}/snapshots/${snapshot}/contents/${file}`,
      );
      expect((await readFile(join(dir, file))).equals(served), file).toBe(true);
    }
    expect(await readFile(join(dir, `${chid}.fds`), 'utf8')).toBe(await readFile(fixture, 'utf8'));
    expect(
      (await readFile(join(dir, '.vaskor', runId, snapshot))).equals(
        await serviceBytes(service, alice.token, `/runs/${runId}/snapshots/${snapshot}`),
      ),
    ).toBe(true);
    await eventually('the desktop notification', async () =>
      (await portal.notifications()).some(
        (n) => n.notification === `${chid} downloaded` && n.body === `Its results are in ${dir}.`,
      ),
    );

    // "Local models" lists the copy with its progress and opens it in Smokeview.
    await run(
      `[...document.querySelectorAll('nav a')].find((a) => a.textContent.trim() === 'Local models').click();`,
    );
    const row = `return document.querySelector('tr[data-chid="${chid}"]')?.textContent ?? '';`;
    await until(
      'the local model with its progress',
      `${row.replace('return ', 'const t = ')} return t.includes(arguments[0]) && t.includes('100%') || null;`,
      [dir],
    );
    await screenshot('journey-2-local-models.png');
    await run(
      `[...document.querySelectorAll('tr[data-chid="${chid}"] button')]
         .find((b) => b.textContent === 'Smokeview').click();`,
    );
    // Smokeview gets the file by its full path (no CHID can read as an option).
    expect(await smokeview.started()).toBe(`${dir}\n${join(dir, `${chid}.smv`)}\n`);
    expect(
      await run<string>(`return document.querySelector('[role="alert"]')?.textContent ?? '';`),
    ).toBe('');
  });
});
