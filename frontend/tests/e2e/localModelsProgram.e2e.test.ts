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
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { startProgram, startXvfb, type Driver } from './webdriver';

const program = process.env.VASKOR_E2E_PROGRAM;
const servicePort = Number(process.env.VASKOR_E2E_SERVICE_PORT ?? 0);
const artifacts = resolve(import.meta.dirname, '../../../test-artifacts');
const page = 'vaskor://localhost';

// The box's script as one classic script for the page.
async function boxScript(origin: string): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'vaskor-e2e-box-'));
  try {
    await build({
      configFile: false,
      logLevel: 'warn',
      mode: 'production',
      oxc: { jsx: { runtime: 'automatic', development: false } },
      define: {
        'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(origin),
        'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(origin),
        'process.env.NODE_ENV': JSON.stringify('production'),
      },
      build: {
        outDir,
        emptyOutDir: true,
        target: 'es2022',
        lib: {
          entry: join(import.meta.dirname, 'program', 'downloadBox.tsx'),
          formats: ['iife'],
          name: 'vaskorDownloadBoxScript',
          fileName: () => 'box.js',
        },
      },
    });
    return await readFile(join(outDir, 'box.js'), 'utf8');
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
}

describe.runIf(program)('local copies in the program under Xvfb', () => {
  let service: RunningFakeService;
  let xvfb: Awaited<ReturnType<typeof startXvfb>>;
  let driver: Driver;
  let work: string;
  let alice: ConsoleAccount;
  let script: string;
  const log: string[] = [];

  const run = <T>(code: string, ...args: unknown[]) => driver.session.execute<T>(code, args);

  async function until<T>(what: string, code: string, expected: T, args: unknown[] = []) {
    const end = Date.now() + 60_000;
    let last: unknown;
    while (Date.now() < end) {
      try {
        last = await run<T>(code, ...args);
        if (JSON.stringify(last) === JSON.stringify(expected)) return;
      } catch (error) {
        last = error;
      }
      await new Promise((r) => setTimeout(r, 200));
    }
    throw new Error(`${what}: last ${JSON.stringify(String(last))}`);
  }

  // The web view's snapshot waits for its next drawing.
  async function screenshot(name: string) {
    await new Promise((r) => setTimeout(r, 400));
    await run(
      `let dot = document.getElementById('repaint-dot');
       if (!dot) {
         dot = document.createElement('div');
         dot.id = 'repaint-dot';
         dot.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;z-index:2000';
         document.body.append(dot);
       }
       setTimeout(() => { dot.style.background = dot.style.background ? '' : 'rgba(0,0,0,0.02)'; }, 300);`,
    );
    await writeFile(join(artifacts, name), await driver.session.screenshot());
  }

  beforeAll(async () => {
    service = await startFakeService({ port: servicePort });
    alice = consoleAccount(service, 'alice');
    script = await boxScript(service.origin);
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-local-program-'));
    await mkdir(artifacts, { recursive: true });
    const smokeview = join(work, 'smokeview');
    await writeFile(
      smokeview,
      `#!/bin/sh\nprintf '%s\\n' "$PWD" "$@" > "${join(work, 'smokeview-args')}"\n`,
    );
    await chmod(smokeview, 0o755);
    xvfb = await startXvfb();
    const env: NodeJS.ProcessEnv = {
      PATH: process.env.PATH,
      HOME: join(work, 'home'),
      DISPLAY: xvfb.display,
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      LANG: 'C.UTF-8',
      VASKOR_AUTOMATION: '1',
      SMOKEVIEW_PATH: smokeview,
    };
    await mkdir(env.HOME!);
    driver = await startProgram(program!, [], env, (line) => log.push(line));
    await driver.session.setScriptTimeout(60_000);
    await until('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await driver?.stop();
    await xvfb?.stop();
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
    await driver.session.executeAsync(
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
    await screenshot('local-models-program-downloaded.png');

    await run(
      `[...document.querySelectorAll('tr[data-chid="${target.chid}"] button')]
         .find((b) => b.textContent === 'Smokeview').click();`,
    );
    let noted = '';
    for (let i = 0; i < 100 && noted === ''; i++) {
      noted = await readFile(join(work, 'smokeview-args'), 'utf8').catch(() => '');
      if (noted === '') await new Promise((r) => setTimeout(r, 100));
    }
    expect(noted).toBe(`${dir}\n${target.chid}.smv\n`);
    expect(
      await run<string>(`return document.querySelector('[role="alert"]')?.textContent ?? '';`),
    ).toBe('');
  });
});
