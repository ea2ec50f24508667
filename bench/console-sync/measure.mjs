// Console run sync benchmark: the fake service seeded with 10,000 runs; in
// headless Chromium a full sync into an empty cache against the same pages
// fetched and parsed with plain fetch in the same page, taking turns.
// Prints the medians, the peak JS heap of each side, the longest task the page
// ran during each side, and the ratio last.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  benchTab,
  buildPageScript,
  heapSession,
  launchChromiumContext,
  measureSide,
  median,
  servePage,
  sideFigures,
  startFakeService,
  takeTurns,
} from '../lib/chromiumBench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runCount = Number(process.env.CONSOLE_SYNC_RUNS ?? 10000);
const rounds = Number(process.env.CONSOLE_SYNC_ROUNDS ?? 7);

const work = await mkdtemp(join(tmpdir(), 'vaskor-console-sync-'));
const service = await startFakeService({ runCount, password: 'bench' });
let page;
let context;
try {
  const script = await buildPageScript(join(work, 'out'), join(here, 'page.ts'), 'bench');
  page = await servePage(script, 'sync');
  const login = await fetch(`${service.origin}/v3/login3`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({
      accountid: service.state.org.account_id,
      username: 'alice',
      password: 'bench',
    }),
  });
  const token = `pwd:${(await login.json()).jwt}`;

  context = await launchChromiumContext(join(work, 'profile'));
  const tab = await benchTab(context, page.origin);
  await tab.evaluate((setup) => window.consoleSyncBench.init(setup), {
    origin: service.origin,
    token,
    accountId: service.state.org.account_id,
  });
  const cdp = await heapSession(context, tab);
  const perPage = await tab.evaluate(() => window.consoleSyncBench.runsPerPage);

  const longest = { plainFetch: [], sync: [] };
  const run = async (side) => {
    const { result, peak } = await measureSide(cdp, tab, 'consoleSyncBench', side);
    if (result.count !== service.state.runs.length)
      throw new Error(
        `${side} saw ${result.count} runs, the service has ${service.state.runs.length}`,
      );
    longest[side].push(result.longest);
    return { ms: result.ms, peak };
  };

  // One warm-up of each (preflights cached, code compiled), then turns.
  await run('plainFetch');
  await run('sync');
  longest.plainFetch.length = 0;
  longest.sync.length = 0;
  const { times, peaks } = await takeTurns(rounds, 'plainFetch', 'sync', run);
  console.log(
    `runs: ${service.state.runs.length}, pages of ${perPage}, ${rounds} rounds (taking turns) after a warm-up`,
  );
  console.log(sideFigures('plain fetch + JSON', times.plainFetch, peaks.plainFetch));
  console.log(sideFigures('full sync into an empty cache', times.sync, peaks.sync));
  const tasks = (side) =>
    `${Math.round(median(longest[side]))} ms (largest ${Math.round(Math.max(...longest[side]))} ms)`;
  console.log(
    `longest main-thread task, median over rounds: plain fetch ${tasks('plainFetch')}, sync ${tasks('sync')}`,
  );
  console.log(`ratio sync/fetch: ${(median(times.sync) / median(times.plainFetch)).toFixed(2)}`);
} finally {
  await context?.close();
  page?.server.close();
  await service.close();
  await rm(work, { recursive: true, force: true });
}
