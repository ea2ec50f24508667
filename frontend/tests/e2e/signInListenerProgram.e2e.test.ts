// The program's sign-in listener against another local process, in the real
// program under Xvfb against the fake service: while the user signs in with
// username and password in the browser, a local process connects to the
// loopback port the sign-in page was handed, sends a chunked body without end,
// then a form without the request's state. The listener stops reading the
// first after its body limit and answers the second with its "Sign-in not
// accepted" page; the user's own sign-in then signs in. The classic dialog is
// driven with real X input (xdotool).
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { connect } from 'node:net';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import {
  e2eProgram,
  e2eServicePort,
  startProgramSession,
  type ProgramSession,
} from './programSession';
import { installSystemBrowser, type SystemBrowser } from './systemBrowser';

interface ServiceUser {
  id: string;
  username: string;
  account_id: string;
  password: string;
}

// Sends a chunked body on `port` until the listener no longer takes it or
// `most` bytes have gone; answers the bytes the connection took.
function sendEndlessBody(port: number, most: number): Promise<number> {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    const chunk = Buffer.from(`1000\r\n${'a'.repeat(0x1000)}\r\n`);
    let taken = 0;
    let ended = false;
    const end = () => {
      if (ended) return;
      ended = true;
      socket.destroy();
      resolve(taken);
    };
    const pump = () => {
      while (!ended && taken < most) {
        const flushed = socket.write(chunk, (error) => {
          if (!error) taken += chunk.length;
        });
        if (!flushed) return;
      }
      if (taken >= most) end();
    };
    socket.on('connect', () => {
      socket.write('POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n');
      pump();
    });
    socket.on('drain', pump);
    socket.on('error', end);
    socket.on('close', end);
  });
}

// Posts `body` as a form on `port`; answers the raw response.
function postForm(port: number, body: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1');
    let response = '';
    socket.on('connect', () =>
      socket.write(
        'POST / HTTP/1.1\r\nHost: localhost\r\n' +
          'Content-Type: application/x-www-form-urlencoded\r\n' +
          `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`,
      ),
    );
    socket.on('data', (data) => (response += data.toString('utf8')));
    socket.on('end', () => resolve(response));
    socket.on('error', reject);
  });
}

describe.runIf(e2eProgram)('the sign-in listener of the program under Xvfb', () => {
  let service: RunningFakeService;
  let work: string;
  let browser: SystemBrowser;
  let program: ProgramSession;

  const dialogTitles = `return [...document.querySelectorAll('[role="dialog"] h2')].map((h) => h.textContent);`;
  const byText = `return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent === arguments[1]);`;
  const savedIds = `return Object.keys(JSON.parse(localStorage.getItem('VaskorCredentials') ?? '{}')).sort();`;

  beforeAll(async () => {
    service = await startFakeService({ port: e2eServicePort });
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-sign-in-listener-'));
    browser = await installSystemBrowser(work, '', () => program.log.join(''));
    program = await startProgramSession({ name: 'sign-in-listener', env: { PATH: browser.path } });
    await program.untilEqual('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await browser?.close();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  it('cuts off an endless body, refuses a form of no sign-in, and still takes the user’s', async () => {
    await program.untilEqual('the sign-in dialog', dialogTitles, [
      'Select an account:',
      'Add another account',
    ]);
    const alice = (service.state.users as unknown as ServiceUser[]).find(
      (u) => u.username === 'alice',
    )!;
    let taken = 0;
    let refused = '';
    await program.xClick(byText, '[role="dialog"] button', 'Sign in with username and password');
    const signIn = await browser.inBrowser(`${service.origin}/login?`, async (page) => {
      const redirect = new URL(page.url()).searchParams.get('redirect_uri') ?? '';
      const port = Number(new URL(redirect).port);
      taken = await sendEndlessBody(port, 256 << 20);
      refused = await postForm(port, 'token=forged&state=not-this-sign-in');
      await page.fill('#account_id', alice.account_id);
      await page.fill('#username', 'alice');
      await page.fill('#password', alice.password);
      await page.click('button[type=submit]');
    });
    // 64 KB read, the rest only what the sockets buffer on the way.
    expect(taken).toBeLessThan(32 << 20);
    expect(refused).toMatch(/^HTTP\/1\.1 400 /);
    expect(refused).toContain('Sign-in not accepted');
    expect(signIn.answer).toContain('Sign-in received');
    await program.untilEqual('alice saved', savedIds, [`vaskor.${alice.account_id}.${alice.id}`]);
    expect(program.log.join('')).toContain(
      'could not read sign-in callback: the request body is larger than 64 KB',
    );
  });
});
