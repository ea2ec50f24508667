// Local copies in the real program under Xvfb, driven through
// WebKitWebDriver, against the fake service: the "On this computer" box of a
// stored run, put over the program's console page, downloads the run through
// the program's shell into the folder recorded for its CHID; the "Local
// models" page then lists it with the progress read from its .out file and
// opens it with a Smokeview stand-in (SMOKEVIEW_PATH, a script that notes its
// folder and arguments). Screenshots go to test-artifacts/local-models-program-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { mkdir, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { downloadBoxScript } from './downloadBoxScript';
import { smokeviewStandIn, startJourney, type Journey } from './journeySteps';
import { e2eProgram, programOrigin as page, type ProgramSession } from './programSession';

describe.runIf(e2eProgram)('local copies in the program under Xvfb', () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;
  let work: string;
  let alice: ConsoleAccount;
  let script: string;
  let smokeview: Awaited<ReturnType<typeof smokeviewStandIn>>;

  const run = <T>(code: string, ...args: unknown[]) => program.run<T>(code, ...args);
  const until = <T>(what: string, code: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, code, expected, args);

  beforeAll(async () => {
    journey = await startJourney('local-program', {}, async (scratch) => {
      smokeview = await smokeviewStandIn(scratch);
      return { SMOKEVIEW_PATH: smokeview.path };
    });
    ({ service, program, work } = journey);
    alice = consoleAccount(service, 'alice');
    script = await downloadBoxScript(service.origin);
  });

  afterAll(() => journey?.close());

  it('downloads a run from its box, lists it with its progress and opens it in Smokeview', async () => {
    const target = service.state.runs.find((r) => r.snapshots.length > 0 && !r.largeFileBytes);
    if (!target) throw new Error('no stored run');
    const acct = service.state.org.account_id;
    const dir = join(work, 'models', target.chid);
    await mkdir(dir, { recursive: true });

    await run(
      `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
       window.staleTestPage = true;
       location.reload();`,
      alice.storage,
    );
    await until(
      'the console',
      `return !window.staleTestPage && location.href.startsWith('${page}/console.html#/') &&
              !!document.querySelector('footer.status-bar');`,
      true,
    );
    await run(`${script}\nreturn typeof window.vaskorDownloadBox;`);
    await program.driver.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.vaskorDownloadBox.recordLocalCopy(arguments[0], arguments[1], arguments[2])
         .then(() => done(true), (error) => done(String(error)));`,
      [acct, target.chid, dir],
    );
    await run(`location.hash = '#/local';`);
    await run(
      `window.vaskorDownloadBox.showDownloadBox(arguments[0], arguments[1], arguments[2]);`,
      acct,
      target.chid,
      target.run_id,
    );
    const boxText = `return document.getElementById('test-download-box')?.textContent ?? '';`;
    await until(
      'the box with its local copy',
      `${boxText.replace('return ', 'const t = ')}; return t.includes(arguments[0]) && t.includes('Download to another directory…');`,
      true,
      [dir],
    );
    await run(
      `[...document.querySelectorAll('#test-download-box button')]
         .find((b) => b.textContent === 'Download').click();`,
    );
    await until(
      'the finished download',
      `return document.getElementById('test-download-box').textContent.includes('Results downloaded.');`,
      true,
    );
    const files = await readdir(dir);
    expect(files).toContain(`${target.chid}.out`);
    expect(files).toContain(`${target.chid}.smv`);

    // The page lists the copy with the progress of its .out file once it is
    // opened again.
    await run(`location.hash = '#/workspace';`);
    await run(`location.hash = '#/local';`);
    const rowText = `return document.querySelector('tr[data-chid="${target.chid}"]')?.textContent ?? '';`;
    await until(
      'the row with its progress',
      `${rowText.replace('return ', 'const t = ')}; return /\\d+%/.test(t) && t.includes(arguments[0]);`,
      true,
      [dir],
    );
    await program.screenshot('local-models-program-downloaded.png');

    await run(
      `[...document.querySelectorAll('tr[data-chid="${target.chid}"] button')]
         .find((b) => b.textContent === 'Smokeview').click();`,
    );
    expect(await smokeview.started()).toBe(`${dir}\n${join(dir, `${target.chid}.smv`)}\n`);
    expect(
      await run<string>(`return document.querySelector('[role="alert"]')?.textContent ?? '';`),
    ).toBe('');
  });
});
