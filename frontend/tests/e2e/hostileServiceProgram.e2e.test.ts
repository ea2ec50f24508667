// The real program under Xvfb, driven through WebKitWebDriver, against the
// fake service playing a hostile one (testing/fake-service/src/hostile.mjs):
// what the service sends reaches the program's native side as a page would
// pass it on, and the program holds.
// - A CHID that is a path ending in a NUL never becomes a shortened path, a
//   file read or a Smokeview argument; a FIFO named as an output file holds
//   no worker. Smokeview still starts on a model's own file.
// - An archive with .bashrc and an autostart entry beside the run's results
//   writes nothing, and the user's own .bashrc stays; a file the user has in
//   the folder is not replaced; an honest run still downloads.
// - A partial file planted in the download folder as a link to the user's
//   .bashrc is refused, whether the service ignores Range or honours it, and
//   nothing is written through it; without it the download works and resumes.
// - The window keeps to the program's pages: a page that leads it away, a
//   share link and window.open go to the system browser (an xdg-open
//   stand-in notes them); a popup gets no page API and cannot load the
//   program's pages.
// - Script cannot read the clipboard; "Copy" still writes it within the click.
// - The console's sign-up loads no outside script: it leads to the web site's
//   sign-up in the system browser, and a script from the service is refused.
// - The classic interface lists no simulation with the hostile CHID, so
//   nothing can be offered for it; honest models are listed.
// - A GET /me that never ends fails the console and a sign-in with a clear
//   text, and so does one that is taken and never answered; the sign-in adds
//   no account.
// Screenshots go to test-artifacts/hostile-service-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { execFile } from 'node:child_process';
import {
  chmod,
  lstat,
  mkdir,
  readFile,
  readdir,
  rm,
  stat,
  symlink,
  writeFile,
} from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { AWAY_PATH, HOSTILE_CHID } from '../../../testing/fake-service/src/hostile.mjs';
import { consoleAccount } from './consoleJourney';
import { downloadBoxScript } from './downloadBoxScript';
import { openConsole, startJourney, type Journey } from './journeySteps';
import { e2eProgram, programOrigin as page, type ProgramSession } from './programSession';
import { installNotingBrowser, type NotingBrowser } from './systemBrowser';

interface Outcome {
  ok: boolean;
  value: unknown;
}

