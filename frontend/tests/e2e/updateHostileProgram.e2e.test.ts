// Updates offered by a hostile service, in the real program under Xvfb
// driven through WebKitWebDriver (testing/fake-service/src/hostile.mjs):
// - a release with 8 MB of notes: the offer dialog shows at once with the
//   beginning of the notes and a line that the rest is left out, fits the
//   screen, and the page answers while it is shown;
// - a release whose signature is garbage and whose package never ends: after
//   "Yes" nothing is downloaded and the page says why;
// - a package that never ends (with a signature of our key), and one that
//   says it is 1 TiB: the download stops at the limit, the page shows how
//   much arrived and why it stopped, and the temporary folder is left empty.
// Screenshots go to test-artifacts/update-hostile-*.png.
// Runs when scripts/test.d/60-pages-e2e.sh names the program and the update
// key's secret half.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { ENDLESS_PACKAGE_PATH } from '../../../testing/fake-service/src/hostile.mjs';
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

const nextVersion = process.env.VASKOR_E2E_NEXT_VERSION || undefined;
const updateKey = process.env.VASKOR_E2E_UPDATE_KEY || undefined;
const run = promisify(execFile);
const platform = `linux-${process.arch === 'arm64' ? 'aarch64' : 'x86_64'}`;
// The updater's limit on a package: 256 MiB.
const packageLimit = 256 * 1024 * 1024;

