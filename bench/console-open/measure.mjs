// Console open benchmark: an account cache of 10,000 runs (the fake
// service's seeded runs as the service lists them); in headless Chromium the
// simulations list read from it and drawn, against one getAll of the same
// store in the same page, taking turns. Prints the medians, the peak JS heap
// of each side, and the ratio last.
import { createServer } from "node:http";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "../..");
const frontend = join(root, "frontend");
const runCount = Number(process.env.CONSOLE_OPEN_RUNS ?? 10000);
const rounds = Number(process.env.CONSOLE_OPEN_ROUNDS ?? 7);

const { build } = await import(
  pathToFileURL(join(frontend, "node_modules/vite/dist/node/index.js"))
);
const { default: react } = await import(
  pathToFileURL(
    join(frontend, "node_modules/@vitejs/plugin-react/dist/index.js"),
  )
);
const { launchChromiumContext } = await import(
  pathToFileURL(join(frontend, "tests/e2e/chromium.mjs"))
);
const { startFakeService } = await import(
  pathToFileURL(join(root, "testing/fake-service/src/service.mjs"))
);
const { runEntry } = await import(
  pathToFileURL(join(root, "testing/fake-service/src/seed.mjs"))
);

async function buildPageScript(outDir) {
  await build({
    configFile: false,
    logLevel: "warn",
    root: frontend,
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    plugins: [react()],
    // The page lives outside the front end; its packages are the front end's.
    resolve: {
      alias: [
        {
          find: /^(react|react-dom|react-router|idb)(\/.*)?$/,
          replacement: `${join(frontend, "node_modules")}/$1$2`,
        },
      ],
    },
    build: {
      outDir,
      emptyOutDir: true,
      target: "es2022",
      lib: {
        entry: join(here, "page.tsx"),
        formats: ["iife"],
        name: "openBench",
        fileName: () => "bench.js",
      },
    },
  });
  return readFile(join(outDir, "bench.js"), "utf8");
}

function servePage(script) {
  const html =
    '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><title>open</title>';
  const server = createServer((req, res) => {
    if (req.url === "/bench.js") {
      res.writeHead(200, { "Content-Type": "text/javascript" }).end(script);
    } else {
      res
        .writeHead(200, { "Content-Type": "text/html" })
        .end(`${html}<script src="/bench.js"></script>`);
    }
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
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
      const { usedSize } = await cdp.send("Runtime.getHeapUsage");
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

const work = await mkdtemp(join(tmpdir(), "vaskor-console-open-"));
const service = await startFakeService({ runCount, password: "bench" });
let page;
let context;
try {
  const script = await buildPageScript(join(work, "out"));
  page = await servePage(script);
  const now = Date.now();
  const rows = service.state.runs.map((run) => runEntry(run, now));

  context = await launchChromiumContext(join(work, "profile"));
  const tab = context.pages()[0] ?? (await context.newPage());
  await tab.goto(page.origin);
  await tab.evaluate(
    ([account, list]) => window.consoleOpenBench.fill(account, list),
    [service.state.org.account_id, rows],
  );
  const cdp = await context.newCDPSession(tab);
  await cdp.send("HeapProfiler.enable");

  const run = async (side) => {
    await cdp.send("HeapProfiler.collectGarbage");
    const { result, peak } = await withPeakHeap(cdp, () =>
      tab.evaluate((name) => window.consoleOpenBench[name](), side),
    );
    if (result.count !== rows.length)
      throw new Error(
        `${side} read ${result.count} runs, the cache holds ${rows.length}`,
      );
    if (side === "list" && result.rows === 0)
      throw new Error("the list drew no rows");
    return { ms: result.ms, peak, rows: result.rows };
  };

  // One warm-up of each, then turns.
  await run("getAll");
  const { rows: drawn } = await run("list");
  const times = { list: [], getAll: [] };
  const peaks = { list: 0, getAll: 0 };
  for (let i = 0; i < rounds; i++) {
    for (const side of i % 2 ? ["list", "getAll"] : ["getAll", "list"]) {
      const { ms, peak } = await run(side);
      times[side].push(ms);
      peaks[side] = Math.max(peaks[side], peak);
    }
  }
  const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
  const fmt = (values) => values.map((v) => v.toFixed(0)).join(" ");
  console.log(
    `runs in the cache: ${rows.length}, rows drawn: ${drawn}, ${rounds} rounds (taking turns) after a warm-up`,
  );
  console.log(
    `one getAll: median ${median(times.getAll).toFixed(0)} ms (${fmt(times.getAll)}), peak JS heap ${mib(peaks.getAll)}`,
  );
  console.log(
    `simulations list drawn: median ${median(times.list).toFixed(0)} ms (${fmt(times.list)}), peak JS heap ${mib(peaks.list)}`,
  );
  console.log(
    `ratio list/getAll: ${(median(times.list) / median(times.getAll)).toFixed(2)}`,
  );
} finally {
  await context?.close();
  page?.server.close();
  await service.close();
  await rm(work, { recursive: true, force: true });
}
