// The classic interface once in the real program under Xvfb, driven through
// WebKitWebDriver, against the fake service: a stored sign-in handed over,
// the model list, each detail tab and the charts of a running run, and the
// model menu opened with a real right-click. Screenshots go to test-artifacts/.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  asScript,
  crampedPlots,
  defaultWindow,
  inputTabLayout,
  longInputLine,
  topBarWarningLayout,
} from './classicLayout';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { startJourney, type Journey } from './journeySteps';
import { darkPixels, decodePng } from './png';
import {
  artifacts,
  e2eProgram,
  programOrigin as page,
  type ProgramSession,
} from './programSession';

describe.runIf(e2eProgram)('the classic interface in the program under Xvfb', () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;
  let alice: ConsoleAccount;

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 30_000);
  const screenshot = (name: string) => program.screenshot(name);

  beforeAll(async () => {
    journey = await startJourney('classic-program');
    ({ service, program } = journey);
    alice = consoleAccount(service, 'alice');
  });

  afterAll(() => journey?.close());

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
    // the transaction pane's heading is drawn, not only laid out
    const heading = await run<{ x: number; y: number; width: number; height: number }>(
      `return document.querySelector('#transaction-list-pane h3').getBoundingClientRect().toJSON();`,
    );
    const drawn = decodePng(await readFile(join(artifacts, 'classic-program-model-list.png')));
    expect(darkPixels(drawn, heading)).toBeGreaterThan(100);

    const running = (
      service.state.runs as unknown as {
        chid: string;
        account_id: string;
        phase: string;
        fileTexts?: Record<string, string>;
      }[]
    ).find((r) => r.phase === 'running' && r.account_id === service.state.org.account_id);
    expect(running).toBeDefined();
    running!.fileTexts = {
      'running:input': `&HEAD CHID='${running!.chid}' /\n${longInputLine}\n&TAIL /\n`,
    };
    // the window opens at its default size
    expect(await run('return [window.innerWidth, window.innerHeight];')).toEqual([
      defaultWindow.width,
      defaultWindow.height,
    ]);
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
      // a long input line never disappears under the model pane
      if (n === 0) {
        await until(
          'the long input line',
          'return !!document.querySelector("#simple-tabpanel-0 pre");',
          true,
        );
        expect(await run(asScript(inputTabLayout))).toEqual({
          underModelPane: false,
          lineEndShown: true,
        });
      }
    }
    await until(
      'the charts of a running run',
      `return ['hrrChartSpace', 'runChartSpace', 'memChartSpace', 'cpuChartSpace', 'diskChartSpace']
         .filter((id) => !document.querySelector('#' + id + ' svg'));`,
      [],
    );
    // The service sends memory and disk in bytes; the charts show gigabytes,
    // a few to a few hundred for a run of the seeded sizes.
    const largestTick = (chart: string) =>
      run<number>(
        `return Math.max(...[...document.querySelectorAll(
           '#' + arguments[0] + ' .MuiChartsAxis-directionY .MuiChartsAxis-tickLabel')]
           .map((tick) => Number(tick.textContent.replace(/[^0-9.]/g, ''))));`,
        chart,
      );
    for (const chart of ['memChartSpace', 'diskChartSpace']) {
      const largest = await largestTick(chart);
      expect(largest, chart).toBeGreaterThanOrEqual(1);
      expect(largest, chart).toBeLessThan(1000);
    }
    await screenshot('classic-program-charts-tab.png');
    // each plot keeps most of its chart's height
    await until('plots that keep their charts', asScript(crampedPlots), []);
  });

  it('shows the whole out-of-date warning in the top bar', async () => {
    const minimum = service.state.minClientVersion;
    service.state.minClientVersion = '99.0.0';
    try {
      // a new session checks the version again
      await run(
        `[...document.querySelectorAll('button')].find((b) => b.textContent === 'Switch User').click();`,
      );
      await until('the account chooser', `return !!document.getElementById(arguments[0]);`, true, [
        `cred-selection-button-${alice.id}`,
      ]);
      await run(
        `document.getElementById(arguments[0]).click();`,
        `cred-selection-button-${alice.id}`,
      );
      await until(
        'the warning',
        `return document.getElementById('info-pane').innerText.includes('Please update the client.');`,
        true,
      );
      expect(await run(asScript(topBarWarningLayout))).toEqual({
        inside: true,
        scrolls: false,
        clipped: false,
      });
      await screenshot('classic-program-outdated-warning.png');
    } finally {
      service.state.minClientVersion = minimum;
    }
  });

  it('opens the model menu on a real right-click and deprecates the model chosen in it', async () => {
    // A stored model with no run under way (the next test follows one).
    const runs = (
      service.state.runs as unknown as { chid: string; account_id: string; phase: string }[]
    ).filter((r) => r.account_id === service.state.org.account_id);
    const model = runs.find(
      (r) => r.phase === 'stored' && runs.every((o) => o.chid !== r.chid || o.phase !== 'running'),
    )!.chid;
    const runsOf = () =>
      (
        service.state.runs as unknown as {
          chid: string;
          account_id: string;
          deprecated_ms?: number;
        }[]
      ).filter((r) => r.chid === model && r.account_id === service.state.org.account_id);
    expect(runsOf().some((r) => r.deprecated_ms === undefined)).toBe(true);
    // Where the model's label is on the screen: the web view fills the
    // window, so the page's coordinates are the window's.
    const [x, y] = await run<[number, number]>(
      `const label = document.getElementById(arguments[0]).querySelector('.model-label');
       label.scrollIntoView({ block: 'center' });
       const box = label.getBoundingClientRect();
       return [Math.round(box.left + 10), Math.round(box.top + box.height / 2)];`,
      model,
    );
    const window = await program.xdotool('search', '--onlyvisible', '--name', '^Vaskor Client');
    const geometry = await program.xdotool('getwindowgeometry', '--shell', window.split('\n')[0]!);
    const origin = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
    const [sx, sy] = [x + Number(origin.X), y + Number(origin.Y)];
    await program.xdotool('mousemove', String(sx), String(sy), 'click', '3');
    // The menu opens at the pointer, its first item "Deprecate Model" just
    // below and right of it.
    await new Promise((r) => setTimeout(r, 1000));
    await program.screenshotScreen('classic-program-model-menu.png');
    await program.xdotool('mousemove', String(sx + 40), String(sy + 14), 'click', '1');
    // The service is told of each of the model's runs.
    for (let i = 0; i < 100 && runsOf().some((r) => r.deprecated_ms === undefined); i++)
      await new Promise((r) => setTimeout(r, 200));
    expect(runsOf().filter((r) => r.deprecated_ms === undefined)).toEqual([]);
    await program.screenshotScreen('classic-program-model-deprecated.png');
    expect(program.log.join('')).not.toMatch(/no trigger event for menu popup|gtk_menu_popup/);
  });

  it("moves a running model's meter on the background refresh", async () => {
    const running = (
      service.state.runs as unknown as { chid: string; account_id: string; phase: string }[]
    ).find((r) => r.phase === 'running' && r.account_id === service.state.org.account_id)!.chid;
    const meter = `return document.getElementById(arguments[0])
      .querySelector('.running-foreground').textContent;`;
    const before = await run<string>(meter, running);
    expect(before).toMatch(/^[\d.]+\/[\d.]+$/);
    await screenshot('classic-program-meter-before.png');
    // The list asks the service for the runs changed since its mark once a
    // minute; the running run's progress is among them each time.
    await program.until(
      'the meter moved',
      `const text = document.getElementById(arguments[0])
         .querySelector('.running-foreground').textContent;
       return text !== arguments[1] ? text : null;`,
      [running, before],
      150_000,
    );
    await screenshot('classic-program-meter-after.png');
  }, 180_000);
});
