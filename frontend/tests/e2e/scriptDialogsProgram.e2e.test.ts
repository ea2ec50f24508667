// The pages' confirm and alert as the program's own dialogs, in the real
// program under Xvfb started as a user starts it: without automation, so
// without WebDriver (a WebDriver session answers only WebKit's own dialogs,
// so under automation the program leaves them to WebKit). Against the fake
// service. A first start under WebDriver saves a sign-in and notes where the
// account's row, the model search, the running model found by it and the
// Stop button are drawn; the second start, on the same home folder, is driven
// with real X input only: "Stop" asks in a window of its own titled with the
// program's name and modal to the program's window; Escape there keeps the
// run going; asked again, Return stops it (the service sees the stop) and the
// page shows the outcome in a second such dialog. Screenshots of the whole
// screen go to test-artifacts/script-dialogs-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { execFile, type ChildProcess } from 'node:child_process';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type FakeRun,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import {
  e2eProgram,
  e2eServicePort,
  startProgramSession,
  stopProgram,
  type ProgramSession,
} from './programSession';

const runFile = promisify(execFile);

// The product name, which the program's window is titled with.
const productName = 'Vaskor Client';

type Point = [number, number];

// A window beside the program's, as X knows it.
interface XWindow {
  name: string;
  // The window it stands over (decimal id), if any.
  transientFor: string;
  modal: boolean;
}

