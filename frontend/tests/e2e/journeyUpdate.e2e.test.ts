// The update journey in the real program under Xvfb, driven through
// WebKitWebDriver, against the fake service: the program runs from an
// install folder of its own; the service offers a newer release signed with
// the key the program was built with; the page offers it, downloads it with
// its progress shown, installs it and restarts, and the program started
// again from that folder is the new version. Then a release whose package
// was changed after signing is refused and the installed files stay as they
// were. Screenshots go to test-artifacts/journey-4-*.png.
// Runs when scripts/test.d/60-pages-e2e.sh names the program, the same
// program built with the next version and the update key's secret half.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  chmod,
  copyFile,
  mkdir,
  mkdtemp,
  readdir,
  readFile,
  readlink,
  realpath,
  rm,
  stat,
  writeFile,
} from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount } from './consoleJourney';
import {
  e2eProgram,
  e2eServicePort,
  startProgramSession,
  type ProgramSession,
} from './programSession';

const nextProgram = process.env.VASKOR_E2E_NEXT_PROGRAM || undefined;
const nextVersion = process.env.VASKOR_E2E_NEXT_VERSION || undefined;
const updateKey = process.env.VASKOR_E2E_UPDATE_KEY || undefined;
const run = promisify(execFile);

// The project's version, which the program under test carries.
async function projectVersion(): Promise<string> {
  const text = await readFile(resolve(import.meta.dirname, '../../../CMakeLists.txt'), 'utf8');
  const found = /project\(vaskor_client VERSION (\d+\.\d+\.\d+)/.exec(text);
  if (!found) throw new Error('the top CMakeLists.txt names no project version');
  return found[1];
}

function nextMinor(version: string): string {
  const [major, minor] = version.split('.').map(Number);
  return `${major}.${minor + 1}.0`;
}

const platform = `linux-${process.arch === 'arm64' ? 'aarch64' : 'x86_64'}`;

// Every file below `folder` with its permissions and the SHA-256 of its bytes.
async function folderDigest(folder: string): Promise<Record<string, string>> {
  const digest: Record<string, string> = {};
  for (const entry of await readdir(folder, { recursive: true, withFileTypes: true })) {
    const path = join(entry.parentPath, entry.name);
    if (!entry.isFile()) {
      digest[relative(folder, path)] = entry.isDirectory() ? 'folder' : 'other';
      continue;
    }
    const mode = ((await stat(path)).mode & 0o7777).toString(8);
    const hash = createHash('sha256')
      .update(await readFile(path))
      .digest('hex');
    digest[relative(folder, path)] = `${mode} ${hash}`;
  }
  return digest;
}

// The processes whose executable is `path`.
async function processesOf(path: string): Promise<number[]> {
  const found: number[] = [];
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const exe = await readlink(`/proc/${name}/exe`).catch(() => undefined);
    if (exe === path) found.push(Number(name));
  }
  return found;
}

// Polls `probe` in this process until it answers something.
async function waitFor<T>(what: string, probe: () => Promise<T | undefined>, ms = 60_000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const value = await probe();
    if (value !== undefined) return value;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function ended(pid: number): Promise<boolean> {
  const status = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => undefined);
  return status === undefined || / Z /.test(status);
}

