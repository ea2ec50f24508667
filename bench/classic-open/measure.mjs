// Classic page opening benchmark: an account whose database holds 10,000
// cached runs of 2,000 CHIDs; the classic page is opened on it and timed from
// navigation to its model list drawn (its first entries, which know the
// whole count); the anchor is one getAll of the runs store in the same page.
// Prints the medians, the entries drawn and the ratio last.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  formatTimes,
  median,
  signedInSite,
  startFakeService,
  timeRunsGetAll,
} from '../lib/chromiumBench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runCount = Number(process.env.CLASSIC_OPEN_RUNS ?? 10000);
const chidCount = Number(process.env.CLASSIC_OPEN_CHIDS ?? 2000);
const rounds = Number(process.env.CLASSIC_OPEN_ROUNDS ?? 7);

// Before the page's scripts (after the shell's stand-in): the time of the
// first frame in which the model list counts `benchExpectedModels` models in
// all ("<shown>/<all>" beside the search) and draws its first entries, which
// know the shown count (aria-setsize); the list draws only the entries in
// view, so the count of drawn entries is kept too.
// The page's reads of the whole runs store (getAll, cursors) are counted too,
// with the count at that frame and when each was made and first answered.
function pageStart() {
  const w = window;
  const expected = Number(sessionStorage.getItem('benchExpectedModels') ?? 0);
  w.__runsReads = 0;
  for (const method of ['getAll', 'openCursor']) {
    const original = IDBObjectStore.prototype[method];
    IDBObjectStore.prototype[method] = function (...args) {
      if (this.name !== 'runs') return original.apply(this, args);
      w.__runsReads += 1;
      const request = original.apply(this, args);
      const read = { from: performance.now() };
      request.addEventListener('success', () => (read.to ??= performance.now()));
      (w.__runsReadTimes ??= []).push(read);
      return request;
    };
  }
  const watch = () => {
    const [shown, all] = (document.getElementById('stat')?.textContent ?? '')
      .split('/')
      .map(Number);
    const entries = document.querySelectorAll('#model-list li');
    const setSize = Number(entries[0]?.getAttribute('aria-setsize'));
    if (expected > 0 && all >= expected && entries.length > 0 && setSize === shown) {
      w.__drawnAt = performance.now();
      w.__drawn = {
        entries: entries.length,
        shown,
        reads: w.__runsReads,
        readTimes: (w.__runsReadTimes ?? []).map(({ from, to }) => [from, to]),
      };
    } else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
}

const work = await mkdtemp(join(tmpdir(), 'vaskor-classic-open-'));
const service = await startFakeService({});
let site;
try {
  site = await signedInSite(join(here, 'page'), work, service, pageStart);
  const { tab, dbName } = site;
  const open = (expected) => site.open({ benchExpectedModels: String(expected) });

  // A first opening creates the account's database and caches the
  // service's own runs; then the cache is filled from one of those rows.
  await open(1);
  await tab.waitForFunction(() => window.__drawnAt !== undefined, null, {
    timeout: 60000,
  });
  const seeded = await tab.evaluate(
    ([name, runs, chids]) =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open(name);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const read = db.transaction('runs').objectStore('runs').getAll();
          read.onsuccess = () => {
            const rows = read.result;
            const template = rows.find((r) => r.close_time && r.stored?.present) ?? rows[0];
            const models = new Set(rows.map((r) => r.sim_id.chid));
            const write = db.transaction('runs', 'readwrite');
            const store = write.objectStore('runs');
            const base = Date.parse(template.open_time);
            for (let i = 0; i < runs; i++) {
              const chid = `bench_model_${String(i % chids).padStart(5, '0')}`;
              models.add(chid);
              store.put({
                ...template,
                run_id: `vkr-${i.toString(16).padStart(16, '0')}`,
                sim_id: { ...template.sim_id, chid },
                open_time: new Date(base - i * 60000).toISOString(),
                title: chid,
              });
            }
            write.oncomplete = () => {
              db.close();
              resolve({ models: models.size, rows: rows.length + runs });
            };
            write.onerror = () => reject(write.error);
          };
        };
      }),
    [dbName, runCount, chidCount],
  );

  let lastDrawn = { entries: 0, shown: 0, reads: 0 };
  const timeOpen = async () => {
    await open(seeded.models);
    await tab.waitForFunction(() => window.__drawnAt !== undefined, null, {
      timeout: 600000,
    });
    const { at, drawn } = await tab.evaluate(() => ({
      at: window.__drawnAt,
      drawn: window.__drawn,
    }));
    lastDrawn = drawn;
    return at;
  };
  // The anchor waits until the opening's own work is over: once the first
  // sync has ended (the pane's "Loading models…" goes), the page reads its
  // models again and counts the core usage, each building every run in one
  // task, and a read made meanwhile would wait for them.
  const timeGetAll = async () => {
    await tab.waitForFunction(() => document.querySelector('.loading-models') === null, null, {
      timeout: 600000,
    });
    await tab.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    return timeRunsGetAll(tab, dbName);
  };

  // One warm-up of each, then each opening followed by the anchor in that page.
  await timeOpen();
  await timeGetAll();
  const times = { open: [], getAll: [] };
  let count = 0;
  for (let i = 0; i < rounds; i++) {
    times.open.push(await timeOpen());
    const anchor = await timeGetAll();
    times.getAll.push(anchor.ms);
    count = anchor.count;
  }
  const fmt = formatTimes;
  console.log(
    `runs cached: ${count} of ${seeded.models} simulations, ${rounds} rounds after a warm-up`,
  );
  console.log(
    `one getAll of the runs store: median ${median(times.getAll).toFixed(0)} ms (${fmt(times.getAll)})`,
  );
  console.log(
    `navigation to the model list drawn: median ${median(times.open).toFixed(0)} ms (${fmt(times.open)})`,
  );
  console.log(
    `model list: ${lastDrawn.entries} entries drawn of ${lastDrawn.shown} shown (${seeded.models} in all)`,
  );
  const spans = (lastDrawn.readTimes ?? [])
    .map(([from, to]) => `${from.toFixed(0)}-${to?.toFixed(0) ?? '?'} ms`)
    .join(', ');
  console.log(
    `reads of the runs store until the list was drawn: ${lastDrawn.reads} (last round: ${spans}; drawn at ${median(times.open.slice(-1)).toFixed(0)} ms)`,
  );
  console.log(`ratio open/getAll: ${(median(times.open) / median(times.getAll)).toFixed(2)}`);
} finally {
  await site?.close();
  await service.close();
  await rm(work, { recursive: true, force: true });
}
