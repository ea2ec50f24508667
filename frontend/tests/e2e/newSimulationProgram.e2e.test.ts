// A new simulation submitted once in the real program under Xvfb, driven
// through WebKitWebDriver, against the fake service: the input file chosen
// through the page's file input, analysed in the worker, drawn, submitted,
// and the new run opened. The screenshot goes to test-artifacts/.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount } from './consoleJourney';
import { startProgram, startXvfb, type Driver } from './webdriver';

const program = process.env.VASKOR_E2E_PROGRAM;
const servicePort = Number(process.env.VASKOR_E2E_SERVICE_PORT ?? 0);
const artifacts = resolve(import.meta.dirname, '../../../test-artifacts');
const fixture = join(import.meta.dirname, 'fixtures/stair_pressurisation.fds');

describe.runIf(program)('a new simulation in the program under Xvfb', () => {
  let service: RunningFakeService;
  let xvfb: Awaited<ReturnType<typeof startXvfb>>;
  let driver: Driver;
  let work: string;
  const log: string[] = [];

  const run = <T>(script: string, ...args: unknown[]) => driver.session.execute<T>(script, args);

  // Polls a script in the page until it answers something other than null.
  async function until<T>(what: string, script: string, args: unknown[] = []): Promise<T> {
    const end = Date.now() + 60_000;
    let last: unknown;
    while (Date.now() < end) {
      try {
        last = await run<T | null>(script, ...args);
        if (last !== null) return last as T;
      } catch (error) {
        last = error;
      }
      await new Promise((r) => setTimeout(r, 200));
    }
    const where = await run<string>(
      'return location.href + " | " + document.body.innerText.slice(0, 300);',
    ).catch((error: unknown) => String(error));
    throw new Error(
      `${what}: last ${String(last)}; page: ${where}; log: ${log.join('').slice(-1000)}`,
    );
  }

  beforeAll(async () => {
    service = await startFakeService({ port: servicePort });
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-new-simulation-'));
    await mkdir(artifacts, { recursive: true });
    xvfb = await startXvfb();
    const env: NodeJS.ProcessEnv = {
      PATH: process.env.PATH,
      HOME: join(work, 'home'),
      DISPLAY: xvfb.display,
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      LANG: 'C.UTF-8',
      VASKOR_AUTOMATION: '1',
    };
    await mkdir(env.HOME!);
    driver = await startProgram(program!, [], env, (line) => log.push(line));
    await driver.session.setScriptTimeout(60_000);
    await until('the first page', `return document.readyState === 'complete' || null;`);
  });

  afterAll(async () => {
    await driver?.stop();
    await xvfb?.stop();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  it('submits an input chosen through the file input and opens the new run', async () => {
    const project = service.state.projects[1];
    // The classic page opens the console from the stored preferred view.
    await run(
      `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
       window.staleTestPage = true;
       location.reload();`,
      consoleAccount(service, 'alice').storage,
    );
    await until(
      'the console',
      `return (!window.staleTestPage && !!document.querySelector('footer.status-bar')) || null;`,
    );
    await run('location.hash = arguments[0];', `#/simulations/new?project=${project.id}`);
    await until(
      'the new simulation page',
      `return (document.querySelector('input[type=file]') &&
               [...document.querySelectorAll('input')].some((i) => i.value.includes('(' + arguments[0] + ')'))) || null;`,
      [project.number],
    );
    await driver.session.sendKeys('input[type=file]', fixture);
    const label = await until<string>(
      'the allocation chart',
      `const chart = document.querySelector('figure [role="img"]');
       return chart ? chart.getAttribute('aria-label') : null;`,
    );
    expect(label).toBe(
      '5 MPI processes, 84% balanced. Busiest process 8,000 cells, average 6,700.',
    );
    await new Promise((r) => setTimeout(r, 400));
    await writeFile(
      join(artifacts, 'new-simulation-program.png'),
      await driver.session.screenshot(),
    );

    const before = service.state.runs.length;
    await run(
      `const submit = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Submit simulation');
       submit.click();
       submit.click();`,
    );
    const hash = await until<string>(
      'the new run',
      `return /^#\\/workspace\\/[^/]+\\/[0-9a-z-]+$/.test(location.hash) ? location.hash : null;`,
    );
    const runId = hash.split('/').at(-1);
    expect(hash).toBe(`#/workspace/${project.id}/${runId}`);
    expect(service.state.runs.length).toBe(before + 1);
    expect(service.state.runs.find((r) => r.run_id === runId)).toMatchObject({
      chid: 'stair_pressurisation',
    });
  });
});
