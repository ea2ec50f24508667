// The page's web process killed under the real program (under Xvfb, against
// the fake service): the program logs the end with its reason and loads the
// page again, which reads its sign-ins from its stores as at start and goes
// on answering the user; killed a third time within the minute, the page is
// given up and the program says so in a message of its own, titled with the
// product name and standing over its window.
// A WebDriver session ends with the web process it drives, so a first start
// under WebDriver only saves a sign-in and notes where its account's row is
// drawn; the second start, on the same home folder, is the program as a user
// starts it, driven with real X input only: a click on the row after each
// reload must reach the service. Screenshots of the whole screen go to
// test-artifacts/web-process-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { execFile, type ChildProcess } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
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
const productName = 'Vaskor Client';
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe.runIf(e2eProgram)('the page whose web process ended, in the program', () => {
  let service: RunningFakeService;
  let session: ProgramSession;
  let program: ChildProcess | undefined;
  const programLog: string[] = [];
  const log = () => programLog.join('');
  const requests: string[] = [];
  // Where the saved sign-in's row is drawn (window coordinates).
  let row: [number, number] = [0, 0];

  // The web processes of the program (those that run with its home folder).
  async function webProcesses(): Promise<number[]> {
    const found: number[] = [];
    for (const pid of await readdir('/proc')) {
      if (!/^\d+$/.test(pid)) continue;
      const name = await readFile(`/proc/${pid}/comm`, 'latin1').catch(() => '');
      if (!name.startsWith('WebKitWebProces')) continue;
      const environ = await readFile(`/proc/${pid}/environ`, 'latin1').catch(() => '');
      if (environ.split('\0').includes(`HOME=${session.home}`)) found.push(Number(pid));
    }
    return found;
  }

  async function killWebProcess(): Promise<number> {
    let pids: number[] = [];
    for (let i = 0; i < 150 && pids.length === 0; i++) {
      pids = await webProcesses();
      if (pids.length === 0) await pause(200);
    }
    expect(pids).toHaveLength(1);
    process.kill(pids[0]!, 'SIGKILL');
    return pids[0]!;
  }

  const count = (pattern: RegExp) => log().match(new RegExp(pattern.source, 'g'))?.length ?? 0;
  async function untilLogged(pattern: RegExp, times: number) {
    for (let i = 0; i < 300 && count(pattern) < times; i++) await pause(200);
    expect(count(pattern), log().slice(-2000)).toBe(times);
  }

  const xdotool = (...args: string[]) => session.xdotool(...args);
  const onDisplay = () => ({ env: { ...process.env, DISPLAY: session.display } });

  // The program's window: titled with the product name, and not a dialog.
  async function mainWindow(): Promise<string> {
    for (let i = 0; i < 300; i++) {
      const found = await xdotool('search', '--onlyvisible', '--name', `^${productName} v`).catch(
        () => '',
      );
      if (found !== '') return found.split('\n')[0]!;
      await pause(200);
    }
    throw new Error(`no program window; log: ${log().slice(-1500)}`);
  }

  // The visible windows other than `main`: their titles and the window
  // they stand over.
  async function besides(main: string) {
    const ids = (await xdotool('search', '--onlyvisible', '--name', '.').catch(() => ''))
      .split('\n')
      .filter((id) => id !== '' && id !== main);
    const found: { name: string; over: string }[] = [];
    for (const id of ids) {
      const props = await runFile(
        'xprop',
        ['-id', id, '-notype', '_NET_WM_NAME', 'WM_TRANSIENT_FOR'],
        onDisplay(),
      ).then(
        (done) => done.stdout,
        () => '',
      );
      if (props === '') continue;
      const over = /WM_TRANSIENT_FOR: window id # (0x[0-9a-f]+)/.exec(props)?.[1];
      found.push({
        name: /_NET_WM_NAME = "(.*)"/.exec(props)?.[1] ?? '',
        over: over === undefined ? '' : String(Number(over)),
      });
    }
    return found;
  }

  // Clicks the account's row until the page asks the service for its runs:
  // the page is drawn and answers the user.
  async function pageAnswers(): Promise<boolean> {
    requests.length = 0;
    const asked = () => requests.some((r) => r.endsWith('/runs'));
    for (let round = 0; round < 30 && !asked(); round++) {
      const geometry = await xdotool('getwindowgeometry', '--shell', await mainWindow());
      const origin = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
      await xdotool(
        'mousemove',
        String(row[0] + Number(origin.X)),
        String(row[1] + Number(origin.Y)),
        'click',
        '1',
      );
      for (let i = 0; i < 10 && !asked(); i++) await pause(200);
    }
    return asked();
  }

  beforeAll(async () => {
    service = await startFakeService({
      port: e2eServicePort,
      onRequest: (req, url) => requests.push(`${req.method} ${url.pathname}`),
    });
    session = await startProgramSession({ name: 'web-process' });
    await session.untilEqual('the first page', 'return document.readyState', 'complete');
    const alice = service.state.users.find((u) => u.username === 'alice')!;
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
    row = await session.until<[number, number]>(
      'the saved sign-in',
      `const element = document.querySelector('#account-list .cred-selection-button');
       if (!element) return null;
       const box = element.getBoundingClientRect();
       return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
    );
    // The program again as a user starts it, on the same home folder and
    // display.
    program = await session.startAsUser(programLog, { VASKOR_LOG: 'info' });
  }, 180_000);

  afterAll(async () => {
    await stopProgram(program);
    await session?.close();
    await service?.close();
  });

  it('loads the page again after its web process was killed, and gives up on the third', async () => {
    const ended =
      /the page's web process ended \(the web process crashed\); loading the page again/;
    const loaded = /window main: page loaded/;
    await untilLogged(loaded, 1);
    expect(await pageAnswers()).toBe(true);
    for (let round = 1; round <= 2; round++) {
      const killed = await killWebProcess();
      await untilLogged(ended, round);
      await untilLogged(loaded, round + 1);
      // A new web process shows the page anew, read from its stores, and
      // it answers the user.
      expect(await webProcesses()).not.toContain(killed);
      expect(await pageAnswers(), log().slice(-2000)).toBe(true);
      await session.screenshotScreen(`web-process-${round}-page-loaded-again.png`);
    }

    await killWebProcess();
    await untilLogged(
      /the page's web process ended \(the web process crashed\), 3 times within a short time; the page is not loaded again/,
      1,
    );
    expect(count(ended)).toBe(2);
    const main = await mainWindow();
    let shown: { name: string; over: string }[] = [];
    for (let i = 0; i < 150 && shown.length === 0; i++) {
      await pause(200);
      shown = await besides(main);
    }
    expect(shown).toEqual([{ name: productName, over: String(Number(main)) }]);
    await session.screenshotScreen('web-process-3-given-up.png');
    // The page is not loaded again.
    await pause(2000);
    expect(count(loaded)).toBe(3);
    expect(program?.exitCode).toBeNull();
  }, 240_000);
});
