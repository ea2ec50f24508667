// Console open benchmark: an account cache of 10,000 runs (the fake
// service's seeded runs as the service lists them); in headless Chromium the
// simulations list read from it and drawn, against one getAll of the same
// store in the same page, taking turns. Prints the medians, the peak JS heap
// of each side, and the ratio last.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  benchTab,
  buildPageScript,
  formatTimes,
  frontend,
  heapSession,
  launchChromiumContext,
  measureSide,
  median,
  react,
  root,
  servePage,
  sideFigures,
  startFakeService,
  takeTurns,
} from '../lib/chromiumBench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runCount = Number(process.env.CONSOLE_OPEN_RUNS ?? 10000);
const rounds = Number(process.env.CONSOLE_OPEN_ROUNDS ?? 7);

const { runEntry } = await import(pathToFileURL(join(root, 'testing/fake-service/src/seed.mjs')));

const work = await mkdtemp(join(tmpdir(), 'vaskor-console-open-'));
const service = await startFakeService({ runCount, password: 'bench' });
let page;
let context;
try {
  const script = await buildPageScript(join(work, 'out'), join(here, 'page.tsx'), 'openBench', {
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    plugins: [react()],
    // The page lives outside the front end; its packages are the front end's.
    resolve: {
      alias: [
        {
          find: /^(react|react-dom|react-router|idb|@tanstack\/react-virtual)(\/.*)?$/,
          replacement: `${join(frontend, 'node_modules')}/$1$2`,
        },
      ],
    },
  });
  page = await servePage(script, 'open');
  const now = Date.now();
  const rows = service.state.runs.map((run) => runEntry(run, now));

  context = await launchChromiumContext(join(work, 'profile'));
  const tab = await benchTab(context, page.origin);
  await tab.evaluate(
    ([account, list]) => window.consoleOpenBench.fill(account, list),
    [service.state.org.account_id, rows],
  );
  const cdp = await heapSession(context, tab);

  const drawTimes = [];
  const run = async (side) => {
    const { result, peak } = await measureSide(cdp, tab, 'consoleOpenBench', side);
    if (side === 'list') drawTimes.push(result.drawMs);
    if (result.count !== rows.length)
      throw new Error(`${side} read ${result.count} runs, the cache holds ${rows.length}`);
    if (side === 'list' && result.rows === 0) throw new Error('the list drew no rows');
    return { ms: result.ms, drawMs: result.drawMs, peak, rows: result.rows };
  };

  // One warm-up of each, then turns.
  await run('getAll');
  const { rows: drawn } = await run('list');
  drawTimes.length = 0;
  const { times, peaks } = await takeTurns(rounds, 'getAll', 'list', run);
  console.log(
    `runs in the cache: ${rows.length}, rows drawn: ${drawn}, ${rounds} rounds (taking turns) after a warm-up`,
  );
  console.log(sideFigures('one getAll', times.getAll, peaks.getAll));
  console.log(sideFigures('simulations list drawn', times.list, peaks.list));
  console.log(
    `of which the list drawn from its items: median ${median(drawTimes).toFixed(0)} ms (${formatTimes(drawTimes)})`,
  );
  console.log(`ratio list/getAll: ${(median(times.list) / median(times.getAll)).toFixed(2)}`);
} finally {
  await context?.close();
  page?.server.close();
  await service.close();
  await rm(work, { recursive: true, force: true });
}