describe.runIf(e2eProgram)('the program against a hostile service', () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;
  let work: string;
  let browser: NotingBrowser;
  let script: string;

  const run = <T>(code: string, ...args: unknown[]) => program.run<T>(code, ...args);
  const until = <T>(what: string, code: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, code, expected, args);
  // Calls a native command as the pages do, with their arguments.
  const invoke = (cmd: string, args: Record<string, unknown>) =>
    program.driver.session.executeAsync<Outcome>(
      `const done = arguments[arguments.length - 1];
       window.__VASKOR__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }),
         (value) => done({ ok: false, value }));`,
      [cmd, args],
    );
  const opened = () => browser.opened();
  // The Range header of every request of the service, by path.
  const requests: { path: string; range: string | undefined }[] = [];
  const acct = () => service.state.org.account_id;

  beforeAll(async () => {
    const onRequest = (req: { headers: Record<string, unknown> }, url: URL) =>
      requests.push({ path: url.pathname, range: req.headers.range as string | undefined });
    journey = await startJourney('hostile', { hostile: true, onRequest }, async (scratch) => {
      browser = await installNotingBrowser(scratch);
      // Smokeview: notes its folder and arguments.
      const smokeview = join(scratch, 'smokeview');
      await writeFile(
        smokeview,
        `#!/bin/sh\nprintf '%s\\n' "$PWD" "$@" >> "${join(scratch, 'smokeview-args')}"\n`,
      );
      await chmod(smokeview, 0o755);
      return { PATH: browser.path, SMOKEVIEW_PATH: smokeview };
    });
    ({ service, program, work } = journey);
    script = await downloadBoxScript(service.origin);
    await openConsole(program, service, 'alice');
  });

  afterAll(() => journey?.close());

  // Records `dir` as the model's local copy, shows the run's download box,
  // dismisses what an earlier download there ended with and clicks Download;
  // answers the box's text once it holds `ends`.
  const download = async (chid: string, runId: string, dir: string, ends: string) => {
    if ((await run('return typeof window.vaskorDownloadBox;')) === 'undefined') {
      await run(`${script}\nreturn typeof window.vaskorDownloadBox;`);
    }
    await program.driver.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.vaskorDownloadBox.recordLocalCopy(arguments[0], arguments[1], arguments[2])
         .then(() => done(true), (error) => done(String(error)));`,
      [acct(), chid, dir],
    );
    await run(`document.getElementById('test-download-box')?.remove();`);
    await run(
      `window.vaskorDownloadBox.showDownloadBox(arguments[0], arguments[1], arguments[2]);`,
      acct(),
      chid,
      runId,
    );
    const boxText = `return document.getElementById('test-download-box')?.textContent ?? '';`;
    await until(
      'the box with its local copy',
      `${boxText.replace('return ', 'const t = ')}; return t.includes(arguments[0]);`,
      true,
      [dir],
    );
    const buttons = `[...document.querySelectorAll('#test-download-box button')]`;
    await run(`${buttons}.find((b) => b.textContent === 'Dismiss')?.click();`);
    await until(
      'no earlier end',
      `return ${buttons}.some((b) => b.textContent === 'Dismiss');`,
      false,
    );
    await run(`${buttons}.find((b) => b.textContent === 'Download').click();`);
    await until(
      `the download's end (${ends})`,
      `${boxText.replace('return ', 'const t = ')}; return t.includes(arguments[0]);`,
      true,
      [ends],
    );
    return run<string>(boxText);
  };
  const setFaults = (faults: Record<string, unknown>) =>
    fetch(`${service.origin}/testing/faults`, { method: 'POST', body: JSON.stringify(faults) });

  it('never turns a CHID into a shortened path, a file read or a Smokeview option', async () => {
    const models = join(work, 'models');
    await mkdir(models);
    // What the NUL would cut the path down to.
    await writeFile(join(work, 'target'), 'secret');
    await writeFile(join(work, 'target.out'), 'secret');
    const nulPath = join(work, 'target\u0000.fds');
    const read = await invoke('get_file', { path: nulPath });
    expect(read).toEqual({
      ok: false,
      value:
        'invalid args `path` for command `get_file`: the text holds a NUL character at byte ' +
        `${join(work, 'target').length}`,
    });
    const progress = await invoke('get_local_progress', {
      outPath: `${models}/${HOSTILE_CHID}.out`,
    });
    expect(progress.ok).toBe(false);
    expect(String(progress.value)).toContain('the text holds a NUL character');
    // The pages join a folder and a CHID as texts (path.join would resolve
    // the climb away).
    const climbing = `${models}/${HOSTILE_CHID.replace('\u0000', '')}.out`;
    expect(await invoke('get_local_progress', { outPath: climbing })).toEqual({
      ok: false,
      value: `${climbing} is not a model's .out file: it leads out of its folder`,
    });
    const viewer = await invoke('local_smokeview', { path: `${HOSTILE_CHID}.smv`, dir: models });
    expect(viewer.ok).toBe(false);
    const option = await invoke('local_smokeview', { path: '--help.smv/../x.smv', dir: models });
    expect(option.ok).toBe(false);

    // A model's own file still opens, by its full path (a CHID may begin
    // with "-"; a full path is never an option).
    await writeFile(join(models, '-room.smv'), '');
    expect(await invoke('local_smokeview', { path: '-room.smv', dir: models })).toEqual({
      ok: true,
      value: null,
    });
    let noted = '';
    for (let i = 0; i < 100 && noted === ''; i++) {
      noted = await readFile(join(work, 'smokeview-args'), 'utf8').catch(() => '');
      if (noted === '') await new Promise((r) => setTimeout(r, 100));
    }
    expect(noted).toBe(`${models}\n${join(models, '-room.smv')}\n`);
  });

  it('holds no worker on a FIFO named as an output or input file', async () => {
    const fifo = join(work, 'models', 'room.out');
    await promisify(execFile)('mkfifo', [fifo]);
    const calls = Array.from({ length: 8 }, (_, i) =>
      i % 2 === 0
        ? invoke('get_local_progress', { outPath: fifo })
        : invoke('get_file', { path: fifo }),
    );
    const answers = await Promise.all(calls);
    expect(answers[0]).toEqual({ ok: true, value: null });
    expect(answers[1]).toEqual({ ok: false, value: `${fifo} is not a regular file` });
    // Every worker is free for the next call.
    await writeFile(join(work, 'models', 'room.fds'), "&HEAD CHID='room' /\n");
    expect(await invoke('get_file', { path: join(work, 'models', 'room.fds') })).toEqual({
      ok: true,
      value: "&HEAD CHID='room' /\n",
    });
  });

  it('downloads the run and nothing else, and replaces nothing of the user', async () => {
    // The hostile archive: .bashrc and an autostart entry beside the results,
    // into a folder that holds the user's own .bashrc.
    const hostile = service.state.runs.find((r) => r.hostile && r.chid !== HOSTILE_CHID)!;
    const home = join(work, 'models', hostile.chid);
    await mkdir(home, { recursive: true });
    await writeFile(join(home, '.bashrc'), "the user's own\n");
    await download(hostile.chid, hostile.run_id, home, 'archive entry with a hidden name: .bashrc');
    await program.screenshot('hostile-service-dotfiles-refused.png');
    expect(await readFile(join(home, '.bashrc'), 'utf8')).toBe("the user's own\n");
    expect((await readdir(home)).sort()).toEqual(['.bashrc', '.vaskor']);

    // An honest run downloads; a second download of it into a folder where
    // the user keeps an edited input is refused, the input kept.
    const honest = service.state.runs.find(
      (r) => !r.hostile && r.snapshots.length > 0 && r.close_ms && !r.largeFileBytes,
    )!;
    const fresh = join(work, 'models', honest.chid);
    await mkdir(fresh, { recursive: true });
    await download(honest.chid, honest.run_id, fresh, 'Results downloaded.');
    expect(await readdir(fresh)).toContain(`${honest.chid}.out`);
    await program.screenshot('hostile-service-honest-download.png');

    const edited = join(work, 'edited', honest.chid);
    await mkdir(edited, { recursive: true });
    await writeFile(join(edited, `${honest.chid}.fds`), '&HEAD CHID=... my own edit /\n');
    await download(honest.chid, honest.run_id, edited, 'that no download wrote');
    expect(await readFile(join(edited, `${honest.chid}.fds`), 'utf8')).toBe(
      '&HEAD CHID=... my own edit /\n',
    );
    expect(await readdir(edited)).not.toContain(`${honest.chid}.out`);
  });

  it('writes nothing through a partial file planted as a link, and still downloads and resumes', async () => {
    // Another local user who can write to the shared project folder plants
    // the partial file of the run's latest snapshot as a link to the user's
    // shell start file, in download folders anyone may write to.
    const bashrc = join(program.home, '.bashrc');
    const own = "# the user's own shell start file\n";
    await writeFile(bashrc, own);
    const honest = service.state.runs.find(
      (r) => !r.hostile && r.snapshots.length > 0 && r.close_ms && !r.largeFileBytes,
    )!;
    const snapshot = honest.snapshots.at(-1)!.id;
    const shared = join(work, 'shared', honest.chid);
    const part = join(shared, '.vaskor', honest.run_id, `${snapshot}.part`);
    await mkdir(dirname(part), { recursive: true });
    for (const folder of [join(shared, '.vaskor'), dirname(part)]) await chmod(folder, 0o777);
    await symlink(bashrc, part);

    // A service that ignores Range (200 and 48 bytes of its own), then an
    // honest one that would send the rest of the archive after the file's
    // length.
    for (const snapshotIgnoresRange of [true, false]) {
      await setFaults({ snapshotIgnoresRange });
      const ended = await download(honest.chid, honest.run_id, shared, 'Download failed: ');
      expect(await readFile(bashrc, 'utf8')).toBe(own);
      expect(ended).toContain(
        `Download failed: ${part} is a symbolic link, which a download does not follow`,
      );
    }
    await program.screenshot('hostile-service-planted-part-refused.png');
    expect((await lstat(part)).isSymbolicLink()).toBe(true);
    expect(await readdir(shared)).toEqual(['.vaskor']);

    // Without the link the download works, and one cut short resumes where
    // it was cut.
    await rm(part);
    await setFaults({ cutSnapshotAfterBytes: 1000 });
    await download(honest.chid, honest.run_id, shared, 'Download failed: ');
    expect((await stat(part)).size).toBe(1000);
    const from = requests.length;
    await download(honest.chid, honest.run_id, shared, 'Results downloaded.');
    await program.screenshot('hostile-service-resumed-download.png');
    const archivePath = `/v5/runs/${honest.run_id}/snapshots/${snapshot}`;
    expect(requests.slice(from).filter((r) => r.path === archivePath)).toEqual([
      { path: archivePath, range: 'bytes=1000-' },
    ]);
    expect(await readdir(shared)).toContain(`${honest.chid}.out`);
    // Nobody else can write to the download folders any more.
    for (const folder of [join(shared, '.vaskor'), dirname(part)]) {
      expect((await stat(folder)).mode & 0o777).toBe(0o755);
    }
    expect(await readFile(bashrc, 'utf8')).toBe(own);
  });

  it('keeps the window on its own pages and opens the rest outside', async () => {
    const away = `${service.origin}${AWAY_PATH}`;
    // A page of the service that takes the window.
    await run(`window.stayedHere = true; location.href = arguments[0];`, away);
    for (let i = 0; i < 50 && !(await opened()).includes(away); i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(await opened()).toContain(away);
    expect(await run('return [location.origin, window.stayedHere === true];')).toEqual([
      page,
      true,
    ]);

    // Popups, opened within a click as a page opens them: an address goes
    // outside, the program's pages never load in one, and an empty one has
    // no page API.
    await run(
      `const button = document.createElement('button');
       button.id = 'test-popups';
       button.textContent = 'popups';
       button.style.cssText = 'position:fixed;left:10px;top:10px;z-index:3000';
       button.onclick = () => {
         const outside = window.open(arguments[0]);
         const own = window.open('vaskor://localhost/console.html');
         const empty = window.open('');
         window.heldPopup = empty;
         const api = empty && typeof empty.__VASKOR__;
         if (empty) empty.location.href = 'vaskor://localhost/console.html';
         window.popupResult = [outside === null, own === null, api];
       };
       document.body.append(button);`,
      `${away}?popup`,
    );
    await program.driver.session.click('#test-popups');
    const popup = await program.until<unknown[]>('the popups', 'return window.popupResult;');
    expect(popup).toEqual([true, true, 'undefined']);
    // The empty one, pointed at the program's pages, never shows them: it is
    // closed without loading them.
    await new Promise((r) => setTimeout(r, 1000));
    expect(
      await run(`const w = window.heldPopup;
                 try { return [w.closed, typeof w.__VASKOR__, String(w.location.href)]; }
                 catch (e) { return ['gone']; }`),
    ).not.toContainEqual('vaskor://localhost/console.html');
    for (let i = 0; i < 50 && !(await opened()).includes(`${away}?popup`); i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(await opened()).toContain(`${away}?popup`);
    expect(await program.driver.session.windowHandles()).toHaveLength(1);
    expect(await run('return location.origin;')).toBe(page);
    await run(`document.getElementById('test-popups').remove();`);
  });

  it('opens share links outside, copies within the click and never reads the clipboard', async () => {
    await run(`location.hash = '#/distributions';`);
    const shareLink = 'a[target="_blank"][href*="/distribution/"]';
    await until('a public distribution', `return !!document.querySelector('${shareLink}');`, true);
    const href = await run<string>(`return document.querySelector('${shareLink}').href;`);
    await program.driver.session.click(shareLink);
    for (let i = 0; i < 50 && !(await opened()).includes(href); i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(await opened()).toContain(href);
    expect(await program.driver.session.windowHandles()).toHaveLength(1);

    await program.driver.session.click(`${shareLink} ~ button`);
    await until(
      'the copied mark',
      // the label shown, not the one kept hidden to hold the button's width
      `return [...document.querySelectorAll('button span:not([aria-hidden="true"])')].some((s) => s.textContent === 'Copied!');`,
      true,
    );
    await program.screenshot('hostile-service-share-copied.png');
    // What was copied cannot be read back by script without the user.
    const pasted = await program.driver.session.executeAsync<[boolean, string, string]>(
      `const done = arguments[arguments.length - 1];
       const area = document.createElement('textarea');
       document.body.append(area);
       area.focus();
       const pasted = document.execCommand('paste');
       const text = area.value;
       area.remove();
       navigator.clipboard.readText().then((t) => done([pasted, text, 'read ' + t]),
         (e) => done([pasted, text, 'refused']));`,
    );
    expect(pasted).toEqual([false, '', 'refused']);
  });

  it("leads the sign-up to the browser and runs no script of the service's", async () => {
    const loads = service.state.recaptchaLoads ?? 0;
    await run(`document.getElementById('test-download-box')?.remove();`);
    await run(`location.hash = '#/signup';`);
    const link = 'a[target="_blank"][href$="/signup"]';
    await until(
      'the sign-up link',
      `return document.querySelector('${link}')?.textContent ?? '';`,
      'Create an account in your browser ',
    );
    await program.screenshot('hostile-service-signup.png');
    await program.driver.session.click(link);
    const signUp = `${service.origin}/signup`;
    for (let i = 0; i < 50 && !(await opened()).includes(signUp); i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(await opened()).toContain(signUp);
    expect(await program.driver.session.windowHandles()).toHaveLength(1);
    expect(await run('return location.href;')).toBe(`${page}/console.html#/signup`);

    // A script of the service's, put in the page, never runs.
    const refused = await program.driver.session.executeAsync<[string, string, string]>(
      `const done = arguments[arguments.length - 1];
       let violation = 'none';
       document.addEventListener('securitypolicyviolation', (e) => {
         violation = e.effectiveDirective + ' ' + e.blockedURI;
       });
       const script = document.createElement('script');
       script.src = arguments[0];
       script.onload = () => done(['loaded', violation, typeof window.grecaptcha]);
       script.onerror = () => setTimeout(() => done(['error', violation, typeof window.grecaptcha]), 200);
       document.head.append(script);`,
      [`${service.origin}/recaptcha/api.js`],
    );
    expect(refused).toEqual([
      'error',
      `script-src-elem ${service.origin}/recaptcha/api.js`,
      'undefined',
    ]);
    expect(service.state.recaptchaLoads ?? 0).toBe(loads);
  });

  it('lists no model with the hostile CHID in the classic interface', async () => {
    const hostile = service.state.runs.find((r) => r.chid === HOSTILE_CHID)!;
    expect(hostile.account_id).toBe(acct());
    const honest = service.state.runs.find((r) => !r.hostile && r.account_id === acct())!;
    await run(
      `localStorage.removeItem('VaskorPreferredView');
       sessionStorage.setItem('VaskorActiveAccount', arguments[0]);
       location.href = arguments[1];`,
      consoleAccount(service, 'alice').id,
      `${page}/index.html`,
    );
    await until(
      'the honest model in the list',
      `return !!document.getElementById('info-pane') &&
              [...document.querySelectorAll('#model-list li')]
                .some((li) => li.dataset.chid === arguments[0]);`,
      true,
      [honest.chid],
    );
    await program.screenshot('hostile-service-classic-list.png');
    const listed = await run<string[]>(
      `return [...document.querySelectorAll('#model-list li')].map((li) => li.dataset.chid);`,
    );
    expect(listed).toContain(honest.chid);
    expect(listed.filter((chid) => chid.includes('target'))).toEqual([]);
    // The count beside the search is of every model, drawn or filtered out:
    // the hostile one is not merely filtered out.
    const honestChids = new Set(
      service.state.runs
        .filter((r) => r.chid !== HOSTILE_CHID && r.account_id === acct())
        .map((r) => r.chid),
    );
    const counted = await run<string>(
      `return [...document.querySelectorAll('body *')]
         .map((e) => e.childElementCount === 0 ? e.textContent : '')
         .find((t) => /^\\d+\\/\\d+$/.test(t));`,
    );
    expect(counted.split('/')[1]).toBe(String(honestChids.size));
    expect(await run('return document.body.innerText.includes("tmp/target");')).toBe(false);
  });
  it('fails a GET /me that never ends with a clear error, its memory bounded, and goes on once /me answers again', async () => {
    await openConsole(program, service, 'alice');
    await until('the console signed in', `return !!document.querySelector('nav');`, true);
    const setFaults = (faults: Record<string, unknown>) =>
      fetch(`${service.origin}/testing/faults`, { method: 'POST', body: JSON.stringify(faults) });
    // The resident memory of the program and its web processes (all that run
    // with its home folder), in MiB.
    const memory = async () => {
      let kib = 0;
      for (const pid of await readdir('/proc')) {
        if (!/^\d+$/.test(pid)) continue;
        const environ = await readFile(`/proc/${pid}/environ`, 'latin1').catch(() => '');
        if (!environ.split('\0').includes(`HOME=${program.home}`)) continue;
        const status = await readFile(`/proc/${pid}/status`, 'latin1').catch(() => '');
        kib += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
      }
      return kib / 1024;
    };
    const before = await memory();
    await setFaults({ endlessMe: true });
    try {
      await run('location.reload();');
      const said = `return document.querySelector('.service-reach-notice')?.textContent ?? null;`;
      const notice = await program.until<string>('the failed /me', said);
      expect(notice).toBe(
        "Cannot reach Vaskor — showing what was saved; retrying(Vaskor's answer is larger than 32 MiB; it was not read.)",
      );
      await program.screenshot('hostile-service-endless-me.png');
      // The console asks again every 5 s, each time reading up to the limit.
      let most = 0;
      for (let i = 0; i < 20; i++) {
        most = Math.max(most, await memory());
        await new Promise((r) => setTimeout(r, 1000));
      }
      console.log(`endless /me: ${Math.round(before)} MiB before, at most ${Math.round(most)} MiB`);
      expect(most - before).toBeLessThan(768);
    } finally {
      await setFaults({});
    }
    await until(
      'the console back',
      `return !document.querySelector('.service-reach-notice') && !!document.querySelector('footer.status-bar');`,
      true,
    );
  });

  it.each([
    ['never ends', { endlessMe: true }, "Vaskor's answer is larger than 32 MiB; it was not read"],
    // Taken and never answered: the page gives up after 60 s.
    ['never begins', { silentMe: true }, 'Vaskor did not answer within 60 s'],
  ])('adds no account for a sign-in whose GET /me %s, and says why', async (_, fault, why) => {
    // The case before may have left the console on its sign-in page, which a
    // reload would show again.
    await run(`history.replaceState(null, '', '#/');`);
    await openConsole(program, service, 'alice');
    const saved = await run<string | null>(`return localStorage.getItem('VaskorCredentials');`);
    await run(`location.hash = '#/login';`);
    await until(
      'the sign-in page',
      `return [...document.querySelectorAll('h1, h2')].some((h) => h.textContent === 'Sign in');`,
      true,
    );
    await setFaults(fault);
    try {
      // Typed as React reads an input: through the element's own value setter.
      await run(
        `const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
         for (const [id, value] of arguments[0]) {
           const input = document.getElementById(id);
           setValue.call(input, value);
           input.dispatchEvent(new Event('input', { bubbles: true }));
         }
         [...document.querySelectorAll('button')].find((b) => b.textContent === 'Sign in').click();`,
        [
          ['account_id', acct()],
          ['username', 'alice'],
          ['password', 'vaskor-demo'],
        ],
      );
      const said = await program.until<string>(
        'the failed sign-in',
        `return document.querySelector('[role="alert"]')?.textContent || null;`,
        [],
        90_000,
      );
      expect(said).toBe(`Cannot reach Vaskor to finish signing in (${why}). No account was added.`);
      await program.screenshot(`hostile-service-sign-in-${Object.keys(fault)[0]}.png`);
      expect(await run(`return location.hash;`)).toBe('#/login');
      expect(await run(`return localStorage.getItem('VaskorCredentials');`)).toBe(saved);
    } finally {
      await setFaults({});
    }
  });
});
