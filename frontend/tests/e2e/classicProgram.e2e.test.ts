// The classic interface once in the real program under Xvfb, driven through
// WebKitWebDriver, against the fake service: a stored sign-in handed over,
// the model list, each detail tab and the charts of a running run, and the
// model menu asked of the shell. Screenshots go to test-artifacts/.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import {
  e2eProgram,
  e2eServicePort,
  programOrigin as page,
  startProgramSession,
  type ProgramSession,
} from './programSession';

describe.runIf(e2eProgram)('the classic interface in the program under Xvfb', () => {
  let service: RunningFakeService;
  let program: ProgramSession;
  let alice: ConsoleAccount;

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 30_000);
  const screenshot = (name: string) => program.screenshot(name);

  beforeAll(async () => {
    service = await startFakeService({ port: e2eServicePort });
    alice = consoleAccount(service, 'alice');
    program = await startProgramSession({ name: 'classic-program' });
    await until('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await service?.close();
  });

  it('opens the handed-over account with its models, each detail tab and the charts of a running run', async () => {
    expect(await program.driver.session.url()).toBe(`${page}/index.html`);
    // The hand-over is written once the first page has taken its own (its
    // chooser shows), so that page cannot take this one.
    await until(
      'the account chooser',
      `return document.body.innerText.includes('Select an account:');`,
      true,
    );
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