describe.runIf(e2eProgram && nextVersion && updateKey)(
  'updates from a hostile service in the program under Xvfb',
  () => {
    let service: RunningFakeService;
    let scratch: string;
    let program: ProgramSession | undefined;
    // The program's temporary folder, where packages are downloaded.
    let temporary: string;

    beforeAll(async () => {
      service = await startFakeService({ port: e2eServicePort, hostile: true });
      scratch = await mkdtemp(join(tmpdir(), 'vaskor-e2e-update-hostile-'));
    });

    afterEach(async () => {
      await program?.close();
      program = undefined;
    });

    afterAll(async () => {
      await service?.close();
      if (scratch) await rm(scratch, { recursive: true, force: true });
    });

    const page = () => {
      if (!program) throw new Error('the program is not running');
      return program;
    };

    async function offer(body: Record<string, unknown>) {
      const response = await fetch(`${service.origin}/testing/hostile-release`, {
        method: 'POST',
        body: JSON.stringify({ version: nextVersion, platform, ...body }),
      });
      expect(response.status).toBe(200);
    }

    // Starts the program, whose page offers the release at once.
    async function start(name: string) {
      temporary = join(scratch, `${name}-tmp`);
      await mkdir(temporary);
      program = await startProgramSession({ name, env: { TMPDIR: temporary } });
    }

    // The offer dialog's window, once it is shown.
    async function offerDialog(): Promise<string> {
      const title = `^Update to ${nextVersion} Available$`;
      const end = Date.now() + 60_000;
      while (Date.now() < end) {
        const found = await page()
          .xdotool('search', '--onlyvisible', '--name', title)
          .catch(() => '');
        if (found) return found.split('\n')[0]!;
        await new Promise((r) => setTimeout(r, 250));
      }
      throw new Error(`no dialog "Update to ${nextVersion} Available" within a minute`);
    }

    async function geometry(window: string) {
      const shell = await page().xdotool('getwindowgeometry', '--shell', window);
      const values = Object.fromEntries(shell.split('\n').map((line) => line.split('=')));
      const [width, height] = (await page().xdotool('getdisplaygeometry')).split(' ').map(Number);
      return {
        x: Number(values.X),
        y: Number(values.Y),
        width: Number(values.WIDTH),
        height: Number(values.HEIGHT),
        screen: { width, height },
      };
    }

    // Answers the dialog with its default button ("Yes") or Escape ("No").
    async function answer(window: string, key: 'Return' | 'Escape') {
      await page().xdotool('windowfocus', '--sync', window);
      await page().xdotool('key', '--window', window, key);
      const end = Date.now() + 20_000;
      while (Date.now() < end) {
        const open = await page()
          .xdotool('search', '--onlyvisible', '--name', `^Update to ${nextVersion} Available$`)
          .catch(() => '');
        if (!open) return;
        await new Promise((r) => setTimeout(r, 200));
      }
      throw new Error('the offer dialog stayed open');
    }

    // Keeps every text of the page's update status line in window.statusTexts.
    const recordStatus = () =>
      page().run(
        `window.statusTexts = [];
         new MutationObserver(() => {
           const text = document.getElementById('update-status')?.firstElementChild?.textContent;
           if (text && window.statusTexts.at(-1) !== text) window.statusTexts.push(text);
         }).observe(document.body, { subtree: true, childList: true, characterData: true });`,
      );
    const statusTexts = () => page().run<string[]>('return window.statusTexts;');
    const failure = (why: string) =>
      page().untilEqual(
        'the failed update',
        `const line = document.getElementById('update-status');
         return line ? [line.getAttribute('role'), line.firstElementChild.textContent] : null;`,
        ['alert', `The update to ${nextVersion} failed: ${why}`],
      );

    it('offers a release with 8 MB of notes in a dialog that fits, showing their beginning', async () => {
      await offer({
        kind: 'huge-notes',
        url: `${service.origin}/client/packages/never-asked.tar.gz`,
        signature: 'bm8=',
      });
      const checks = service.state.updateChecks.length;
      await start('update-hostile-notes');
      const dialog = await offerDialog();
      expect(service.state.updateChecks.length).toBeGreaterThan(checks);
      // The page answers while the dialog is shown.
      expect(await page().run<string>('return document.title;')).toMatch(/^Vaskor Client/);
      const box = await geometry(dialog);
      expect(box.x).toBeGreaterThanOrEqual(0);
      expect(box.y).toBeGreaterThanOrEqual(0);
      expect(box.x + box.width).toBeLessThanOrEqual(box.screen.width);
      expect(box.y + box.height).toBeLessThanOrEqual(box.screen.height);
      await page().screenshotScreen('update-hostile-notes.png');
      // The end of the shown notes: the line that the rest is left out.
      await page().xdotool(
        'mousemove',
        String(box.x + Math.round(box.width / 2)),
        String(box.y + Math.round(box.height / 2)),
      );
      await page().xdotool('click', '--repeat', '40', '5');
      await page().screenshotScreen('update-hostile-notes-end.png');
      await answer(dialog, 'Escape');
      expect(await page().run<string>('return document.title;')).toMatch(/^Vaskor Client/);
      expect(await readdir(temporary)).toEqual([]);
    }, 180_000);

    it('downloads nothing for a garbage signature and says why', async () => {
      await offer({ kind: 'garbage-signature' });
      const requests = service.state.endless.requests;
      await start('update-hostile-signature');
      const dialog = await offerDialog();
      await recordStatus();
      await answer(dialog, 'Return');
      await failure('the update signature is malformed: expected 4 lines, found 1');
      await page().screenshot('update-hostile-signature.png');
      expect(service.state.endless.requests).toBe(requests);
      expect(await readdir(temporary)).toEqual([]);
    }, 180_000);

    it.each([
      ['never ends', ''],
      ['says it is 1 TiB', '?said=1099511627776'],
    ])(
      'stops a package that %s at the limit, showing what arrived',
      async (_, query) => {
        // Signed with our key, so only the size ends it.
        const signed = join(scratch, `signed-${query.length}`);
        await writeFile(signed, 'a small package\n');
        await run('minisign', ['-S', '-s', updateKey!, '-m', signed]);
        const signature = (await readFile(`${signed}.minisig`)).toString('base64');
        await fetch(`${service.origin}/testing/release`, {
          method: 'POST',
          body: JSON.stringify({
            version: nextVersion,
            notes: 'A package without end',
            platforms: {
              [platform]: { url: `${service.origin}${ENDLESS_PACKAGE_PATH}${query}`, signature },
            },
          }),
        });
        const sentBefore = service.state.endless.bytesSent;
        const requests = service.state.endless.requests;
        await start(`update-hostile-endless-${query.length}`);
        const dialog = await offerDialog();
        await recordStatus();
        await answer(dialog, 'Return');
        await failure(`the update package is larger than the limit of ${packageLimit} bytes`);
        await page().screenshot(`update-hostile-endless-${query ? 'said' : 'unsaid'}.png`);
        expect(service.state.endless.requests).toBe(requests + 1);
        const sent = service.state.endless.bytesSent - sentBefore;
        const shown = await statusTexts();
        if (query) {
          // Refused on its announced length: nothing was shown arriving.
          expect(shown.filter((text) => text.startsWith('Downloading')).length).toBeLessThanOrEqual(
            1,
          );
        } else {
          expect(sent).toBeGreaterThanOrEqual(packageLimit);
          // How much arrived was shown as it came, in MiB.
          const arrived = shown
            .map((text) => /^Downloading the update to [^:]+: ([\d.]+) MiB$/.exec(text))
            .filter((found) => found !== null)
            .map((found) => Number(found[1]));
          expect(arrived.length).toBeGreaterThan(1);
          expect(arrived).toEqual([...arrived].sort((a, b) => a - b));
          expect(arrived.at(-1)).toBeLessThanOrEqual(256);
        }
        // What was written is gone.
        expect(await readdir(temporary)).toEqual([]);
      },
      180_000,
    );
  },
);
