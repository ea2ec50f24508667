// The real program under Xvfb against the fake service, with the front-end
// core injected into its page: the service's browser sign-in and the
// Microsoft sign-in at the fake identity platform (the "system browser" is
// headless Chromium, told to trust that platform's certificate), then a run
// download through the download manager whose progress events reach the
// page, the files on disk, and the downloaded copy recorded as a local model
// with the progress of its .out file; and the classic model layer's download
// transaction, whose progress line the shell's events set, into a model's
// local folder. Runs when VASKOR_E2E_PROGRAM names a
// program built with its service addresses at
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT and its Microsoft sign-in host at
// 127.0.0.1:$VASKOR_E2E_IDENTITY_PORT (scripts/test.d/60-pages-e2e.sh).
import { chmod, mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import {
  AUTHORIZE_PATH,
  startIdentityPlatform,
  type RunningIdentityPlatform,
} from '../../../testing/fake-service/src/identity.mjs';
import { buildScript, launchChromium, type Browser } from './browser';
import { classicDownloadScript } from './classicDownloadScript';
import { pickAccountInBrowser, signInInBrowser } from './signInBrowser';
import { startProgram, startXvfb, type Driver } from './webdriver';

const program = process.env.VASKOR_E2E_PROGRAM;
const servicePort = Number(process.env.VASKOR_E2E_SERVICE_PORT ?? 0);
const identityPort = Number(process.env.VASKOR_E2E_IDENTITY_PORT ?? 0);
const password = 'e2e-password';

interface SignInAnswer {
  thrown?: string;
  success?: boolean;
  id?: string;
  credentials?: { type: string; token: string; account_id?: string };
  stages: string[];
}

interface DownloadAnswer {
  thrown?: string;
  started: boolean;
  busy: boolean;
  busyAfter: boolean;
  stages: string[];
  entry: { status: string; dir: string; error?: string };
  model?: { dir: string; sim: { start_time: number; last_time: number; end_time: number } };
  events: Record<
    string,
    { transaction_id: string; current_bytes: number; total_bytes: number | null }
  >[];
}

interface ClassicDownloadAnswer {
  thrown?: string;
  status: string;
  id: string;
  runId: string;
  lines: string[];
  notes: string;
  localDir: string | null;
}

describe.runIf(program)('the program under Xvfb against the fake service', () => {
  let service: RunningFakeService;
  let identity: RunningIdentityPlatform;
  let browser: Browser;
  let xvfb: Awaited<ReturnType<typeof startXvfb>>;
  let driver: Driver;
  let work: string;
  const log: string[] = [];

  beforeAll(async () => {
    service = await startFakeService({ port: servicePort, password });
    const core = await buildScript(join(import.meta.dirname, 'program', 'core.ts'), service.origin);
    identity = await startIdentityPlatform({ service, port: identityPort });
    browser = await launchChromium([`--ignore-certificate-errors-spki-list=${identity.spkiHash}`]);
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-program-'));
    // The program opens the sign-in page with xdg-open; this one notes the URL.
    const bin = join(work, 'bin');
    await mkdir(bin);
    await writeFile(
      join(bin, 'xdg-open'),
      `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(work, 'urls')}"\n`,
    );
    await chmod(join(bin, 'xdg-open'), 0o755);
    xvfb = await startXvfb();
    const env: NodeJS.ProcessEnv = {
      PATH: `${bin}:${process.env.PATH}`,
      HOME: join(work, 'home'),
      DISPLAY: xvfb.display,
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      LANG: 'C.UTF-8',
      // the program allows automation only when started for it
      VASKOR_AUTOMATION: '1',
    };
    await mkdir(env.HOME!);
    driver = await startProgram(program!, [], env, (line) => log.push(line));
    await driver.session.setScriptTimeout(180_000);
    for (let i = 0; i < 100; i++) {
      if ((await driver.session.execute<string>('return document.readyState')) === 'complete')
        break;
      await new Promise((r) => setTimeout(r, 100));
    }
    await driver.session.execute(`${core}\nreturn typeof window.vaskorCore;`);
  });

  afterAll(async () => {
    await driver?.stop();
    await xvfb?.stop();
    await browser?.close();
    await identity?.close();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  // The URLs the program has opened, one at a time.
  let urlsTaken = 0;
  async function nextSignInUrl(): Promise<string> {
    for (let i = 0; i < 300; i++) {
      const urls = (await readFile(join(work, 'urls'), 'utf8').catch(() => '')).split('\n');
      if (urls.length > urlsTaken + 1) return urls[urlsTaken++];
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('the program did not open the sign-in page');
  }

  // Starts a sign-in of the core in the program's page; answers its outcome.
  function startSignIn(how: 'signInWithPassword' | 'signInWithMicrosoft') {
    return driver.session.executeAsync<SignInAnswer>(
      `
      const done = arguments[arguments.length - 1];
      const stages = [];
      window.vaskorCore[arguments[0]]((stage) => stages.push(stage)).then(
        (result) => done(result.success
          ? { success: true, id: result.data.id, credentials: result.data.credentials, stages }
          : { success: false, stages }),
        (error) => done({ thrown: String(error), stages }));
    `,
      [how],
    );
  }

  // Checks a successful sign-in of the organisation's account and answers it.
  function expectSignedIn(
    result: SignInAnswer,
  ): SignInAnswer & Required<Pick<SignInAnswer, 'credentials'>> {
    expect(result.thrown).toBeUndefined();
    expect(result.success).toBe(true);
    expect(result.stages).toEqual(['browser', 'finishing']);
    const { account_id } = service.state.org;
    expect(result.credentials).toMatchObject({ type: 'vaskor', account_id });
    return result as SignInAnswer & Required<Pick<SignInAnswer, 'credentials'>>;
  }

  it('signs in with the password page in the browser', async () => {
    const signIn = startSignIn('signInWithPassword');
    const url = await nextSignInUrl();
    expect(url.startsWith(`${service.origin}/login?redirect_uri=http%3A%2F%2Flocalhost%3A`)).toBe(
      true,
    );
    const received = await signInInBrowser(browser.context, url, {
      accountId: service.state.org.account_id,
      username: 'alice',
      password,
    });
    expect(received).toContain('Sign-in received');
    const result = expectSignedIn(await signIn);
    const { account_id } = service.state.org;
    expect(result.id).toMatch(new RegExp(`^vaskor\\.${account_id}\\.[0-9a-f-]{36}$`));
  });

  it('signs in with Microsoft at the identity platform in the browser', async () => {
    const signIn = startSignIn('signInWithMicrosoft');
    const url = new URL(await nextSignInUrl());
    expect(`${url.origin}${url.pathname}`).toBe(`${identity.origin}${AUTHORIZE_PATH}`);
    expect(url.searchParams.get('redirect_uri')).toMatch(/^http:\/\/localhost:\d+$/);
    expect(url.searchParams.get('state')).toMatch(/^[A-Za-z0-9._~-]{43}$/);
    const received = await pickAccountInBrowser(browser.context, url.toString(), 'bob');
    expect(received).toContain('Sign-in received');
    const result = expectSignedIn(await signIn);
    // the service token the exchange gave is bob's
    const me = await fetch(`${service.origin}/v5/me`, {
      headers: { Authorization: `Bearer ${result.credentials.token}` },
    });
    expect(((await me.json()) as { data: { username: string } }).data.username).toBe('bob');
  });

  it('downloads a run into the recorded directory with progress reaching the page', async () => {
    const run = service.state.runs.find((r) => r.largeFileBytes)!;
    const dir = join(work, 'models', run.chid);
    const download = await driver.session.executeAsync<DownloadAnswer>(
      `
      const [runId, chid, dir] = arguments;
      const done = arguments[arguments.length - 1];
      const core = window.vaskorCore;
      const host = core.desktopAdapter;
      (async () => {
        const events = [];
        await window.__VASKOR__.listen('download-progress', (e) => events.push(e.payload));
        const db = await core.openDatabase('vaskor.e2e');
        await core.putLocalModel(db, host, chid, dir);
        const stages = new Set();
        let busy = false;
        let finished;
        const ended = new Promise((resolve) => (finished = resolve));
        core.onDownloadsChanged(() => {
          const entry = core.listDownloads().find((e) => e.chid === chid);
          stages.add(entry.progress.stage);
          if (entry.progress.stage === 'downloading') busy = busy || core.downloadsInProgress();
          if (entry.status !== 'running') finished(entry);
        });
        const started = await core.startDownload(db, host, { runId, chid });
        const entry = await ended;
        const model = await core.getLocalModel(db, chid);
        // the last events may follow the answer
        await new Promise((r) => setTimeout(r, 500));
        return {
          started, busy, busyAfter: core.downloadsInProgress(), stages: [...stages], events,
          entry: { status: entry.status, dir: entry.dir, error: entry.error },
          model: model && { dir: model.dir, sim: model.progress && model.progress.sim },
        };
      })().then(done, (error) => done({ thrown: String(error) }));
    `,
      [run.run_id, run.chid, dir],
    );
    expect(download.thrown).toBeUndefined();
    expect(download).toMatchObject({ started: true, busy: true, busyAfter: false });
    // (WebDriver hands an absent error back as null)
    expect(download.entry).toEqual({ status: 'done', dir, error: null });
    // the extraction events may follow the command's answer, after which the
    // download's own subscription has ended
    expect(download.stages).toEqual(expect.arrayContaining(['preparing', 'downloading']));

    // every event of this download carries the transaction id the page chose
    const ids = new Set(download.events.map((e) => Object.values(e)[0].transaction_id));
    expect(ids.size).toBe(1);
    expect([...ids][0]).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    const transfer = download.events.filter((e) => e.Download).map((e) => e.Download);
    // the first read of the body reports, then every MiB or quarter of a
    // second, and the end of the body; extraction at the same cadence
    expect(transfer.length).toBeGreaterThanOrEqual(2);
    expect(download.events.filter((e) => e.Extraction).length).toBeGreaterThanOrEqual(1);

    const snapshotId = run.snapshots.at(-1)!.id;
    const archive = await stat(join(dir, '.vaskor', run.run_id, snapshotId));
    expect(transfer.every((t) => t.total_bytes === archive.size)).toBe(true);
    expect(transfer.at(-1)?.current_bytes).toBe(archive.size);
    for (const suffix of ['.fds', '.out', '_hrr.csv', '_devc.csv', '.smv']) {
      expect((await stat(join(dir, run.chid + suffix))).size).toBeGreaterThan(0);
    }
    expect((await stat(join(dir, 'slices', `${run.chid}_1_1.sf`))).size).toBe(12 * 1024 * 1024);

    // the copy is the model's local copy, its progress read from the .out file by the shell
    expect(download.model).toEqual({
      dir,
      sim: { start_time: 0, last_time: run.end_time, end_time: run.end_time },
    });
    const reps = JSON.parse(
      await readFile(
        join(work, 'home', '.local', 'share', 'com.vaskor.client', 'localReps.json'),
        'utf8',
      ),
    );
    expect(reps).toEqual({ [run.chid]: dir });
  });

  it('runs a classic download transaction into the local folder with progress on its line', async () => {
    const classic = await buildScript(
      join(import.meta.dirname, 'program', 'classic.ts'),
      service.origin,
    );
    await driver.session.execute(`${classic}\nreturn typeof window.vaskorClassic;`);
    // the large stored run is the latest of its CHID
    const run = service.state.runs.find((r) => r.largeFileBytes)!;
    const dir = join(work, 'classic', run.chid);
    await mkdir(dir, { recursive: true });
    const token = service.issueToken(service.state.users[0]);
    const answer = await driver.session.executeAsync<ClassicDownloadAnswer>(
      classicDownloadScript(`
        const lines = [transaction.progressLine];
        transaction.updated.attach(() => {
          if (lines.at(-1) !== transaction.progressLine) lines.push(transaction.progressLine);
        });
        await new Promise((resolve) => {
          transaction.success.attach(resolve);
          transaction.failure.attach(resolve);
        });
        const local = await session.mList.local(chid);
        return {
          status: transaction.status,
          id: transaction.id,
          runId: model.latestRun().runId,
          lines,
          notes: transaction.notes,
          localDir: local ? local.dir : null,
        };`),
      [service.state.org.account_id, token, `${service.origin}/v5`, run.chid, dir],
    );
    expect(answer.thrown).toBeUndefined();
    expect(answer).toMatchObject({
      status: 'succeeded',
      runId: run.run_id,
      // what was under way is no longer said once it is over
      notes: '',
      // the folder record is left as it was
      localDir: dir,
    });
    expect(answer.id).toMatch(new RegExp(`^${run.chid}-\\d{1,5}$`));
    expect(answer.lines[0]).toBe('Locating in storage...');
    expect(answer.lines.at(-1)).toBe('Download complete.');
    // the shell's events of this transaction reached its progress line
    const archive = await stat(join(dir, '.vaskor', run.run_id, run.snapshots.at(-1)!.id));
    const transfer = answer.lines.filter((line) => line.startsWith('Downloading: '));
    expect(transfer.length).toBeGreaterThanOrEqual(1);
    const mb = (archive.size / 1e6).toFixed(0);
    for (const line of transfer) {
      expect(line).toMatch(new RegExp(`^Downloading: \\d+\\.\\d\\d% \\(\\d+/${mb} MB\\)`));
    }
    for (const suffix of ['.fds', '.out', '_hrr.csv', '.smv']) {
      expect((await stat(join(dir, run.chid + suffix))).size).toBeGreaterThan(0);
    }
    expect((await stat(join(dir, 'slices', `${run.chid}_1_1.sf`))).size).toBe(12 * 1024 * 1024);
  });
});
