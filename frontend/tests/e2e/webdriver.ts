// A small WebDriver client for the real program: WebKitWebDriver starts the
// program with automation on and drives its web view.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

async function waitUntil<T>(
  what: string,
  probe: () => Promise<T | undefined>,
  ms: number,
): Promise<T> {
  const end = Date.now() + ms;
  let last: unknown;
  while (Date.now() < end) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ''}`);
}

export class WebDriverSession {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private async command<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { value: T & { error?: string; message?: string } };
    if (!response.ok) throw new Error(`${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }

  // Runs `script` in the page; it calls arguments[arguments.length - 1] with its result.
  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.command<T>('POST', '/execute/async', { script, args });
  }

  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.command<T>('POST', '/execute/sync', { script, args });
  }

  // Types `text` into the first element matching `css`; for a file input,
  // the path of the file to choose.
  async sendKeys(css: string, text: string): Promise<void> {
    const found = await this.command<Record<string, string>>('POST', '/element', {
      using: 'css selector',
      value: css,
    });
    const element = Object.values(found)[0];
    await this.command('POST', `/element/${element}/value`, { text });
  }

  // Clicks the first element matching `css` as the user would (the web
  // view takes it for a user's gesture, as it does not a script's click()).
  async click(css: string): Promise<void> {
    const found = await this.command<Record<string, string>>('POST', '/element', {
      using: 'css selector',
      value: css,
    });
    await this.command('POST', `/element/${Object.values(found)[0]}/click`, {});
  }

  // The handles of the session's windows.
  windowHandles(): Promise<string[]> {
    return this.command<string[]>('GET', '/window/handles');
  }

  // The text of the page's open alert or confirmation; fails while none is open.
  alertText(): Promise<string> {
    return this.command<string>('GET', '/alert/text');
  }

  // Answers the page's open alert or confirmation with OK.
  acceptAlert(): Promise<unknown> {
    return this.command('POST', '/alert/accept', {});
  }

  url(): Promise<string> {
    return this.command<string>('GET', '/url');
  }

  // The window's content as a PNG.
  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.command<string>('GET', '/screenshot'), 'base64');
  }

  // Sets the window's outer size.
  setWindowSize(width: number, height: number): Promise<unknown> {
    return this.command('POST', '/window/rect', { width, height });
  }

  setScriptTimeout(ms: number): Promise<unknown> {
    return this.command('POST', '/timeouts', { script: ms });
  }

  async close(): Promise<void> {
    await this.command('DELETE', '');
  }
}

export interface Driver {
  session: WebDriverSession;
  stop(): Promise<void>;
}

// Starts WebKitWebDriver and a session that launches `binary` with `args`.
export async function startProgram(
  binary: string,
  args: string[],
  env: NodeJS.ProcessEnv,
  log: (line: string) => void,
): Promise<Driver> {
  const port = await freePort();
  const driver: ChildProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout?.on('data', (d) => log(String(d)));
  driver.stderr?.on('data', (d) => log(String(d)));
  const base = `http://127.0.0.1:${port}`;
  // Once ended (by the signal below, too), it is not stopped again.
  const stopDriver = () =>
    new Promise<void>((resolve) => {
      if (driver.exitCode !== null || driver.signalCode !== null) return resolve();
      driver.once('exit', () => resolve());
      driver.kill('SIGTERM');
    });
  try {
    await waitUntil(
      'WebKitWebDriver',
      async () => ((await fetch(`${base}/status`)).ok ? true : undefined),
      20_000,
    );
    const created = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
      }),
    });
    const answer = (await created.json()) as {
      value: { sessionId?: string; error?: string; message?: string };
    };
    if (!created.ok || !answer.value.sessionId) {
      throw new Error(`no WebDriver session: ${answer.value.error}: ${answer.value.message}`);
    }
    const session = new WebDriverSession(base, answer.value.sessionId);
    return {
      session,
      stop: async () => {
        await session.close().catch(() => undefined);
        await stopDriver();
      },
    };
  } catch (error) {
    await stopDriver();
    throw error;
  }
}

// A virtual X display for the program's window.
export async function startXvfb(): Promise<{ display: string; stop(): Promise<void> }> {
  const xvfb = spawn(
    'Xvfb',
    ['-displayfd', '1', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    {
      stdio: ['ignore', 'pipe', 'ignore'],
    },
  );
  const display = await new Promise<string>((resolve, reject) => {
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    xvfb.stdout?.once('data', (d) => resolve(`:${String(d).trim()}`));
  });
  return {
    display,
    stop: () =>
      new Promise<void>((resolve) => {
        if (xvfb.exitCode !== null) return resolve();
        xvfb.once('exit', () => resolve());
        xvfb.kill('SIGTERM');
      }),
  };
}
