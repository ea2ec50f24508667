// Local copies in the real program under Xvfb, driven through
// WebKitWebDriver, against the fake service: the "On this computer" box of a
// stored run, put over the program's console page, downloads the run through
// the program's shell into the folder recorded for its CHID; the "Local
// models" page then lists it with the progress read from its .out file and
// opens it with a Smokeview stand-in (SMOKEVIEW_PATH, a script that notes its
// folder and arguments). Screenshots go to test-artifacts/local-models-program-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { chmod, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { downloadBoxScript } from './downloadBoxScript';
import {
  e2eProgram,
  e2eServicePort,
  programOrigin as page,
  startProgramSession,
  type ProgramSession,
} from './programSession';

describe.runIf(e2eProgram)('local copies in the program under Xvfb', () => {
  let service: RunningFakeService;
  let program: ProgramSession;
  let work: string;
  let alice: ConsoleAccount;
  let script: string;

  const run = <T>(code: string, ...args: unknown[]) => program.run<T>(code, ...args);
  const until = <T>(what: string, code: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, code, expected, args);

  beforeAll(async () => {
    service = await startFakeService({ port: e2eServicePort });
    alice = consoleAccount(service, 'alice');
    script = await downloadBoxScript(service.origin);
    // The Smokeview stand-in and the models live beside the program's
    // scratch folder, since the program's environment names the stand-in.
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-local-program-'));
    const smokeview = join(work, 'smokeview');
    await writeFile(
      smokeview,
      `#!/bin/sh\nprintf '%s\\n' "$PWD" "$@" > "${join(work, 'smokeview-args')}"\n`,
    );
    await chmod(smokeview, 0o755);
    program = await startProgramSession({
      name: 'local-program',
      env: { SMOKEVIEW_PATH: smokeview },
    });
    await until('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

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
    let noted = '';
    for (let i = 0; i < 100 && noted === ''; i++) {
      noted = await readFile(join(work, 'smokeview-args'), 'utf8').catch(() => '');
      if (noted === '') await new Promise((r) => setTimeout(r, 100));
    }
    expect(noted).toBe(`${dir}\n${join(dir, `${target.chid}.smv`)}\n`);
    expect(
      await run<string>(`return document.querySelector('[role="alert"]')?.textContent ?? '';`),
    ).toBe('');
  });
});
