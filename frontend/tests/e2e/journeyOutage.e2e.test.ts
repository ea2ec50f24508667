// Journey: the service goes away and comes back while the console of the
// real program under Xvfb synchronises its runs and while it downloads a
// run. The program says so, the sync starts again from its mark and leaves
// the cache equal to the service, and the download goes on from the part it
// had, ending with the service's very bytes. One fresh data folder, one
// fresh fake service; screenshots go to test-artifacts/journey-5-*.png.
import { mkdir, readFile, readdir, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { data } from './consoleJourney';
import {
  clickButton,
  eventually,
  openConsole,
  serviceBytes,
  snapshotSpeed,
  startJourney,
  syncNow,
  type Journey,
} from './journeySteps';
import { e2eProgram, programOrigin } from './programSession';
import { markOverlapMs } from '../../src/console/data/runSync';

interface SeenRequest {
  path: string;
  range: string | null;
  // Whether the program's pages sent it.
  fromPage: boolean;
}

interface Cache {
  runs: [string, number, string][];
  mark: number | null;
}

// The console's cached runs (id, update time, title) and its sync mark.
const readCache = `const done = arguments[arguments.length - 1];
  const empty = { runs: [], mark: null };
  const opening = indexedDB.open('vaskor.' + arguments[0]);
  // Not made yet: this look must not make it.
  opening.onupgradeneeded = () => opening.transaction.abort();
  opening.onerror = () => done(empty);
  opening.onsuccess = () => {
    const db = opening.result;
    if (!db.objectStoreNames.contains('runs')) {
      db.close();
      return done(empty);
    }
    const tx = db.transaction(['runs', 'meta']);
    const runs = tx.objectStore('runs').getAll();
    const mark = tx.objectStore('meta').get('runsLastSync');
    tx.oncomplete = () => {
      db.close();
      done({
        runs: runs.result
          .map((r) => [r.run_id, Date.parse(r.update_time), r.title])
          .sort((a, b) => (a[0] < b[0] ? -1 : 1)),
        mark: mark.result ? mark.result.value : null,
      });
    };
  };`;

describe.runIf(e2eProgram)('journey: the service goes away and comes back', () => {
  let journey: Journey;
  const seen: SeenRequest[] = [];

  beforeAll(async () => {
    // The service's clock stands still: a running run's update time moves
    // with the clock, and the cache is compared with the service's listing.
    const at = Date.now();
    journey = await startJourney('journey-outage', {
      clock: () => at,
      onRequest: (req, url) =>
        seen.push({
          path: `${url.pathname}${url.search}`,
          range: req.headers.range ?? null,
          fromPage: req.headers.origin === programOrigin,
        }),
    });
  });

  afterAll(() => journey?.close());

  it('says so, resumes the sync from its mark and the download from its part, losing nothing', async () => {
    const { service, portal, program, work } = journey;
    const { run, until, screenshot } = program;
    const acct = service.state.org.account_id;
    const alice = await openConsole(program, service, 'alice');
    const pageListing = (r: SeenRequest) =>
      r.fromPage && r.path.startsWith(`/v5/orgs/${acct}/runs?`);
    const cache = () => program.driver.session.executeAsync<Cache>(readCache, [acct]);
    // Waits until the cache holds `runs` with the mark a sync leaves after them.
    const cacheOnceEqual = async (runs: [string, number, string][]) => {
      const expected: Cache = { runs, mark: Math.max(...runs.map((r) => r[1])) };
      let cached = await cache();
      for (let i = 0; i < 300 && JSON.stringify(cached) !== JSON.stringify(expected); i++) {
        await new Promise((r) => setTimeout(r, 200));
        cached = await cache();
      }
      expect(cached).toEqual(expected);
      return cached;
    };
    // The service's runs as the cache should hold them.
    const serviceRuns = async (): Promise<[string, number, string][]> => {
      const rows = await data<{ run_id: string; update_time: string; title: string }[]>(
        service,
        alice.token,
        `/orgs/${acct}/runs?limit=100`,
      );
      return rows
        .map((r): [string, number, string] => [r.run_id, Date.parse(r.update_time), r.title])
        .sort((a, b) => (a[0] < b[0] ? -1 : 1));
    };

    // The first sync fills the cache and sets its mark.
    const first = await serviceRuns();
    const before = await cacheOnceEqual(first);
    await run(
      `window.journeyConsole = [];
       const original = console.error.bind(console);
       console.error = (...args) => {
         window.journeyConsole.push(args.map((a) => (a instanceof Error ? a.message : String(a))).join(' | '));
         original(...args);
       };`,
    );

    // The service changes: a simulation renamed, a run opened.
    const renamed = first[0];
    const renamedChid = service.state.runs.find((r) => r.run_id === renamed[0])!.chid;
    const rename = await fetch(
      `${service.origin}/v5/orgs/${acct}/simulations/${renamedChid}/title`,
      {
        method: 'PUT',
        headers: { Authorization: `Bearer ${alice.token}` },
        body: 'Renamed while away',
      },
    );
    expect(rename.status).toBe(200);
    const opened = await fetch(`${service.origin}/testing/runs/lifecycle`, {
      method: 'POST',
      body: JSON.stringify({ chid: renamedChid }),
    });
    const openedId = ((await opened.json()) as { run_id: string }).run_id;

    // A sync whose listing hangs, then the service goes away under it.
    await fetch(`${service.origin}/testing/faults`, {
      method: 'POST',
      body: JSON.stringify({ listing: { list: 'runs', page: 1, kind: 'stall' } }),
    });
    const listingsBefore = seen.length;
    await syncNow(program);
    await until(
      'the sync under way',
      `const b = document.querySelector('footer.status-bar button[aria-label="Sync now"]');
       return (b.disabled && b.title === 'Syncing…') || null;`,
    );
    for (let i = 0; i < 300 && service.faults.listing !== null; i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    const stalled = seen.slice(listingsBefore).find(pageListing);
    expect(stalled?.path).toContain(`from_time=${before.mark! - markOverlapMs}`);
    await screenshot('journey-5-syncing.png');
    await service.outage.goAway();
    await until(
      'the failed sync',
      `const b = document.querySelector('footer.status-bar button[aria-label="Sync now"]');
       return (!b.disabled && window.journeyConsole.some((t) => t.startsWith('Failed to sync runs'))) || null;`,
    );
    const said = await run<string[]>('return window.journeyConsole;');
    // WebKit's text for a request that got no answer.
    expect(said).toContain('Failed to sync runs | Load failed');
    // Nothing of the cache is lost, and the mark stays.
    expect(await cache()).toEqual(before);
    const lastSync = await run<string>(
      `return document.querySelector('footer.status-bar').textContent;`,
    );
    expect(lastSync).toContain('Last sync: ');
    await screenshot('journey-5-sync-failed.png');

    // Back again: the next sync asks from the same mark and the cache ends
    // equal to the service.
    await service.outage.comeBack();
    const resumedFrom = seen.length;
    await syncNow(program);
    const after = await serviceRuns();
    expect(after.find((r) => r[0] === openedId)).toBeDefined();
    expect(after.find((r) => r[0] === renamed[0])?.[2]).toBe('Renamed while away');
    await cacheOnceEqual(after);
    const resumed = seen.slice(resumedFrom).find(pageListing);
    expect(resumed?.path).toContain(`from_time=${before.mark! - markOverlapMs}`);

    // A download that loses the service part-way, then goes on from its part.
    const target = service.state.runs.find((r) => r.largeFileBytes)!;
    const project = service.state.projects.find((p) => p.number === target.project_number)!;
    const snapshot = target.snapshots.at(-1)!.id;
    const archive = await serviceBytes(
      service,
      alice.token,
      `/runs/${target.run_id}/snapshots/${snapshot}`,
    );
    const dir = join(work, 'models', target.chid);
    await mkdir(dir, { recursive: true });
    await portal.answerWith(dir);
    await run('location.hash = arguments[0];', `#/workspace/${project.id}/${target.run_id}`);
    const box = `return document.querySelector('[data-run-download-box]')?.textContent ?? '';`;
    await until(
      'the download box of the stored run',
      `${box.replace('return ', 'const t = ')} return (t.includes('Not downloaded') && t.includes('Download…')) || null;`,
    );
    const cutAt = 5_000_000;
    await fetch(`${service.origin}/testing/faults`, {
      method: 'POST',
      body: JSON.stringify({ awayAfterSnapshotBytes: cutAt }),
    });
    await clickButton(program, 'Download…');
    const failed = await until<string>(
      'the failed download',
      `${box.replace('return ', 'const t = ')} return t.includes('Download failed: ') ? t : null;`,
    );
    expect(service.outage.away).toBe(true);
    await screenshot('journey-5-download-failed.png');
    expect(failed).toContain(
      `Download failed: the connection to Vaskor was cut before the transfer was complete (io: transfer closed with ${archive.length - cutAt} bytes remaining to read)`,
    );
    const part = join(dir, '.vaskor', target.run_id, `${snapshot}.part`);
    expect((await stat(part)).size).toBe(cutAt);
    expect((await readFile(part)).equals(archive.subarray(0, cutAt))).toBe(true);

    await service.outage.comeBack();
    const downloadFrom = seen.length;
    // Held to a trickle at first: the first progress shown already counts
    // the part that was kept.
    await snapshotSpeed(service, 1024);
    await clickButton(program, 'Download…');
    const resumedLabel = await until<string>(
      'the resumed download in progress',
      `const bar = document.querySelector('[data-run-download-box] [role="progressbar"]');
       return bar && bar.getAttribute('aria-valuenow') !== null
         ? bar.previousElementSibling.textContent
         : null;`,
    );
    const label = (bytes: number) =>
      `Downloading ${Math.floor((bytes / archive.length) * 100)}% ` +
      `(${Math.round(bytes / 1e6)}/${Math.round(archive.length / 1e6)} MB)`;
    expect([label(cutAt), label(cutAt + 1024)]).toContain(resumedLabel);
    await screenshot('journey-5-resuming.png');
    await snapshotSpeed(service, 0);
    await until(
      'the finished download',
      `${box.replace('return ', 'const t = ')} return (t.includes('Results downloaded.') && t.includes(arguments[0])) || null;`,
      [dir],
    );
    await screenshot('journey-5-downloaded.png');
    const transfers = seen
      .slice(downloadFrom)
      .filter((r) => r.path === `/v5/runs/${target.run_id}/snapshots/${snapshot}`)
      .map(({ path, range }) => ({ path, range }));
    expect(transfers).toEqual([
      { path: `/v5/runs/${target.run_id}/snapshots/${snapshot}`, range: `bytes=${cutAt}-` },
    ]);
    expect((await readFile(join(dir, '.vaskor', target.run_id, snapshot))).equals(archive)).toBe(
      true,
    );
    await expect(stat(part)).rejects.toThrow();
    const files = ['.fds', '.out', '_hrr.csv', '_devc.csv', '.smv'].map((s) => target.chid + s);
    for (const file of [...files, `slices/${target.chid}_1_1.sf`]) {
      const served = await serviceBytes(
        service,
        alice.token,
        `/runs/${target.run_id}/snapshots/${snapshot}/contents/${file}`,
      );
      expect((await readFile(join(dir, file))).equals(served), file).toBe(true);
    }
    expect((await readdir(dir)).filter((f) => !f.startsWith('.')).sort()).toEqual(
      [...files, 'slices'].sort(),
    );
    expect(await portal.dialogs()).toEqual([
      { dialog: 'OpenFile', title: `Download ${target.chid} to`, directory: true, answer: dir },
      { dialog: 'OpenFile', title: `Download ${target.chid} to`, directory: true, answer: dir },
    ]);
  });
  it('started while the service is away shows what was saved and says so in both interfaces, and each starts again by itself', async () => {
    const { service, program } = journey;
    const { run, until, untilEqual, screenshot } = program;
    const notice = 'Cannot reach Vaskor — showing what was saved; retrying';
    const listings = () => seen.filter((r) => r.fromPage && /\/v5\/orgs\/\d+\/runs\?/.test(r.path));
    const consoleShows = `const count = document.querySelector('[data-simulation-count]')?.textContent;
       const said = document.querySelector('[role="status"].service-reach-notice')?.textContent ?? '';
       return count ? [count, said.startsWith(arguments[0]), !!document.querySelector('h1.sim-title')] : null;`;
    await openConsole(program, service, 'alice');
    const own = service.state.runs.find((r) => r.account_id === service.state.org.account_id)!;
    const project = service.state.projects.find((p) => p.number === own.project_number)!;
    const projectPath = `#/workspace/${project.id}`;
    await run('location.hash = arguments[0];', projectPath);
    const [count] = await until<[string]>('the simulations', consoleShows, [notice]);

    // A new start of the program while the service is away: the console shows
    // what it saved and says that the service cannot be reached.
    await service.outage.goAway();
    await program.restart();
    // The open tabs are the service's to tell: the project is opened again.
    await until('the console', `return document.querySelector('footer.status-bar') ? true : null;`);
    await run('location.hash = arguments[0];', projectPath);
    await untilEqual('the console from what it saved', consoleShows, [count, true, true], [notice]);
    expect(await run<string>('return document.body.innerText;')).not.toContain('Password');
    await syncNow(program);
    await until(
      'the failed sync',
      `return document.querySelector('footer.status-bar [role="status"]')?.textContent === 'Sync failed' || null;`,
    );
    await screenshot('journey-5-console-started-away.png');
    // Back: the console asks again by itself, and syncs.
    let from = listings().length;
    await service.outage.comeBack();
    await untilEqual('the console back', consoleShows, [count, false, true], [notice]);
    await eventually('a listing of the console', async () => listings().length > from);

    // The classic interface, opened while the service is away: the cached
    // models and the same words.
    await service.outage.goAway();
    await run(
      `localStorage.removeItem('VaskorPreferredView');
       window.staleTestPage = true;
       location.assign('/index.html');`,
    );
    const classicShows = `if (window.staleTestPage) return null;
       const stat = document.getElementById('stat')?.textContent;
       const said = document.getElementById('service-unreachable')?.textContent ?? '';
       return stat && !stat.endsWith('/0') ? [said.startsWith(arguments[0]), document.querySelectorAll('#model-list li').length > 0] : null;`;
    await untilEqual('the classic page from what it saved', classicShows, [true, true], [notice]);
    await screenshot('journey-5-classic-started-away.png');
    from = listings().length;
    await service.outage.comeBack();
    await untilEqual('the classic page back', classicShows, [false, true], [notice]);
    await eventually('a listing of the classic page', async () => listings().length > from);
    await screenshot('journey-5-classic-back.png');
  });
});
