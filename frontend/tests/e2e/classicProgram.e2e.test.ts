// The classic interface once in the real program under Xvfb, driven through
// WebKitWebDriver, against the fake service: a stored sign-in handed over,
// the model list, each detail tab and the charts of a running run, and the
// model menu asked of the shell. Screenshots go to test-artifacts/.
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
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { startProgram, startXvfb, type Driver } from './webdriver';

const program = process.env.VASKOR_E2E_PROGRAM;
const servicePort = Number(process.env.VASKOR_E2E_SERVICE_PORT ?? 0);
const artifacts = resolve(import.meta.dirname, '../../../test-artifacts');
const page = 'vaskor://localhost';

describe.runIf(program)('the classic interface in the program under Xvfb', () => {
  let service: RunningFakeService;
  let xvfb: Awaited<ReturnType<typeof startXvfb>>;
  let driver: Driver;
  let work: string;
  let alice: ConsoleAccount;
  const log: string[] = [];

  const run = <T>(script: string, ...args: unknown[]) => driver.session.execute<T>(script, args);

  async function until<T>(what: string, script: string, expected: T, args: unknown[] = []) {
    const end = Date.now() + 30_000;
    let last: unknown;
    while (Date.now() < end) {
      try {
        last = await run<T>(script, ...args);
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
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-classic-program-'));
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
    await until('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await driver?.stop();
    await xvfb?.stop();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  it('opens the handed-over account with its models, each detail tab and the charts of a running run', async () => {
    expect(await driver.session.url()).toBe(`${page}/index.html`);
    await run(
      `localStorage.setItem('VaskorCredentials', arguments[0]);
       sessionStorage.setItem('VaskorActiveAccount', arguments[1]);
       location.reload();`,
      alice.storage.VaskorCredentials,
      alice.id,
    );
    await until(
      'the model list',
      `return !!document.getElementById('info-pane') &&
              document.querySelectorAll('#model-list li').length > 0;`,
      true,
    );
    await until('the window title', 'return document.title', 'Vaskor Client v0.14.1');
    await screenshot('classic-program-model-list.png');

    const running = (
      service.state.runs as unknown as { chid: string; account_id: string; phase: string }[]
    ).find((r) => r.phase === 'running' && r.account_id === service.state.org.account_id);
    expect(running).toBeDefined();
    await run(`document.getElementById(arguments[0]).click();`, running!.chid);
    await until(
      'the running panel',
      `return document.getElementById('ec2-panel').classList.contains('rep-present');`,
      true,
    );
    await run(`document.querySelector('#ec2-panel .rep-logo').click();`);
    const tabs: [number, string, string][] = [
      [0, 'classic-program-input-tab.png', '#simple-tabpanel-0 pre, #simple-tabpanel-0 p'],
      [1, 'classic-program-run-log-tab.png', '#simple-tabpanel-1 pre, #simple-tabpanel-1 p'],
      [2, 'classic-program-output-log-tab.png', '#simple-tabpanel-2 pre, #simple-tabpanel-2 p'],
      [3, 'classic-program-charts-tab.png', '#runChartSpace svg'],
    ];
    for (const [n, name, shown] of tabs) {
      await run(`document.getElementById(arguments[0]).click();`, `simple-tab-${n}`);
      await until(`tab ${n}`, `return !!document.querySelector(arguments[0]);`, true, [shown]);
      await screenshot(name);
    }
    await until(
      'the charts of a running run',
      `return ['hrrChartSpace', 'runChartSpace', 'memChartSpace', 'cpuChartSpace', 'diskChartSpace']
         .filter((id) => !document.querySelector('#' + id + ' svg'));`,
      [],
    );
    await screenshot('classic-program-charts-tab.png');
  });

  it('asks the shell for the model menu on a right-click and keeps working', async () => {
    await run(
      `window.__menuErrors = [];
       const error = console.error;
       console.error = (...args) => { window.__menuErrors.push(String(args[0])); error(...args); };
       document.querySelector('#model-list li .model-label')
         .dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));`,
    );
    await new Promise((r) => setTimeout(r, 1000));
    await screenshot('classic-program-model-menu.png');
    expect(await run<string[]>('return window.__menuErrors;')).toEqual([]);
    expect(await run<boolean>(`return !!document.getElementById('model-list');`)).toBe(true);
  });
});
