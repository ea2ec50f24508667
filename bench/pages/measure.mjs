// Page weight benchmark: for each page of a built front end, the JavaScript
// the page loads before its first paint, gzipped (level 9) and summed, against
// a budget of 250 kB (250,000 bytes). Measured in headless Chromium from a
// local static server: the script and module-preload requests that started
// before the page's first paint. Cross-checked against a walk of the built
// files (the page's scripts, module-preload links, static imports,
// transitively).
// Prints each page's sizes and ratio, and the larger ratio last.
//   node measure.mjs <built front end folder>
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, posix } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const root = join(fileURLToPath(import.meta.url), '../../..');
const dist = process.argv[2];
if (!dist) {
  console.error('usage: node measure.mjs <built front end folder>');
  process.exit(2);
}
const budget = 250_000;
// The console page opens only for a signed-in account handed over by the
// classic page; without one it goes on to index.html before drawing. A
// stored account (which no service knows) keeps it on its own page.
const signedIn = () => {
  localStorage.setItem(
    'VaskorCredentials',
    JSON.stringify({ 'vaskor.bench': { type: 'vaskor', account_id: 'bench', token: 'bench' } }),
  );
  sessionStorage.setItem('VaskorActiveAccount', 'vaskor.bench');
};
const pages = [
  { name: 'classic', file: 'index.html' },
  { name: 'console', file: 'console.html', before: signedIn },
];

const { launchChromiumContext } = await import(
  pathToFileURL(join(root, 'frontend/tests/e2e/chromium.mjs'))
);

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Serves the built files as they are; anything else is a 404.
function serve(folder) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    try {
      const body = await readFile(join(folder, path));
      res.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port })),
  );
}

const gzipSize = (body) => gzipSync(body, { level: 9 }).length;

// Opens one page and returns the JavaScript files whose requests started
// before the first paint (or before the load event when no paint shows),
// with their bodies as the browser received them.
async function measurePage(context, origin, file, before) {
  const page = await context.newPage();
  if (before) await page.addInitScript(before);
  const bodies = new Map();
  const pending = [];
  // A script that arrives as the page is closed (one loaded after the first
  // paint) may have no body left to read; only the scripts before the first
  // paint are needed, and a missing one of those is reported below.
  page.on('response', (response) => {
    if (new URL(response.url()).pathname.endsWith('.js')) {
      pending.push(
        response.body().then(
          (body) => bodies.set(response.url(), body),
          () => {},
        ),
      );
    }
  });
  await page.goto(`${origin}/${file}`, { waitUntil: 'load' });
  let mark = 'first paint';
  try {
    await page.waitForFunction(() => performance.getEntriesByName('first-paint').length > 0, null, {
      timeout: 10_000,
    });
  } catch {
    mark = 'load event';
  }
  const { cutoff, entries } = await page.evaluate((useLoad) => {
    const nav = performance.getEntriesByType('navigation')[0];
    const cutoff = useLoad
      ? nav.loadEventStart
      : performance.getEntriesByName('first-paint')[0].startTime;
    return {
      cutoff,
      entries: performance
        .getEntriesByType('resource')
        .map((e) => ({ url: e.name, start: e.startTime, initiator: e.initiatorType })),
    };
  }, mark === 'load event');
  await Promise.all(pending);
  const landed = new URL(page.url()).pathname;
  await page.close();
  if (landed !== `/${file}`) throw new Error(`${file} went on to ${landed}`);
  const early = entries.filter((e) => e.start < cutoff && new URL(e.url).pathname.endsWith('.js'));
  const late = entries.filter((e) => e.start >= cutoff && new URL(e.url).pathname.endsWith('.js'));
  return {
    mark,
    files: early.map((e) => {
      const body = bodies.get(e.url);
      if (!body) throw new Error(`no response body for ${e.url}`);
      return { path: new URL(e.url).pathname, raw: body.length, gzip: gzipSize(body) };
    }),
    late: late.map((e) => new URL(e.url).pathname),
  };
}

// The same set from the files: the page's scripts (its module scripts and
// the classic page's hand-over script) and module-preload links, then every
// module they import statically, transitively. Dynamic imports (`import(`)
// and workers are not followed.
const staticImport = /\b(?:import|export)\s*(?:[\w$*{},\s]*?\bfrom\s*)?["']([^"']+\.js)["']/g;

async function walkPage(file) {
  const html = await readFile(join(dist, file), 'utf8');
  const start = [
    ...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g),
    ...html.matchAll(/<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+)"/g),
  ].map((m) => posix.resolve('/', m[1]));
  const seen = new Set();
  const queue = [...start];
  while (queue.length > 0) {
    const path = queue.shift();
    if (seen.has(path)) continue;
    seen.add(path);
    const text = await readFile(join(dist, path), 'utf8');
    for (const m of text.matchAll(staticImport)) {
      queue.push(posix.resolve(posix.dirname(path), m[1]));
    }
  }
  return Promise.all(
    [...seen].map(async (path) => {
      const body = await readFile(join(dist, path));
      return { path, raw: body.length, gzip: gzipSize(body) };
    }),
  );
}

const kB = (n) => `${(n / 1000).toFixed(1)} kB`;
const sum = (files, key) => files.reduce((total, f) => total + f[key], 0);
const sameSet = (a, b) => a.length === b.length && a.every((p) => b.includes(p));

const work = await mkdtemp(join(tmpdir(), 'vaskor-pages-'));
const { server, port } = await serve(dist);
const ratios = [];
let context;
try {
  context = await launchChromiumContext(join(work, 'profile'));
  for (const { name, file, before } of pages) {
    const measured = await measurePage(context, `http://127.0.0.1:${port}`, file, before);
    const walked = await walkPage(file);
    const gzip = sum(measured.files, 'gzip');
    const ratio = gzip / budget;
    ratios.push(ratio);
    console.log(
      `${name} (${file}): ${measured.files.length} scripts before the ${measured.mark}, ` +
        `${kB(sum(measured.files, 'raw'))} raw, ${kB(gzip)} gzip; budget ${kB(budget)}; ratio ${ratio.toFixed(3)}`,
    );
    for (const f of [...measured.files].sort((a, b) => b.gzip - a.gzip)) {
      console.log(`  ${f.path}: ${kB(f.raw)} raw, ${kB(f.gzip)} gzip`);
    }
    if (measured.late.length > 0) {
      console.log(`  loaded later: ${measured.late.join(', ')}`);
    }
    const paths = measured.files.map((f) => f.path);
    const walkedPaths = walked.map((f) => f.path);
    if (sameSet(paths, walkedPaths)) {
      console.log(`  the built files' static imports give the same ${walked.length} modules`);
    } else {
      console.log(
        `  the built files' static imports give other modules: ${walkedPaths.join(', ')} ` +
          `(${kB(sum(walked, 'gzip'))} gzip)`,
      );
    }
  }
} finally {
  await context?.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
console.log(`larger ratio (goal <= 1.0): ${Math.max(...ratios).toFixed(3)}`);
