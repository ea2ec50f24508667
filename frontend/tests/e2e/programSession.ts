// The real program under Xvfb, driven through WebKitWebDriver, for the tests
// that run it: a fresh home folder (so a fresh data folder), the program's
// log gathered, scripts run in its page, polling until the page answers,
// screenshots into test-artifacts/, and a restart on the same home folder.
// The program is the one VASKOR_E2E_PROGRAM names, built with its service
// addresses at http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT
// (scripts/test.d/60-pages-e2e.sh).
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { startProgram, startXvfb, type Driver } from './webdriver';

const runFile = promisify(execFile);

export const e2eProgram = process.env.VASKOR_E2E_PROGRAM || undefined;
export const e2eServicePort = Number(process.env.VASKOR_E2E_SERVICE_PORT ?? 0);
export const e2eIdentityPort = Number(process.env.VASKOR_E2E_IDENTITY_PORT ?? 0);
export const artifacts = resolve(import.meta.dirname, '../../../test-artifacts');
// Where the program's own pages are served from.
export const programOrigin = 'vaskor://localhost';

export interface ProgramSessionOptions {
  // Names the scratch folder, for a reader of /tmp.
  name: string;
  // The program to start; by default the one VASKOR_E2E_PROGRAM names.
  program?: string;
  // Extra environment for the program (on top of a minimal one).
  env?: NodeJS.ProcessEnv;
  // Arguments for the program.
  args?: string[];
}

export interface ProgramSession {
  readonly driver: Driver;
  // The program's and the driver's output, as it came.
  readonly log: string[];
  // The scratch folder; `home` is the program's HOME inside it.
  readonly work: string;
  readonly home: string;
  readonly display: string;
  // Runs `script` in the page (synchronously) with `args` as arguments[].
  run<T>(script: string, ...args: unknown[]): Promise<T>;
  // Polls `script` until it answers something other than null or undefined;
  // fails with the last answer, the page's address and text, and the log.
  until<T>(what: string, script: string, args?: unknown[], ms?: number): Promise<T>;
  // Polls `script` until its answer equals `expected` (compared as JSON).
  untilEqual<T>(
    what: string,
    script: string,
    expected: T,
    args?: unknown[],
    ms?: number,
  ): Promise<void>;
  // Writes the window's content to test-artifacts/<name> once it has been drawn.
  screenshot(name: string): Promise<void>;
  // Real X input on the program's display (what WebDriver cannot do: a
  // right-click that a native menu answers); answers xdotool's output.
  xdotool(...args: string[]): Promise<string>;
  // A real click of the X server in the middle of the element that the
  // function body `find` answers (called with `args`), scrolled into view.
  xClick(find: string, ...args: unknown[]): Promise<void>;
  // Writes the whole screen, native menus and dialogs included, to
  // test-artifacts/<name>.
  screenshotScreen(name: string): Promise<void>;
  // Stops the program and starts it again on the same home folder.
  restart(): Promise<void>;
  // Ends the WebDriver session and its program, waits until the program's
  // window is gone from the display, and starts the program again as a user
  // starts it (no automation), on the same home folder and display, with
  // `env` added; its output goes to `log`. Stop it with `stopProgram`.
  startAsUser(log: string[], env?: Record<string, string>): Promise<ChildProcess>;
  // Stops the program (and the display, and removes the scratch folder).
  close(): Promise<void>;
}