describe.runIf(e2eProgram)('page dialogs in the program started without automation', () => {
  let service: RunningFakeService;
  let session: ProgramSession;
  let program: ChildProcess | undefined;
  const programLog: string[] = [];
  const requests: string[] = [];
  let running: FakeRun;
  // Where things are drawn in the window (window coordinates).
  const at: Record<'row' | 'search' | 'model' | 'stop', Point> = {
    row: [0, 0],
    search: [0, 0],
    model: [0, 0],
    stop: [0, 0],
  };

  const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));
  const xdotool = (...args: string[]) => session.xdotool(...args);
  const onDisplay = () => ({ env: { ...process.env, DISPLAY: session.display } });
  const visibleWindows = async () =>
    (await xdotool('search', '--onlyvisible', '--name', '.').catch(() => ''))
      .split('\n')
      .filter(Boolean);

  // The program's window: titled with the product name, and not a dialog.
  async function mainWindow(): Promise<string> {
    for (let i = 0; i < 300; i++) {
      for (const id of await visibleWindows()) {
        const name = await xdotool('getwindowname', id);
        if (name.startsWith(`${productName} v`)) return id;
      }
      await pause(200);
    }
    throw new Error(`no program window; log: ${programLog.join('').slice(-1500)}`);
  }

  // The visible windows other than `main`.
  async function besides(main: string): Promise<XWindow[]> {
    const found: XWindow[] = [];
    for (const id of await visibleWindows()) {
      if (id === main) continue;
      // A window may be gone by now.
      const stdout = await runFile(
        'xprop',
        ['-id', id, '-notype', '_NET_WM_NAME', 'WM_TRANSIENT_FOR', '_NET_WM_STATE'],
        onDisplay(),
      ).then(
        (done) => done.stdout,
        () => '',
      );
      if (stdout === '') continue;
      const transient = /WM_TRANSIENT_FOR: window id # (0x[0-9a-f]+)/.exec(stdout)?.[1];
      found.push({
        name: /_NET_WM_NAME = "(.*)"/.exec(stdout)?.[1] ?? '',
        transientFor: transient === undefined ? '' : String(Number(transient)),
        modal: /_NET_WM_STATE = .*_NET_WM_STATE_MODAL/.test(stdout),
      });
    }
    return found;
  }

  async function clickAt([x, y]: Point) {
    const geometry = await xdotool('getwindowgeometry', '--shell', await mainWindow());
    const origin = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
    await xdotool('mousemove', String(x + Number(origin.X)), String(y + Number(origin.Y)));
    await xdotool('click', '1');
  }

  // What shows beside the program's window, once something does.
  async function shownBeside(main: string): Promise<XWindow[]> {
    let shown: XWindow[] = [];
    for (let i = 0; i < 150 && shown.length === 0; i++) {
      await pause(200);
      shown = await besides(main);
    }
    return shown;
  }

  // Searches for the running model, selects it and asks to stop it, again
  // until a window shows beside the program's (the account's list is drawn
  // some time after it opens, and may take the search field's text with it).
  async function askToStop(main: string): Promise<XWindow[]> {
    let shown: XWindow[] = [];
    for (let round = 0; round < 20 && shown.length === 0; round++) {
      await clickAt(at.search);
      await xdotool('key', 'ctrl+a');
      await xdotool('type', running.chid);
      await clickAt(at.model);
      await pause(500);
      await clickAt(at.stop);
      for (let i = 0; i < 25 && shown.length === 0; i++) {
        await pause(200);
        shown = await besides(main);
      }
    }
    return shown;
  }

  async function closed(main: string) {
    for (let i = 0; i < 100 && (await besides(main)).length > 0; i++) await pause(200);
    expect(await besides(main)).toEqual([]);
  }

  beforeAll(async () => {
    service = await startFakeService({
      port: e2eServicePort,
      onRequest: (req, url) => requests.push(`${req.method} ${url.pathname}`),
    });
    const alice = service.state.users.find((u) => u.username === 'alice')!;
    running = service.state.runs.find(
      (r) => r.phase === 'running' && r.account_id === alice.account_id,
    )!;
    session = await startProgramSession({ name: 'script-dialogs' });
    await session.untilEqual('the first page', 'return document.readyState', 'complete');
    await session.run(
      `localStorage.setItem('VaskorCredentials', arguments[0]); location.reload();`,
      JSON.stringify({
        [`vaskor.${alice.account_id}.${alice.id}`]: {
          type: 'vaskor',
          account_id: alice.account_id,
          token: service.issueToken(alice),
        },
      }),
    );
    // The middle of what `find` answers, where it is drawn now.
    const middle = (find: string, ...args: unknown[]) =>
      session.until<Point>(
        'the place of an element',
        `const element = (function () { ${find} }).apply(null, arguments);
         if (!element) return null;
         const box = element.getBoundingClientRect();
         if (box.bottom > innerHeight || box.right > innerWidth) return null;
         return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
        args,
      );
    at.row = await middle(`return document.querySelector('#account-list .cred-selection-button');`);
    await clickAt(at.row);
    // The account's models are listed before the search is typed: a field
    // clicked while the account still opens may lose its focus again.
    await session.until(
      'the account’s models',
      `return document.querySelectorAll('.model-label').length > 1 || null;`,
    );
    at.search = await middle(`return document.getElementById('search');`);
    await clickAt(at.search);
    await session.untilEqual(
      'the search field focused',
      `return document.activeElement && document.activeElement.id;`,
      'search',
    );
    await xdotool('type', running.chid);
    at.model = await middle(
      `const models = document.querySelectorAll('.model-label');
       return models.length === 1 && models[0].closest('[id]').id === arguments[0]
         ? models[0] : null;`,
      running.chid,
    );
    await clickAt(at.model);
    await session.untilEqual(
      'the running panel',
      `return document.getElementById('ec2-panel').classList.contains('rep-present');`,
      true,
    );
    at.stop = await middle(
      `return [...document.querySelectorAll('#ec2-panel button')].find((b) => b.textContent === 'Stop');`,
    );
    // The program again as a user starts it, on the same home folder and
    // display.
    program = await session.startAsUser(programLog);
  }, 180_000);

  afterAll(async () => {
    await stopProgram(program);
    await session?.close();
    await service?.close();
  });

  it('asks to stop in a dialog of the program and stops only when confirmed', async () => {
    const window = await mainWindow();
    requests.length = 0;
    // The account opens from the chooser; its models are asked for.
    for (let i = 0; i < 10 && !requests.some((r) => r.endsWith('/runs')); i++) {
      await clickAt(at.row);
      for (let j = 0; j < 25 && !requests.some((r) => r.endsWith('/runs')); j++) await pause(200);
    }
    expect(requests.some((r) => r.endsWith('/runs'))).toBe(true);

    // The program's own dialog, modal to its window.
    const dialog: XWindow = {
      name: productName,
      transientFor: String(Number(window)),
      modal: true,
    };
    expect(await askToStop(window)).toEqual([dialog]);
    await session.screenshotScreen('script-dialogs-1-stop-asked.png');
    await xdotool('key', 'Escape');
    await closed(window);

    // Asked again: the first answer sent nothing; this one stops the run.
    expect(await askToStop(window)).toEqual([dialog]);
    const stops = () => requests.filter((r) => r.startsWith('PUT ') && r.endsWith('/stop'));
    expect(stops()).toEqual([]);
    expect(running.close_ms).toBeUndefined();
    await xdotool('key', 'Return');
    for (let i = 0; i < 150 && stops().length === 0; i++) await pause(200);
    expect(stops()).toEqual([`PUT /v5/runs/${running.run_id}/stop`]);
    expect(running.close_ms).toBeDefined();

    // The outcome, in such a dialog too.
    expect(await shownBeside(window)).toEqual([dialog]);
    await session.screenshotScreen('script-dialogs-2-stop-outcome.png');
    await xdotool('key', 'Return');
    await closed(window);
    expect(program?.exitCode).toBeNull();
  }, 240_000);
});
