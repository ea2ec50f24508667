// Console sign-in benchmark: the fake service seeded with 10,000 runs; the
// console is opened once on the signed-in account so that its first sync
// fills the account cache; then each opening (on the simulations of the
// first project, where the console starts) is timed from navigation to the
// first contentful paint and to the simulation list drawn from the cached
// runs, with the longest task the page ran meanwhile; the anchor is one
// getAll of the runs store in that same page, right after. Prints the medians
// and the ratio list / getAll last.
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
const runCount = Number(process.env.CONSOLE_SIGNIN_RUNS ?? 10000);
const rounds = Number(process.env.CONSOLE_SIGNIN_ROUNDS ?? 7);

// Before the page's scripts (after the shell's stand-in): the first paint
// with content, the first frame in which the simulation list holds rows read
// from the cache, and the longest task until then.
function pageStart() {
  const w = window;
  w.__longest = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) w.__longest = Math.max(w.__longest, entry.duration);
  }).observe({ type: 'longtask', buffered: true });
  const watch = () => {
    if (document.querySelector('[role="listitem"]') !== null) {
      w.__drawnAt = performance.now();
      w.__paintAt = performance.getEntriesByName('first-contentful-paint')[0]?.startTime;
    } else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
}

const work = await mkdtemp(join(tmpdir(), 'vaskor-console-signin-'));
const service = await startFakeService({ runCount });
let site;
try {
  site = await signedInSite(join(here, 'page'), work, service, pageStart);
  const { tab, open, dbName } = site;
  // The runs' high-water mark, once the console's sync has stored it.
  const lastSync = () =>
    tab.evaluate(
      (name) =>
        new Promise((resolve, reject) => {
          const request = indexedDB.open(name);
          request.onerror = () => reject(request.error);
          request.onsuccess = () => {
            const db = request.result;
            if (!db.objectStoreNames.contains('meta')) {
              db.close();
              resolve(undefined);
              return;
            }
            const read = db.transaction('meta').objectStore('meta').get('runsLastSync');
            read.onsuccess = () => {
              db.close();
              resolve(read.result?.value);
            };
            read.onerror = () => reject(read.error);
          };
        }),
      dbName,
    );

  // The first opening's sync fills the cache with every run of the service.
  await open();
  const filledBy = Date.now() + 30 * 60000;
  while ((await lastSync()) === undefined) {
    if (Date.now() > filledBy) throw new Error('the first sync did not end within 30 minutes');
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }

  const timeOpen = async () => {
    await open();
    await tab.waitForFunction(() => window.__drawnAt !== undefined, null, { timeout: 300000 });
    return tab.evaluate(() => ({
      paint: window.__paintAt,
      drawn: window.__drawnAt,
      longest: window.__longest,
    }));
  };
  const timeGetAll = () => timeRunsGetAll(tab, dbName);

  // One warm-up of each, then each opening followed by the anchor in that page.
  await timeOpen();
  await timeGetAll();
  const times = { paint: [], drawn: [], longest: [], getAll: [] };
  let count = 0;
  for (let i = 0; i < rounds; i++) {
    const opened = await timeOpen();
    const anchor = await timeGetAll();
    for (const key of ['paint', 'drawn', 'longest']) times[key].push(opened[key]);
    times.getAll.push(anchor.ms);
    count = anchor.count;
  }
  const figure = (label, values) =>
    `${label}: median ${median(values).toFixed(0)} ms (${formatTimes(values)})`;
  console.log(`runs cached: ${count}, ${rounds} rounds after a warm-up`);
  console.log(figure('one getAll of the runs store', times.getAll));
  console.log(figure('navigation to the first contentful paint', times.paint));
  console.log(figure('navigation to the simulation list drawn from the cache', times.drawn));
  console.log(figure('longest task until then', times.longest));
  console.log(`ratio list/getAll: ${(median(times.drawn) / median(times.getAll)).toFixed(2)}`);
} finally {
  await site?.close();
  await service.close();
  await rm(work, { recursive: true, force: true });
}