export async function startProgramSession(options: ProgramSessionOptions): Promise<ProgramSession> {
  const binary = options.program ?? e2eProgram;
  if (!binary) throw new Error('VASKOR_E2E_PROGRAM names no program');
  const work = await mkdtemp(join(tmpdir(), `vaskor-e2e-${options.name}-`));
  const home = join(work, 'home');
  await mkdir(home);
  await mkdir(artifacts, { recursive: true });
  const xvfb = await startXvfb();
  const log: string[] = [];
  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH,
    HOME: home,
    DISPLAY: xvfb.display,
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    LANG: 'C.UTF-8',
    VASKOR_AUTOMATION: '1',
    ...options.env,
  };

  const launch = async () => {
    const started = await startProgram(binary, options.args ?? [], env, (line) => log.push(line));
    await started.session.setScriptTimeout(60_000);
    return started;
  };
  let driver: Driver;
  try {
    driver = await launch();
  } catch (error) {
    await xvfb.stop();
    await rm(work, { recursive: true, force: true });
    throw error;
  }

  const run = <T>(script: string, ...args: unknown[]) => driver.session.execute<T>(script, args);

  async function failure(what: string, last: unknown): Promise<Error> {
    const where = await run<string>(
      'return location.href + " | " + document.body.innerText.slice(0, 400);',
    ).catch((error: unknown) => String(error));
    const lastText = last instanceof Error ? last.message : JSON.stringify(last);
    return new Error(
      `${what}: last ${lastText}; page: ${where}; log: ${log.join('').slice(-1500)}`,
    );
  }

  async function until<T>(what: string, script: string, args: unknown[] = [], ms = 60_000) {
    const end = Date.now() + ms;
    let last: unknown;
    while (Date.now() < end) {
      try {
        last = await run<T | null | undefined>(script, ...args);
        if (last !== null && last !== undefined) return last as T;
      } catch (error) {
        last = error;
      }
      await new Promise((r) => setTimeout(r, 200));
    }
    throw await failure(what, last);
  }

  async function untilEqual<T>(
    what: string,
    script: string,
    expected: T,
    args: unknown[] = [],
    ms = 60_000,
  ) {
    const end = Date.now() + ms;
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
    throw await failure(what, last);
  }

  // The web view's snapshot waits for its next drawing: a pixel in the
  // bottom-right corner changes shade shortly after it is asked for.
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

  const onDisplay = { env: { ...process.env, DISPLAY: xvfb.display } };
  const xdotool = async (...args: string[]) =>
    (await runFile('xdotool', args, onDisplay)).stdout.trim();
  // The web view fills the window, so page coordinates are the window's.
  const xClick = async (find: string, ...args: unknown[]) => {
    const [x, y] = await run<[number, number]>(
      `const element = (function () { ${find} }).apply(null, arguments);
       element.scrollIntoView({ block: 'center' });
       const box = element.getBoundingClientRect();
       return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
      ...args,
    );
    const window = await xdotool('search', '--onlyvisible', '--name', '^Vaskor Client');
    const geometry = await xdotool('getwindowgeometry', '--shell', window.split('\n')[0]!);
    const origin = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
    await xdotool(
      'mousemove',
      String(x + Number(origin.X)),
      String(y + Number(origin.Y)),
      'click',
      '1',
    );
  };
  const screenshotScreen = async (name: string) => {
    await runFile('import', ['-window', 'root', join(artifacts, name)], onDisplay);
  };

  return {
    get driver() {
      return driver;
    },
    log,
    work,
    home,
    display: xvfb.display,
    run,
    until,
    untilEqual,
    screenshot,
    xdotool,
    xClick,
    screenshotScreen,
    restart: async () => {
      await driver.stop();
      driver = await launch();
    },
    startAsUser: async (programLog: string[], env: Record<string, string> = {}) => {
      await driver.stop();
      const shown = () =>
        xdotool('search', '--onlyvisible', '--name', '^Vaskor Client').catch(() => '');
      for (let i = 0; i < 150 && (await shown()) !== ''; i++) {
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      if ((await shown()) !== '') throw new Error('the automated program’s window is still shown');
      const program = spawn(binary, [], {
        env: {
          PATH: process.env.PATH,
          HOME: home,
          DISPLAY: xvfb.display,
          WEBKIT_DISABLE_COMPOSITING_MODE: '1',
          LANG: 'C.UTF-8',
          ...env,
        },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      program.stdout?.on('data', (d) => programLog.push(String(d)));
      program.stderr?.on('data', (d) => programLog.push(String(d)));
      return program;
    },
    close: async () => {
      await driver.stop();
      await xvfb.stop();
      await rm(work, { recursive: true, force: true });
    },
  };
}

// Stops a program started with `startAsUser`, unless it has ended already.
export async function stopProgram(program: ChildProcess | undefined): Promise<void> {
  if (!program || program.exitCode !== null || program.signalCode !== null) return;
  const ended = new Promise((resolve) => program.once('exit', resolve));
  program.kill('SIGTERM');
  await ended;
}
