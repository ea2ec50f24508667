// Browser check of the mesh analyser: builds the page beside this file with
// Vite, serves it on 127.0.0.1, and has headless Chromium analyse a
// realistic FDS input with 1,000 meshes through the real worker and module.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { launchChromiumContext } from '../../../tests/e2e/chromium.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

/** An input like a real case: free text, comments, many groups, 10×10×10 meshes. */
function realisticInput() {
  const lines = [
    'Warehouse fire, 1,000 meshes (generated for the analyser check)',
    "&HEAD CHID='warehouse_1000', TITLE='Rack storage fire / sprinklers off' /",
    '&TIME T_END=600. /',
    '&MISC TMPA=20., HUMIDITY=40. / ambient',
    "&REAC FUEL='PROPANE', SOOT_YIELD=0.015, CO_YIELD=0.004 /",
    '',
    '! ---- meshes ----',
  ];
  const cells = [];
  for (let x = 0; x < 10; x += 1) {
    for (let y = 0; y < 10; y += 1) {
      for (let z = 0; z < 10; z += 1) {
        const k = x * 100 + y * 10 + z;
        const i = 10 + (k % 7) * 2;
        const j = 12 + (k % 5);
        const kk = z < 5 ? 16 : 8;
        cells.push(i * j * kk);
        lines.push(
          `&MESH ID='M${k}', IJK=${i},${j},${kk}, XB=${x}.0,${x + 1}.0,${y}.0,${y + 1}.0,${z * 0.5},${(z + 1) * 0.5}, ` +
            `MPI_PROCESS=${k % 32} /`,
        );
      }
    }
  }
  lines.push(
    '',
    "&SURF ID='BURNER', HRRPUA=1000., COLOR='RED' /",
    "&SURF ID='RACK', MATL_ID(1,1)='STEEL', THICKNESS(1)=0.005 /",
    "&MATL ID='STEEL', SPECIFIC_HEAT=0.46, CONDUCTIVITY=45.8, DENSITY=7850. /",
    "&OBST XB=4.0,5.0,4.0,5.0,0.0,0.2, SURF_ID='BURNER' /",
    "&OBST XB=2.0,2.1,0.0,10.0,0.0,4.0, SURF_ID='RACK', OUTLINE=.TRUE. /",
    "&VENT MB='XMIN', SURF_ID='OPEN' /",
    "&VENT MB='XMAX', SURF_ID='OPEN' /",
    "&DEVC ID='TC1', QUANTITY='TEMPERATURE', XYZ=5.0,5.0,4.5 /",
    "&SLCF PBY=5.0, QUANTITY='TEMPERATURE', VECTOR=.TRUE. /",
    '&TAIL /',
  );
  return { text: lines.join('\n') + '\n', cells };
}

function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    const file = join(root, path === '/' ? 'index.html' : path);
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, {
        'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const checks = [];
function check(name, ok, detail = '') {
  checks.push({ name, ok });
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok || !detail ? '' : ` (${detail})`}`);
}

const work = mkdtempSync(join(tmpdir(), 'analyser-e2e-'));
const outDir = join(work, 'site');
let server;
let context;
try {
  await build({
    root: here,
    configFile: false,
    logLevel: 'warn',
    worker: { format: 'es' },
    build: { outDir, emptyOutDir: true, target: 'es2022' },
  });
  server = await serve(outDir);
  const { port } = server.address();
  context = await launchChromiumContext(join(work, 'profile'));
  // Record how the page starts its workers.
  await context.addInitScript(() => {
    const Original = window.Worker;
    window.startedWorkers = [];
    window.Worker = class extends Original {
      constructor(url, options) {
        super(url, options);
        window.startedWorkers.push({ scheme: String(url).split(':')[0], type: options?.type });
      }
    };
  });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') pageErrors.push(message.text());
  });
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });

  const { text, cells } = realisticInput();
  const outcome = await page.evaluate(
    ([input]) => window.analyseText(input, 'warehouse.fds'),
    [text],
  );
  const analysis = outcome.analysis;
  check('the 1,000-mesh input is analysed', Boolean(analysis), JSON.stringify(outcome.error));
  if (analysis) {
    check(
      'every mesh has its cells, in file order',
      JSON.stringify(analysis.meshCells) === JSON.stringify(cells),
    );
    check(
      'every &MESH line is counted',
      analysis.daemonMeshes === 1000,
      String(analysis.daemonMeshes),
    );
    check('there are allocations for 1 to 32 processes', analysis.allocations.length === 32);
    const total = cells.reduce((sum, c) => sum + c, 0);
    const sound = analysis.allocations.every(
      (allocation, k) =>
        allocation.processes.length === k + 1 &&
        allocation.meshProcess.length === 1000 &&
        allocation.processes.reduce((sum, p) => sum + p.total, 0) === total &&
        allocation.meshProcess.every((p, mesh) =>
          allocation.processes[p].meshes.includes(cells[mesh]),
        ),
    );
    check('each allocation gives every mesh to one process and keeps the total', sound);
    const busiest = Math.max(...analysis.allocations[31].processes.map((p) => p.total));
    check('32 processes are nearly balanced', busiest <= (total / 32) * 1.05, `busiest ${busiest}`);
  }

  const failed = await page.evaluate(() =>
    window.analyseText('&HEAD CHID="x" /\n&MESH IJK=10,10 /\n', 'broken.fds'),
  );
  check(
    'an analyser error reaches the page with its position',
    failed.error?.name === 'MeshAnalysisError' &&
      failed.error.message === 'incorrect number of IJK parameters' &&
      failed.error.line === 2 &&
      failed.error.column === 1,
    JSON.stringify(failed),
  );

  const again = await page.evaluate(() => window.analyseText('&MESH IJK=2,3,4 /\n', 'small.fds'));
  check(
    'the worker serves later requests',
    again.analysis?.meshCells?.[0] === 24,
    JSON.stringify(again),
  );
  const started = await page.evaluate(() => window.startedWorkers);
  check(
    'one module worker was started from a Blob URL',
    JSON.stringify(started) === JSON.stringify([{ scheme: 'blob', type: 'module' }]),
    JSON.stringify(started),
  );

  // Without object URLs the worker starts from a data URL.
  const fallback = await context.newPage();
  await fallback.addInitScript(() => {
    URL.createObjectURL = () => {
      throw new Error('object URLs are not available');
    };
  });
  await fallback.goto(`http://127.0.0.1:${port}/`);
  await fallback.waitForSelector('body[data-ready="true"]', { state: 'attached' });
  const viaData = await fallback.evaluate(() =>
    window.analyseText('&MESH IJK=1,2,3 /\n', 'data.fds'),
  );
  const fallbackStarted = await fallback.evaluate(() => window.startedWorkers);
  check(
    'without object URLs a module worker starts from a data URL and answers',
    viaData.analysis?.meshCells?.[0] === 6 &&
      JSON.stringify(fallbackStarted) === JSON.stringify([{ scheme: 'data', type: 'module' }]),
    JSON.stringify({ viaData, fallbackStarted }),
  );
  check('the page logged no errors', pageErrors.length === 0, pageErrors.join('; '));
} catch (error) {
  check('the browser check ran', false, error instanceof Error ? error.stack : String(error));
} finally {
  await context?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
}

const failures = checks.filter((c) => !c.ok).length;
console.log(`analyser-e2e: ${checks.length - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
