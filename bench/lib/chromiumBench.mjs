// What the headless Chromium benchmarks share: the front end's vite, React
// plugin, Chromium launcher and the fake service; a bench page built from one
// entry into a single script and served on 127.0.0.1; the two sides of a
// benchmark measured in turns with their peak JS heap; and the figures'
// formatting.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
export const frontend = join(root, 'frontend');

// The front end's packages, loaded from its node_modules.
export const { build } = await import(
  pathToFileURL(join(frontend, 'node_modules/vite/dist/node/index.js'))
);
export const { default: react } = await import(
  pathToFileURL(join(frontend, 'node_modules/@vitejs/plugin-react/dist/index.js'))
);
export const { launchChromiumContext } = await import(
  pathToFileURL(join(frontend, 'tests/e2e/chromium.mjs'))
);
export const { startFakeService } = await import(
  pathToFileURL(join(root, 'testing/fake-service/src/service.mjs'))
);

// Builds `entry` into one classic script that sets window[`name`], with the
// front end as its root; `config` adds to the vite configuration.
export async function buildPageScript(outDir, entry, name, config = {}) {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: frontend,
    ...config,
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2022',
      lib: { entry, formats: ['iife'], name, fileName: () => 'bench.js' },
    },
  });
  return readFile(join(outDir, 'bench.js'), 'utf8');
}

// Serves an empty page titled `title` that runs `script`, on a free port.
export function servePage(script, title) {
  const html = `<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><title>${title}</title>`;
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

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// The largest JS heap use seen while `work` runs, sampled through the
// DevTools protocol every 10 ms.
export async function withPeakHeap(cdp, work) {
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

// Runs window[`bench`][side]() in `tab` after a garbage collection, with the
// peak JS heap while it runs.
export async function measureSide(cdp, tab, bench, side) {
  await cdp.send('HeapProfiler.collectGarbage');
  return withPeakHeap(cdp, () =>
    tab.evaluate(([name, method]) => window[name][method](), [bench, side]),
  );
}

// `rounds` rounds of both sides, the anchor first in even rounds and ours
// first in odd ones; `run(side)` gives { ms, peak }. Gives each side's times
// and its largest peak.
export async function takeTurns(rounds, anchor, ours, run) {
  const times = { [anchor]: [], [ours]: [] };
  const peaks = { [anchor]: 0, [ours]: 0 };
  for (let i = 0; i < rounds; i++) {
    for (const side of i % 2 ? [ours, anchor] : [anchor, ours]) {
      const { ms, peak } = await run(side);
      times[side].push(ms);
      peaks[side] = Math.max(peaks[side], peak);
    }
  }
  return { times, peaks };
}

// The first tab of `context` on `origin`.
export async function benchTab(context, origin) {
  const tab = context.pages()[0] ?? (await context.newPage());
  await tab.goto(origin);
  return tab;
}

// A DevTools session on `tab` that can read the heap and collect garbage.
export async function heapSession(context, tab) {
  const cdp = await context.newCDPSession(tab);
  await cdp.send('HeapProfiler.enable');
  return cdp;
}

const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
export const formatTimes = (times) => times.map((v) => v.toFixed(0)).join(' ');

// One side's figures: the median and every time in ms, and its peak JS heap.
export const sideFigures = (label, times, peak) =>
  `${label}: median ${median(times).toFixed(0)} ms (${formatTimes(times)}), peak JS heap ${mib(peak)}`;
