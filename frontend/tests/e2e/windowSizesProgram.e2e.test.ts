// Both interfaces in the real program under Xvfb, in a short window (1600 by
// 400) and a narrow one (500 by 800), the window resized and used with real
// X input: in the classic page a model is found, chosen and shown through
// its stored copy; in the console the sidebar's entries are reached with the
// wheel while the status bar stays at the foot. Screenshots of the screen go
// to test-artifacts/.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { classicAreasLayout } from './classicLayout';
import { consoleFrameFits, consoleFrameLayout } from './consoleFrameLayout';
import { consoleAccount } from './consoleJourney';
import { openConsole, startJourney, type Journey } from './journeySteps';
import { e2eProgram, type ProgramSession } from './programSession';

// A measure's answer as [key, value] pairs in key order (the web view's
// driver answers an object's keys in an order of its own), as script text.
const inKeyOrder = (measure: () => object) =>
  `const found = (${measure.toString()})();
   return Object.keys(found).sort().map((key) => [key, found[key]]);`;
const pairs = (expected: object) => Object.entries(expected).sort(([a], [b]) => (a < b ? -1 : 1));

const areasFit = pairs({ cramped: [], offSide: [], sideways: [] });

const sizes = [
  ['short', 1600, 400],
  ['narrow', 500, 800],
] as const;

describe.runIf(e2eProgram)('both interfaces in short and narrow program windows', () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 30_000);

  // Resizes the program's window with X's own request.
  async function resize(width: number, height: number) {
    const window = await program.xdotool('search', '--onlyvisible', '--name', '^Vaskor Client');
    await program.xdotool('windowsize', window.split('\n')[0]!, String(width), String(height));
    await until('the window size', 'return [innerWidth, innerHeight];', [width, height]);
  }

  // Moves the X pointer over the middle of the element `selector` names.
  async function pointerOver(selector: string) {
    const [x, y] = await run<[number, number]>(
      `const box = document.querySelector(arguments[0]).getBoundingClientRect();
       return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
      selector,
    );
    const window = await program.xdotool('search', '--onlyvisible', '--name', '^Vaskor Client');
    const geometry = await program.xdotool('getwindowgeometry', '--shell', window.split('\n')[0]!);
    const origin = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
    await program.xdotool('mousemove', String(x + Number(origin.X)), String(y + Number(origin.Y)));
  }

  beforeAll(async () => {
    journey = await startJourney('window-sizes');
    ({ service, program } = journey);
  });

  afterAll(() => journey?.close());

  it('lets a model be found, chosen and shown in the classic page', async () => {
    const alice = consoleAccount(service, 'alice');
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
      'the models',
      `return /^[1-9]/.test(document.getElementById('stat')?.textContent ?? '');`,
      true,
    );
    // models whose runs have all ended, with stored results
    const runs = (
      service.state.runs as unknown as {
        chid: string;
        account_id: string;
        phase: string;
        close_ms?: number;
      }[]
    ).filter((r) => r.account_id === service.state.org.account_id);
    const stored = [
      ...new Set(
        runs
          .filter((r) => r.phase === 'stored' && runs.every((o) => o.chid !== r.chid || o.close_ms))
          .map((r) => r.chid),
      ),
    ];
    for (const [name, width, height] of sizes) {
      const chid = stored[name === 'short' ? 0 : 1]!;
      await resize(width, height);
      await until('the classic areas', inKeyOrder(classicAreasLayout), areasFit);
      // typed into the search, then the entry, the Storage panel and the
      // Output Log tab clicked
      await program.xClick(`return document.getElementById('search');`);
      await program.xdotool('key', 'ctrl+a', 'BackSpace');
      await program.xdotool('type', '--delay', '20', chid);
      await until('the typed text', `return document.getElementById('search').value;`, chid);
      await until(
        'the model found',
        `return [...document.querySelectorAll('#model-list li')].map((li) => li.id);`,
        [chid],
      );
      await program.xClick(`return document.getElementById(arguments[0]);`, chid);
      await until(
        'the model chosen',
        `return document.getElementById(arguments[0]).classList.contains('current-model');`,
        true,
        [chid],
      );
      await program.xClick(`return document.querySelector('#s3-panel .rep-logo');`);
      await until(
        'its stored copy',
        `return document.getElementById('s3-panel').classList.contains('active-rep');`,
        true,
      );
      await program.xClick(`return document.getElementById('simple-tab-3');`);
      await until(
        'its charts',
        `return [...document.querySelectorAll('#simple-tabpanel-3 .chartSpace')]
           .map((space) => space.id + (space.querySelector('svg') ? '' : ': ' + space.textContent));`,
        ['hrrChartSpace', 'runChartSpace'],
      );
      expect(await run(inKeyOrder(classicAreasLayout))).toEqual(areasFit);
      await program.screenshotScreen(`window-sizes-classic-${name}.png`);
    }
  });

  it('keeps the console sidebar and status bar in place', async () => {
    await resize(1600, 1000);
    await openConsole(program, service, 'alice');
    for (const [name, width, height] of sizes) {
      await resize(width, height);
      await until('the console frame', inKeyOrder(consoleFrameLayout), pairs(consoleFrameFits));
      // the real wheel over the sidebar, then a click on its last page entry
      await pointerOver('.sidebar-entries');
      await program.xdotool('click', '--repeat', '6', '5');
      await until('the page not scrolled', 'return document.scrollingElement.scrollTop;', 0);
      await program.xClick(
        `return [...document.querySelectorAll('aside.sidebar nav[aria-label="Pages"] a')].at(-1);`,
      );
      await until('the settings page', 'return location.hash;', '#/settings');
      await until(
        'the settings drawn',
        `return document.querySelector('.page')?.innerText.includes('Microsoft profile');`,
        true,
      );
      await until('the console frame', inKeyOrder(consoleFrameLayout), pairs(consoleFrameFits));
      await program.screenshotScreen(`window-sizes-console-${name}.png`);
    }
  });
});
