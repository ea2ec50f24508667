// A user who works in the console starts the program again: in the real
// program under Xvfb, driven through WebKitWebDriver, against the fake
// service. From a fresh data folder with one stored sign-in, the classic
// page opens the account and moves to the console; the program is stopped
// and started again and opens the console on the same account from the
// stored preferred view; a run's download starts there, slowed down by the
// service, and the switch back to the classic page asks first; confirmed,
// the classic page opens that account at once, the console's download still
// delivers its files, and the classic download transaction of another run
// completes. Screenshots go to test-artifacts/journey-3-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { access, mkdir, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type FakeRun,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { downloadBoxScript } from './downloadBoxScript';
import {
  e2eProgram,
  e2eServicePort,
  programOrigin as page,
  startProgramSession,
  type ProgramSession,
} from './programSession';

const downloadRunningQuestion =
  "A download is still running. If you switch now, its files still arrive, but its progress isn't shown and its directory isn't recorded as the model's local copy. Switch anyway?";

describe.runIf(e2eProgram)('journey: the program started again', () => {
  let service: RunningFakeService;
  let program: ProgramSession;
  let alice: ConsoleAccount;
  const requests: string[] = [];

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);

  beforeAll(async () => {
    service = await startFakeService({
      port: e2eServicePort,
      onRequest: (req, url) => requests.push(`${req.method} ${url.pathname}`),
    });
    alice = consoleAccount(service, 'alice');
    program = await startProgramSession({ name: 'journey-restart' });
    await program.untilEqual('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await service?.close();
  });

  const snapshotSpeed = async (bytesPerSecond: number) => {
    const answer = await fetch(`${service.origin}/testing/snapshot-speed`, {
      method: 'POST',
      body: JSON.stringify({ bytesPerSecond }),
    });
    expect(answer.status).toBe(200);
  };

  const keys = () =>
    run<{ preferred: string | null; active: string | null }>(
      `return { preferred: localStorage.getItem('VaskorPreferredView'),
                active: sessionStorage.getItem('VaskorActiveAccount') };`,
    );

  const consoleShown = () =>
    program.untilEqual(
      'the console frame',
      `return !window.staleTestPage && location.href.startsWith('${page}/console.html#/') &&
              !!document.querySelector('footer.status-bar') &&
              document.querySelector('aside.sidebar').textContent.includes(arguments[0]);`,
      true,
      [service.state.org.name],
    );

  // The classic page with an open account (its switch button shows) and no
  // account chooser.
  const classicOpen = () =>
    program.untilEqual(
      'the classic page on the account',
      `if (window.staleTestPage || location.href !== '${page}/index.html') return null;
       const texts = [...document.querySelectorAll('button, h2')].map((e) => e.textContent);
       return [texts.includes('Switch to new console view'), texts.includes('Select an account:'),
               document.querySelectorAll('#model-list li').length > 0];`,
      [true, false, true],
    );

  const clickButton = (text: string, within = 'body') =>
    run(
      `window.staleTestPage = true;
       [...document.querySelector(arguments[1]).querySelectorAll('button')]
         .find((b) => b.textContent === arguments[0]).click();`,
      text,
      within,
    );

  // The newest run of each CHID decides what the classic model shows.
  const newestOfChid = (chid: string) =>
    service.state.runs
      .filter((r) => r.chid === chid)
      .reduce((a, b) => ((b.open_ms ?? 0) > (a.open_ms ?? 0) ? b : a));

  const exists = (path: string) =>
    access(path).then(
      () => true,
      () => false,
    );

  async function untilFile(path: string) {
    for (let i = 0; i < 600 && !(await exists(path)); i++) {
      await new Promise((r) => setTimeout(r, 200));
    }
    expect(await exists(path)).toBe(true);
  }

  it('opens the console again after a restart, asks before leaving a running download, and downloads in the classic page', async () => {
    // The console's run: the large stored one; the classic one: another
    // CHID whose newest run is stored.
    const consoleRun = service.state.runs.find((r) => r.largeFileBytes) as FakeRun;
    const classicRun = service.state.runs.find(
      (r) =>
        r.chid !== consoleRun.chid &&
        r.phase === 'stored' &&
        r.snapshots.length > 0 &&
        newestOfChid(r.chid) === r,
    ) as FakeRun;
    expect(consoleRun.phase).toBe('stored');
    expect(classicRun).toBeDefined();
    const models = join(program.work, 'models');
    const consoleDir = join(models, consoleRun.chid);
    const classicDir = join(models, classicRun.chid);
    await mkdir(consoleDir, { recursive: true });
    await mkdir(classicDir, { recursive: true });

    // A sign-in stored by an earlier session of the classic page: the
    // chooser lists it, and choosing it opens the account.
    await run(
      `localStorage.setItem('VaskorCredentials', arguments[0]);
       window.staleTestPage = true;
       location.reload();`,
      alice.storage.VaskorCredentials,
    );
    await program.untilEqual(
      'the account chooser',
      `return !window.staleTestPage && !!document.getElementById(arguments[0]) &&
              document.getElementById(arguments[0]).textContent;`,
      'Alice HarrowHarrow & Brandt Fire Engineering',
      [`cred-selection-button-${alice.id}`],
    );
    await run(
      `document.getElementById(arguments[0]).click();`,
      `cred-selection-button-${alice.id}`,
    );
    await program.untilEqual(
      'the classic page on the account',
      `return document.querySelectorAll('#model-list li').length > 0 &&
              [...document.querySelectorAll('button')].some((b) => b.textContent === 'Switch to new console view');`,
      true,
    );
    await clickButton('Switch to new console view');
    await consoleShown();
    expect(await keys()).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });
    // The folders the user chose earlier for the two models (the folder
    // dialog is the desktop's own).
    const box = await downloadBoxScript(service.origin);
    await run(`${box}\nreturn typeof window.vaskorDownloadBox;`);
    for (const [chid, dir] of [
      [consoleRun.chid, consoleDir],
      [classicRun.chid, classicDir],
    ]) {
      const recorded = await program.driver.session.executeAsync<string | true>(
        `const done = arguments[arguments.length - 1];
         window.vaskorDownloadBox.recordLocalCopy(arguments[0], arguments[1], arguments[2])
           .then(() => done(true), (error) => done(String(error)));`,
        [service.state.org.account_id, chid, dir],
      );
      expect(recorded).toBe(true);
    }

    // The program starts again on the console, on the same account.
    await program.restart();
    await consoleShown();
    expect(await keys()).toEqual({
      preferred: alice.storage.VaskorPreferredView,
      active: alice.id,
    });
    await program.screenshot('journey-3-console-after-restart.png');

    // A slow download of the console's run from its workspace.
    const archiveBytes = await fetch(
      `${service.origin}/v5/runs/${consoleRun.run_id}/snapshots/${consoleRun.snapshots.at(-1)!.id}`,
      { headers: { Authorization: `Bearer ${alice.token}`, Range: 'bytes=0-0' } },
    ).then(async (answer) => {
      await answer.arrayBuffer();
      return Number(answer.headers.get('content-range')!.split('/')[1]);
    });
    await snapshotSpeed(128 * 1024);
    await run(
      `location.hash = arguments[0];`,
      `#/workspace/${consoleRun.project_id}/${consoleRun.run_id}`,
    );
    const boxText = `document.querySelector('[data-run-download-box]')?.textContent ?? ''`;
    await program.untilEqual(
      'the box with the recorded folder',
      `const t = ${boxText}; return t.includes(arguments[0]) && t.includes('Download to another directory…');`,
      true,
      [consoleDir],
    );
    await run(
      `[...document.querySelectorAll('[data-run-download-box] button')]
         .find((b) => b.textContent === 'Download').click();`,
    );
    const progress = await program.until<string>(
      'the download under way',
      `const line = /Downloading \\d+% \\(\\d+\\/\\d+ MB\\)/.exec(${boxText});
       return line ? line[0] : null;`,
    );
    expect(progress).toMatch(
      new RegExp(`^Downloading \\d+% \\(\\d+/${Math.round(archiveBytes / 1e6)} MB\\)$`),
    );
    await program.screenshot('journey-3-console-downloading.png');

    // Back to the classic page: the console asks first. The menu entry is
    // clicked after the script has returned, since the question holds the
    // page until it is answered; nothing else runs in the page meanwhile.
    await run(`document.querySelector('aside.sidebar button[aria-haspopup="menu"]').click();`);
    await program.untilEqual(
      'the account menu',
      `return [...document.querySelectorAll('aside.sidebar [role="menuitem"]')]
         .some((item) => item.textContent === '⇄ Switch to classic view');`,
      true,
    );
    await run(
      `window.staleTestPage = true;
       const item = [...document.querySelectorAll('aside.sidebar [role="menuitem"]')]
         .find((i) => i.textContent === '⇄ Switch to classic view');
       setTimeout(() => item.click(), 0);`,
    );
    let question: string | undefined;
    for (let i = 0; i < 150 && question === undefined; i++) {
      question = await program.driver.session.alertText().catch(() => undefined);
      if (question === undefined) await new Promise((r) => setTimeout(r, 200));
    }
    expect(question).toBe(downloadRunningQuestion);
    expect(requests.filter((r) => r.includes(`/runs/${consoleRun.run_id}/snapshots/`))).not.toEqual(
      [],
    );
    await program.driver.session.acceptAlert();

    // The classic page opens the console's account at once.
    await classicOpen();
    expect(await keys()).toEqual({ preferred: null, active: null });
    await program.screenshot('journey-3-classic.png');

    // The console's download goes on without a page to show it.
    await snapshotSpeed(0);
    await untilFile(join(consoleDir, `${consoleRun.chid}.smv`));

    // The classic download transaction of the other run, into its folder.
    await run(`document.getElementById(arguments[0]).click();`, classicRun.chid);
    await program.untilEqual(
      'the stored panel of the chosen model',
      `return document.getElementById('s3-panel').classList.contains('rep-present');`,
      true,
    );
    await run(
      `[...document.querySelectorAll('#s3-panel button')]
         .find((b) => b.textContent === 'Download To Local').click();`,
    );
    const transaction = await program.until<{
      id: string;
      label: string;
      succeeded: boolean;
      text: string;
    }>(
      'the finished download transaction',
      `const item = [...document.querySelectorAll('#transaction-list [id^="transaction-"]')]
         .find((e) => e.id.startsWith('transaction-' + arguments[0] + '-'));
       if (!item || !item.classList.contains('transaction-completed')) return null;
       return { id: item.id, label: item.querySelector('.transaction-label').textContent,
                succeeded: item.classList.contains('transaction-succeeded'),
                text: item.textContent };`,
      [classicRun.chid],
      120_000,
    );
    expect(transaction.id).toMatch(new RegExp(`^transaction-${classicRun.chid}-\\d{1,5}$`));
    expect(transaction.label).toBe(transaction.id.slice('transaction-'.length));
    expect(transaction.succeeded).toBe(true);
    expect(transaction.text).toContain('Download complete.');
    expect(transaction.text).not.toContain('Downloading from Storage to Local...');
    await program.screenshot('journey-3-classic-download.png');
    const files = await readdir(classicDir);
    for (const suffix of ['.fds', '.out', '.smv'])
      expect(files).toContain(classicRun.chid + suffix);
    expect(await readdir(join(classicDir, '.vaskor', classicRun.run_id))).toEqual([
      classicRun.snapshots.at(-1)!.id,
    ]);
  });
});
