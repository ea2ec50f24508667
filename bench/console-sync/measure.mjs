// Console run sync benchmark: the fake service seeded with 10,000 runs; in
// headless Chromium a full sync into an empty cache against the same pages
// fetched and parsed with plain fetch in the same page, taking turns.
// Prints the medians, the peak JS heap of each side, and the ratio last.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '../..');
const frontend = join(root, 'frontend');
const runCount = Number(process.env.CONSOLE_SYNC_RUNS ?? 10000);
const rounds = Number(process.env.CONSOLE_SYNC_ROUNDS ?? 7);

const { build } = await import(
  pathToFileURL(join(frontend, 'node_modules/vite/dist/node/index.js'))
);
const { launchChromiumContext } = await import(
  pathToFileURL(join(frontend, 'tests/e2e/chromium.mjs'))
);
const { startFakeService } = await import(
  pathToFileURL(join(root, 'testing/fake-service/src/service.mjs'))
);

async function buildPageScript(outDir) {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: frontend,
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2022',
      lib: {
        entry: join(here, 'page.ts'),
        formats: ['iife'],
        name: 'bench',
        fileName: () => 'bench.js',
      },
    },
  });
  return readFile(join(outDir, 'bench.js'), 'utf8');
}

function servePage(script) {
  const html =
    '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><title>sync</title>';
  const server = createServer((req, res) => {
    if (req.url === '/bench.js') {
      res.writeHead(200, { 'Content-Type': 'text/javascript' }).end(script);
    } else {
      res
        .writeHead(200, { 'Content-Type': 'text/html' })
        .end(`${html}<script src="/bench.js"></script>`);
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({ origin: `http://127.0.0.1:${server.address().port}`, server }),
    ),
  );
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// The largest JS heap use seen while `work` runs, sampled through the
// DevTools protocol every 10 ms.
async function withPeakHeap(cdp, work) {
  let peak = 0;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      const { usedSize } = await cdp.send('Runtime.getHeapUsage');
      peak = Math.max(peak, usedSize);
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  })();
  try {
    const result = await work();
    return { result, peak };
  } finally {
    sampling = false;
    await sampler;
  }
}

const work = await mkdtemp(join(tmpdir(), 'vaskor-console-sync-'));
const service = await startFakeService({ runCount, password: 'bench' });
let page;
let context;
try {
  const script = await buildPageScript(join(work, 'out'));
  page = await servePage(script);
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
  const tab = context.pages()[0] ?? (await context.newPage());
  await tab.goto(page.origin);
  await tab.evaluate((setup) => window.consoleSyncBench.init(setup), {
    origin: service.origin,
    token,
    accountId: service.state.org.account_id,
  });
  const cdp = await context.newCDPSession(tab);
  await cdp.send('HeapProfiler.enable');

  const run = async (side) => {
    await cdp.send('HeapProfiler.collectGarbage');
    const { result, peak } = await withPeakHeap(cdp, () =>
      tab.evaluate((name) => window.consoleSyncBench[name](), side),
    );
    if (result.count !== service.state.runs.length)
      throw new Error(
        `${side} saw ${result.count} runs, the service has ${service.state.runs.length}`,
      );
    return { ms: result.ms, peak };
  };

  // One warm-up of each (preflights cached, code compiled), then turns.
  await run('plainFetch');
  await run('sync');
  const times = { sync: [], plainFetch: [] };
  const peaks = { sync: 0, plainFetch: 0 };
  for (let i = 0; i < rounds; i++) {
    for (const side of i % 2 ? ['sync', 'plainFetch'] : ['plainFetch', 'sync']) {
      const { ms, peak } = await run(side);
      times[side].push(ms);
      peaks[side] = Math.max(peaks[side], peak);
    }
  }
  const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
  const fmt = (values) => values.map((v) => v.toFixed(0)).join(' ');
  console.log(
    `runs: ${service.state.runs.length}, pages of 25, ${rounds} rounds (taking turns) after a warm-up`,
  );
  console.log(
    `plain fetch + JSON: median ${median(times.plainFetch).toFixed(0)} ms (${fmt(times.plainFetch)}), peak JS heap ${mib(peaks.plainFetch)}`,
  );
  console.log(
    `full sync into an empty cache: median ${median(times.sync).toFixed(0)} ms (${fmt(times.sync)}), peak JS heap ${mib(peaks.sync)}`,
  );
  console.log(`ratio sync/fetch: ${(median(times.sync) / median(times.plainFetch)).toFixed(2)}`);
} finally {
  await context?.close();
  page?.server.close();
  await service.close();
  await rm(work, { recursive: true, force: true });
}
