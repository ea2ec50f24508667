// What the headless Chromium benchmarks share: the front end's vite, React
// plugin, Chromium launcher and the fake service; a bench page built from one
// entry into a single script and served on 127.0.0.1; the two sides of a
// benchmark measured in turns with their peak JS heap; and the figures'
// formatting.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { dirname, extname, join, normalize } from 'node:path';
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

// A stand-in for the desktop shell, run before a built page's scripts: the
// commands the pages call at their start answer as the program would.
export function shellStandIn() {
  window.__VASKOR__ = {
    invoke(command) {
      if (command === 'plugin:app|version') return Promise.resolve('0.14.1');
      if (command === 'set_vk_creds' || command === 'plugin:window|set_title')
        return Promise.resolve(null);
      if (command === 'plugin:updater|check') return Promise.resolve(null);
      if (command === 'plugin:fs|read_text_file') return Promise.reject('not found');
      return Promise.reject(`Command ${command} not found`);
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
    channel: () => ({}),
  };
}

// Builds the pages of `pageDir` (an index.html or console.html that imports
// the front end's entry) with every service address at `origin`.
export async function buildSite(pageDir, outDir, origin) {
  await build({
    root: pageDir,
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
    define: {
      'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_CONSOLE_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_FONTS_URL': JSON.stringify(''),
    },
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2022',
      chunkSizeWarningLimit: 2000,
    },
  });
}

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
};

// Serves the built folder `dir` on a free port, and an empty /blank.html.
export function serveSite(dir) {
  const server = createServer(async (req, res) => {
    const path = normalize(new URL(req.url, 'http://x').pathname).replace(/^(\.\.[/\\])+/, '');
    if (path === '/blank.html') {
      res.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>-</title>');
      return;
    }
    try {
      const body = await readFile(join(dir, path === '/' ? 'index.html' : path));
      res.writeHead(200, {
        'Content-Type': types[extname(path)] ?? 'application/octet-stream',
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({ origin: `http://127.0.0.1:${server.address().port}`, server }),
    ),
  );
}

// One getAll of the `runs` store of the database `dbName`, in `tab`: its time
// in ms until the rows are in the script's hands, and the rows read. The
// browser makes the rows into objects only when the request's result is
// first read (about 60 ms of 350 for 10,000 runs in Chromium), which every
// reader of the store pays; the console-open anchor reads them too.
export function timeRunsGetAll(tab, dbName) {
  return tab.evaluate(
    (name) =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open(name);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const start = performance.now();
          const read = db.transaction('runs').objectStore('runs').getAll();
          read.onsuccess = () => {
            const count = read.result.length;
            const ms = performance.now() - start;
            db.close();
            resolve({ ms, count });
          };
          read.onerror = () => reject(read.error);
        };
      }),
    dbName,
  );
}

// The built pages of `pageDir` served against `service`, in a fresh Chromium
// profile under `work` that runs the shell's stand-in and `pageStart` before
// the pages' scripts. `open(session)` opens index.html signed in as alice
// (her credential stored, her account active) with the `session` entries
// put in session storage first. Close with `close()`.
export async function signedInSite(pageDir, work, service, pageStart) {
  await buildSite(pageDir, join(work, 'out'), service.origin);
  const site = await serveSite(join(work, 'out'));
  const user = service.state.users.find((u) => u.username === 'alice');
  const credential = {
    type: 'vaskor',
    account_id: user.account_id,
    token: service.issueToken(user),
  };
  const id = `vaskor.${user.account_id}.${user.id}`;
  let context;
  try {
    context = await launchChromiumContext(join(work, 'profile'));
    await context.addInitScript(shellStandIn);
    await context.addInitScript(pageStart);
  } catch (error) {
    await context?.close();
    site.server.close();
    throw error;
  }
  const tab = context.pages()[0] ?? (await context.newPage());
  const open = async (session = {}) => {
    await tab.goto(`${site.origin}/blank.html`);
    await tab.evaluate(
      ([key, value, entries]) => {
        localStorage.setItem('VaskorCredentials', JSON.stringify({ [key]: value }));
        sessionStorage.setItem('VaskorActiveAccount', key);
        for (const [name, text] of Object.entries(entries)) sessionStorage.setItem(name, text);
      },
      [id, credential, session],
    );
    await tab.goto(`${site.origin}/index.html`);
  };
  const close = async () => {
    await context.close();
    site.server.close();
  };
  return { tab, open, close, dbName: `vaskor.${user.account_id}` };
}
