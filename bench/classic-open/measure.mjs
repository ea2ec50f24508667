// Classic page opening benchmark: an account whose database holds 10,000
// cached runs of 2,000 CHIDs; the classic page is opened on it and timed from
// navigation to its model list drawn; the anchor is one getAll of the runs
// store in the same page. Prints the medians and the ratio last.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  build,
  formatTimes,
  launchChromiumContext,
  median,
  react,
  startFakeService,
} from '../lib/chromiumBench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runCount = Number(process.env.CLASSIC_OPEN_RUNS ?? 10000);
const chidCount = Number(process.env.CLASSIC_OPEN_CHIDS ?? 2000);
const rounds = Number(process.env.CLASSIC_OPEN_ROUNDS ?? 7);

async function buildPage(outDir, origin) {
  await build({
    root: join(here, 'page'),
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

function serve(dir) {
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

// Before the page's scripts: a stand-in for the shell, and the time at
// which the model list first holds `__expectedModels` entries.
function pageStart() {
  const w = window;
  w.__VASKOR__ = {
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
  const expected = Number(sessionStorage.getItem('benchExpectedModels') ?? 0);
  const watch = () => {
    const drawn = document.querySelectorAll('#model-list li').length;
    if (expected > 0 && drawn >= expected) w.__drawnAt = performance.now();
    else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
}

const work = await mkdtemp(join(tmpdir(), 'vaskor-classic-open-'));
const service = await startFakeService({});
let site;
let context;
try {
  await buildPage(join(work, 'out'), service.origin);
  site = await serve(join(work, 'out'));
  const user = service.state.users.find((u) => u.username === 'alice');
  const token = service.issueToken(user);
  const credential = { type: 'vaskor', account_id: user.account_id, token };
  const id = `vaskor.${user.account_id}.${user.id}`;
  const dbName = `vaskor.${user.account_id}`;

  context = await launchChromiumContext(join(work, 'profile'));
  await context.addInitScript(pageStart);
  const tab = context.pages()[0] ?? (await context.newPage());
  const open = async (expected) => {
    await tab.goto(`${site.origin}/blank.html`);
    await tab.evaluate(
      ([key, value, account, count]) => {
        localStorage.setItem('VaskorCredentials', JSON.stringify({ [key]: value }));
        sessionStorage.setItem('VaskorActiveAccount', account);
        sessionStorage.setItem('benchExpectedModels', String(count));
      },
      [id, credential, id, expected],
    );
    await tab.goto(`${site.origin}/index.html`);
  };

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

  const timeOpen = async () => {
    await open(seeded.models);
    await tab.waitForFunction(() => window.__drawnAt !== undefined, null, {
      timeout: 120000,
    });
    return tab.evaluate(() => window.__drawnAt);
  };
  const timeGetAll = () =>
    tab.evaluate(
      (name) =>
        new Promise((resolve, reject) => {
          const request = indexedDB.open(name);
          request.onerror = () => reject(request.error);
          request.onsuccess = () => {
            const db = request.result;
            const start = performance.now();
            const read = db.transaction('runs').objectStore('runs').getAll();
            read.onsuccess = () => {
              const ms = performance.now() - start;
              db.close();
              resolve({ ms, count: read.result.length });
            };
            read.onerror = () => reject(read.error);
          };
        }),
      dbName,
    );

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
  console.log(`ratio open/getAll: ${(median(times.open) / median(times.getAll)).toFixed(2)}`);
} finally {
  await context?.close();
  site?.server.close();
  await service.close();
  await rm(work, { recursive: true, force: true });
}
