// The real program under Xvfb, driven through WebKitWebDriver, against the
// fake service in hostile mode (testing/fake-service/src/hostile.mjs), for
// the transfer of a run download:
// - a snapshot answered without a length and without end, a run lookup
//   never answered and a 9 MB error body each end the download in the
//   console's box with a clear text, soon and short; a partial file that an
//   endless answer filled is dropped, not kept to resume;
// - an honest download still completes, and one cut part-way resumes;
// - an archive of 100,000 empty entries is extracted while the page keeps
//   drawing;
// - a download paced by the service shows its progress moving, in the
//   console's box and on the classic transaction's line, whose speed is the
//   transfer's own.
// Screenshots go to test-artifacts/download-transfer-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { mkdir, readdir, readFile, stat, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { FakeRun } from '../../../testing/fake-service/src/service.mjs';
import { buildScript } from './browser';
import { classicDownloadScript } from './classicDownloadScript';
import { boxDownloads, boxTextScript } from './downloadBoxSteps';
import { downloadBoxScript } from './downloadBoxScript';
import {
  openConsole,
  serviceBytes,
  snapshotSpeed,
  startJourney,
  type Journey,
} from './journeySteps';
import { e2eProgram, type ProgramSession } from './programSession';

interface ClassicLines {
  lines?: [number, string][];
  status?: string;
  thrown?: string;
}