describe.runIf(e2eProgram && nextProgram && nextVersion && updateKey)(
  'the update journey in the program under Xvfb',
  () => {
    let service: RunningFakeService;
    let program: ProgramSession | undefined;
    let scratch: string;
    // The install folder's parent, the folder and the program in it.
    let installs: string;
    let installed: string;
    let executable: string;

    // A package of `binary` carrying `version`, signed with the update key,
    // put on the service; its release document.
    async function publish(
      binary: string,
      version: string,
      options: { holdHalfway?: boolean; tamper?: boolean } = {},
    ) {
      const staging = join(scratch, `package-${version}`);
      await mkdir(staging);
      await copyFile(binary, join(staging, 'vaskor-client'));
      await chmod(join(staging, 'vaskor-client'), 0o755);
      await writeFile(join(staging, '.vaskor-client'), `${version}\n`);
      const name = `vaskor-client-${version}-${platform}.tar.gz`;
      const file = join(scratch, name);
      await run('tar', ['-czf', file, '-C', staging, '.']);
      await run('minisign', ['-S', '-s', updateKey!, '-m', file]);
      const signature = (await readFile(`${file}.minisig`)).toString('base64');
      const bytes = await readFile(file);
      // One byte changed in the middle of the signed package.
      if (options.tamper) bytes[bytes.length >> 1] ^= 0x01;
      const holdAfter = Math.floor(bytes.length / 2);
      const query = options.holdHalfway ? `?holdAfter=${holdAfter}` : '';
      const put = await fetch(`${service.origin}/testing/packages/${name}${query}`, {
        method: 'PUT',
        body: bytes,
      });
      expect(put.status).toBe(200);
      const release = {
        version,
        notes: `What is new in ${version}`,
        date: '2026-12-01T10:00:00Z',
        platforms: {
          [platform]: { url: `${service.origin}/client/packages/${name}`, signature },
        },
      };
      const posted = await fetch(`${service.origin}/testing/release`, {
        method: 'POST',
        body: JSON.stringify(release),
      });
      expect(posted.status).toBe(200);
      return { name, size: bytes.length, holdAfter };
    }

    const packageStatus = async (name: string) =>
      (await (await fetch(`${service.origin}/testing/packages/${name}`)).json()) as {
        downloads: number;
        held: number;
      };

    const page = () => {
      if (!program) throw new Error('the program is not running');
      return program;
    };

    const outdatedText = (running: string, required: string) =>
      `This client (v${running}) is out of date. The server requires v${required} or newer. Please update the client.`;

    // The version the running program's app plug-in reports.
    const reportedVersion = () =>
      page().driver.session.executeAsync<string>(
        `const done = arguments[arguments.length - 1];
         window.__VASKOR__.invoke('plugin:app|version', {}).then(done, (e) => done('failed: ' + e));`,
      );

    // Waits for the outdated-client warning with its update button, and for
    // the session's own update check made when it opened.
    async function waitForOffer(running: string, required: string, checksBefore: number) {
      await page().untilEqual(
        'the outdated-client warning',
        `const alert = [...document.querySelectorAll('[role=alert]')]
           .find((a) => a.textContent.includes('out of date'));
         return alert ? [alert.querySelector('.MuiAlert-message').textContent,
                         alert.querySelector('.MuiAlert-action button').textContent] : null;`,
        [outdatedText(running, required), 'Update'],
      );
      await waitFor('the update check of the opened session', async () =>
        service.state.updateChecks.slice(checksBefore).some((c) => c.version === running)
          ? true
          : undefined,
      );
    }

    // Clicks the warning's update button, keeping every label it shows in
    // window.updateLabels.
    async function clickUpdate() {
      await page().run(
        `const button = [...document.querySelectorAll('[role=alert] .MuiAlert-action button')]
           .find((b) => b.textContent === 'Update');
         window.updateLabels = [button.textContent];
         window.updateErrors = [];
         const error = console.error;
         console.error = (...args) => {
           window.updateErrors.push(args.map((a) => String(a)).join(' '));
           error(...args);
         };
         new MutationObserver(() => {
           if (window.updateLabels.at(-1) !== button.textContent)
             window.updateLabels.push(button.textContent);
         }).observe(button, { subtree: true, childList: true, characterData: true });
         button.click();`,
      );
    }

    beforeAll(async () => {
      service = await startFakeService({ port: e2eServicePort });
      scratch = await mkdtemp(join(tmpdir(), 'vaskor-e2e-update-'));
      installs = join(scratch, 'programs');
      installed = join(installs, 'vaskor-client');
      await mkdir(installed, { recursive: true });
      executable = join(await realpath(installed), 'vaskor-client');
      await copyFile(e2eProgram!, executable);
      await chmod(executable, 0o755);
      await writeFile(join(installed, '.vaskor-client'), `${await projectVersion()}\n`);
    });

    afterAll(async () => {
      // A program restarted by the updater is no child of the driver.
      if (executable) {
        for (const pid of await processesOf(executable)) process.kill(pid, 'SIGKILL');
      }
      await program?.close();
      await service?.close();
      if (scratch) await rm(scratch, { recursive: true, force: true });
    });

    it('installs a newer signed release with progress, restarts as it, and refuses a tampered one', async () => {
      const current = await projectVersion();
      const tamperedVersion = nextMinor(nextVersion!);
      const alice = consoleAccount(service, 'alice');
      // The service wants the next version, so the page offers the update.
      service.state.minClientVersion = nextVersion!;

      program = await startProgramSession({ name: 'update', program: executable });
      // The first page has taken whatever account was handed over to it once
      // its chooser shows; only then is the hand-over written for the next.
      await page().until(
        'the account chooser',
        `return document.body.innerText.includes('Select an account:') || null;`,
      );
      await page().run(
        `localStorage.setItem('VaskorCredentials', arguments[0]);
         sessionStorage.setItem('VaskorActiveAccount', arguments[1]);
         window.staleTestPage = true;
         location.reload();`,
        alice.storage.VaskorCredentials,
        alice.id,
      );
      await page().untilEqual(
        'the classic page of the running version',
        'return window.staleTestPage ? null : document.title;',
        `Vaskor Client v${current}`,
      );
      await waitForOffer(current, nextVersion!, 0);
      const programs = await processesOf(executable);
      expect(programs).toHaveLength(1);
      const original = programs[0];
      await page().screenshot('journey-4-update-offered.png');

      // The newer release; its download stops halfway until it is let go on.
      const { name, size, holdAfter } = await publish(nextProgram!, nextVersion!, {
        holdHalfway: true,
      });
      const before = await folderDigest(installed);
      await clickUpdate();
      const halfway = `Downloading ${((holdAfter / size) * 100).toFixed(0)}%`;
      await page().untilEqual(
        'the download part-way',
        'return window.updateLabels.at(-1);',
        halfway,
      );
      const labels = await page().run<string[]>('return window.updateLabels;');
      expect(labels.slice(0, 2)).toEqual(['Update', 'Checking...']);
      const shown = labels.slice(2).map((label) => {
        const found = /^Downloading (\d+)%$/.exec(label);
        return found ? Number(found[1]) : label;
      });
      expect(
        shown.filter((label) => typeof label !== 'number' && label !== 'Downloading...'),
      ).toEqual([]);
      const percents = shown.filter((label) => typeof label === 'number');
      expect(percents).toEqual([...percents].sort((a, b) => a - b));
      expect(await packageStatus(name)).toMatchObject({ downloads: 1, held: 1 });
      await page().screenshot('journey-4-update-progress.png');
      // Nothing of the program has changed while it downloads.
      expect(await folderDigest(installed)).toEqual(before);

      await fetch(`${service.origin}/testing/packages/${name}/continue`, { method: 'POST' });
      // The program ends and starts again from its folder, now the new one.
      const restarted = await waitFor('the restarted program', async () => {
        const running = await processesOf(executable);
        return (await ended(original)) && running.length === 1 && running[0] !== original
          ? running[0]
          : undefined;
      });
      expect(await readFile(join(installed, '.vaskor-client'), 'utf8')).toBe(`${nextVersion}\n`);
      expect(
        createHash('sha256')
          .update(await readFile(executable))
          .digest('hex'),
      ).toBe(
        createHash('sha256')
          .update(await readFile(nextProgram!))
          .digest('hex'),
      );
      // No staging or old folder is left beside the install folder.
      expect(await readdir(installs)).toEqual(['vaskor-client']);

      // The restarted program is not under the driver; a new session starts
      // the installed program again, which is the new version.
      process.kill(restarted, 'SIGTERM');
      await waitFor('the restarted program to end', async () =>
        (await ended(restarted)) ? true : undefined,
      );
      service.state.minClientVersion = tamperedVersion;
      const checks = service.state.updateChecks.length;
      await page().restart();
      await page().untilEqual(
        'the new version',
        'return document.title;',
        `Vaskor Client v${nextVersion}`,
      );
      expect(await reportedVersion()).toBe(nextVersion);
      // The stored sign-in is offered in the account chooser; the user picks it.
      await page().until(
        'the account chooser',
        `return document.getElementById(arguments[0]) || null;`,
        [`cred-selection-button-${alice.id}`],
      );
      await page().run(
        `document.getElementById(arguments[0]).click();`,
        `cred-selection-button-${alice.id}`,
      );
      await waitForOffer(nextVersion!, tamperedVersion, checks);
      await page().screenshot('journey-4-updated.png');

      // A newer release whose package changed after it was signed.
      const tampered = await publish(nextProgram!, tamperedVersion, { tamper: true });
      const installedBefore = await folderDigest(installed);
      await clickUpdate();
      await page().untilEqual(
        'the refused update',
        'return window.updateLabels.at(-1);',
        'Update failed, retry',
      );
      expect(await page().run<string[]>('return window.updateErrors;')).toEqual([
        'the update failed the update signature does not match the downloaded file',
      ]);
      expect(await packageStatus(tampered.name)).toMatchObject({ downloads: 1, held: 0 });
      await page().screenshot('journey-4-update-refused.png');
      expect(await folderDigest(installed)).toEqual(installedBefore);
      expect(await readdir(installs)).toEqual(['vaskor-client']);
      expect(await processesOf(executable)).toHaveLength(1);
      expect(await reportedVersion()).toBe(nextVersion);
    }, 300_000);
  },
);