describe.runIf(e2eProgram)("the program's run download transfer", () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;
  let work: string;
  let box: ReturnType<typeof boxDownloads>;
  let token: string;

  const acct = () => service.state.org.account_id;
  const stored = () =>
    service.state.runs.filter(
      (r) => !r.hostile && r.snapshots.length > 0 && r.close_ms && !r.largeFileBytes,
    );
  const misbehave = async (run: FakeRun | null, kind: string | null) => {
    const answer = await fetch(`${service.origin}/testing/hostile-download`, {
      method: 'POST',
      body: JSON.stringify({ runId: run?.run_id, kind }),
    });
    expect(answer.status).toBe(200);
  };
  const folder = async (...parts: string[]) => {
    const dir = join(work, ...parts);
    await mkdir(dir, { recursive: true });
    return dir;
  };
  const archivePath = (dir: string, run: FakeRun) =>
    join(dir, '.vaskor', run.run_id, run.snapshots.at(-1)!.id);

  beforeAll(async () => {
    journey = await startJourney('download-transfer', { hostile: true });
    ({ service, program, work } = journey);
    await openConsole(program, service, 'alice');
    token = service.issueToken(service.state.users[0]);
    await program.run(
      `${await downloadBoxScript(service.origin)}\nreturn typeof window.vaskorDownloadBox;`,
    );
    box = boxDownloads(program, acct);
  });

  afterAll(() => journey?.close());

  it('ends endless, silent and flooding downloads with a clear text; honest ones and a resume work', async () => {
    const [run, other] = stored();

    // An endless answer without a length, resumed from a partial file that
    // such an answer filled before: refused at once, the file dropped.
    const endless = await folder('endless', run.chid);
    const part = `${archivePath(endless, run)}.part`;
    await mkdir(join(endless, '.vaskor', run.run_id), { recursive: true });
    await writeFile(part, Buffer.alloc(64 << 20));
    await misbehave(run, 'endless');
    let began = Date.now();
    const refused = await box.download(
      run.chid,
      run.run_id,
      endless,
      "Download failed: the service's answer does not state the snapshot's length",
      30_000,
    );
    expect(Date.now() - began).toBeLessThan(30_000);
    await program.screenshot('download-transfer-endless-refused.png');
    await expect(stat(part)).rejects.toThrow();
    expect(refused).not.toContain('Starting');

    // A 9 MB error body: the text shown is cut.
    await misbehave(run, 'errorFlood');
    began = Date.now();
    await box.start();
    const flooded = await box.ended('Download failed: Status: 500 Internal Server Error', 60_000);
    expect(Date.now() - began).toBeLessThan(30_000);
    expect(flooded.length).toBeLessThan(2300);
    expect(flooded).toMatch(/… \(\d+ bytes in all\)/);
    await program.screenshot('download-transfer-error-cut.png');

    // A run lookup never answered: the agent's low-speed limit ends it.
    await misbehave(run, 'silentLookup');
    began = Date.now();
    await box.start();
    await box.ended('Download failed: timeout: ', 120_000);
    expect(Date.now() - began).toBeLessThan(100_000);
    await program.screenshot('download-transfer-lookup-timeout.png');

    // Honest again: the same run downloads into the same folder.
    await misbehave(null, null);
    await box.start();
    await box.ended('Results downloaded.', 60_000);
    expect(await readdir(endless)).toContain(`${run.chid}.out`);

    // A transfer cut part-way fails and keeps what arrived; the next
    // download resumes it and ends with the service's archive.
    const archive = await serviceBytes(
      service,
      token,
      `/runs/${other.run_id}/snapshots/${other.snapshots.at(-1)!.id}`,
    );
    const cut = Math.floor(archive.length / 2);
    await fetch(`${service.origin}/testing/faults`, {
      method: 'POST',
      body: JSON.stringify({ cutSnapshotAfterBytes: cut }),
    });
    const resumed = await folder('resumed', other.chid);
    await box.download(
      other.chid,
      other.run_id,
      resumed,
      'Download failed: the connection to Vaskor was cut before the transfer was complete (io: ',
      60_000,
    );
    const kept = await stat(`${archivePath(resumed, other)}.part`);
    expect(kept.size).toBeGreaterThan(0);
    expect(kept.size).toBeLessThanOrEqual(cut);
    await box.start();
    await box.ended('Results downloaded.', 60_000);
    expect((await readFile(archivePath(resumed, other))).equals(archive)).toBe(true);
    expect(await readdir(resumed)).toContain(`${other.chid}.out`);
    await program.screenshot('download-transfer-resumed.png');
  }, 600_000);

  it('extracts 100,000 empty entries while the page keeps drawing', async () => {
    const [, , run] = stored();
    await misbehave(run, 'manyEntries');
    const dir = await folder('many', run.chid);
    await box.show(run.chid, run.run_id, dir);
    // The longest time the page's script thread was held while it worked.
    await program.run(
      `window.held = { last: performance.now(), longest: 0 };
       window.held.timer = setInterval(() => {
         const now = performance.now();
         window.held.longest = Math.max(window.held.longest, now - window.held.last);
         window.held.last = now;
       }, 50);`,
    );
    await box.start();
    await box.ended('Results downloaded.', 540_000);
    const longest = await program.run<number>(
      `clearInterval(window.held.timer); return window.held.longest;`,
    );
    await misbehave(null, null);
    expect((await readdir(dir)).filter((name) => name.startsWith(`${run.chid}_`)).length).toBe(
      100_000,
    );
    // One event per entry held the page for many seconds.
    expect(longest).toBeLessThan(2000);
  }, 600_000);

  it("shows a paced download's progress moving, with the transfer's own speed on the classic line", async () => {
    const run = service.state.runs.find((r) => r.largeFileBytes)!;
    const archive = await serviceBytes(
      service,
      token,
      `/runs/${run.run_id}/snapshots/${run.snapshots.at(-1)!.id}`,
    );
    await snapshotSpeed(service, 600 * 1024);
    try {
      // The console's box: its line is read every 200 ms while it runs.
      const consoleDir = await folder('paced-console', run.chid);
      await box.show(run.chid, run.run_id, consoleDir);
      await box.start();
      const labels: string[] = [];
      const end = Date.now() + 120_000;
      for (;;) {
        const text = await program.run<string>(boxTextScript);
        const label = /Downloading \d+% \(\d+\/\d+ MB\)/.exec(text)?.[0];
        if (label && labels.at(-1) !== label) labels.push(label);
        if (text.includes('Results downloaded.') || Date.now() > end) break;
        if (labels.length === 4) await program.screenshot('download-transfer-console-paced.png');
        await new Promise((r) => setTimeout(r, 200));
      }
      expect(await program.run<string>(boxTextScript)).toContain('Results downloaded.');
      const percents = labels.map((label) => Number(/(\d+)%/.exec(label)![1]));
      // About 21 s at 600 KiB/s: the line moves many times, never back.
      expect(percents.length).toBeGreaterThanOrEqual(8);
      for (let i = 1; i < percents.length; i++) {
        expect(percents[i]).toBeGreaterThan(percents[i - 1]);
      }

      // The classic transaction of the same run into another folder.
      const classicDir = await folder('paced-classic', run.chid);
      await program.run(
        `${await buildScript(join(import.meta.dirname, 'program', 'classic.ts'), service.origin)}
         return typeof window.vaskorClassic;`,
      );
      const answer = await program.driver.session.executeAsync<ClassicLines>(
        classicDownloadScript(`
          const lines = [];
          transaction.updated.attach(() => {
            if (lines.at(-1)?.[1] !== transaction.progressLine) {
              lines.push([performance.now(), transaction.progressLine]);
            }
          });
          await new Promise((resolve) => {
            transaction.success.attach(resolve);
            transaction.failure.attach(resolve);
          });
          return { status: transaction.status, lines };`),
        [acct(), token, `${service.origin}/v5`, run.chid, classicDir],
      );
      expect(answer.thrown).toBeUndefined();
      expect(answer.status).toBe('succeeded');
      const transfer = answer.lines!.filter(([, line]) => line.startsWith('Downloading: '));
      expect(transfer.length).toBeGreaterThanOrEqual(8);
      // The transfer's own speed: its bytes over the time between its first
      // and its last line.
      const bytes = (line: string) => Number(/\((\d+)\//.exec(line)![1]) * 1e6;
      const [firstAt, first] = transfer[0];
      const [lastAt, last] = transfer.at(-1)!;
      const measuredMbps = ((bytes(last) - bytes(first)) * 8) / 1e6 / ((lastAt - firstAt) / 1000);
      expect(bytes(last)).toBeGreaterThan(archive.length * 0.9);
      const rates = transfer
        .map(([, line]) => /\(([\d.]+) Mbps\)$/.exec(line)?.[1])
        .filter((rate) => rate !== undefined)
        .map(Number);
      expect(rates.length).toBeGreaterThanOrEqual(transfer.length - 2);
      for (const rate of rates) {
        expect(rate).toBeGreaterThan(measuredMbps / 2.5);
        expect(rate).toBeLessThan(measuredMbps * 2.5);
      }
    } finally {
      await snapshotSpeed(service, 0);
    }
  }, 600_000);
});
