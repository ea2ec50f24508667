// Start-up benchmark: time from process start to the page's load event
// ("page loaded" on standard error) and peak memory (resident set of the
// program and its web processes), for the program and the minimal WebKitGTK
// program, alternating, in one run.
//   node measure.mjs <program> <anchor> [runs]
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [program, anchor, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 15);
const warmup = 2;

function children() {
  const map = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!map.has(ppid)) map.set(ppid, []);
      map.get(ppid).push(Number(pid));
    } catch {
      // the process ended meanwhile
    }
  }
  return map;
}

function treeRssKiB(root) {
  const map = children();
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const m = /VmRSS:\s+(\d+)/.exec(status);
      if (m) total += Number(m[1]);
    } catch {
      // ended
    }
    for (const c of map.get(pid) ?? []) stack.push(c);
  }
  return total;
}

function once(binary, home) {
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    const child = spawn(binary, [], {
      env: {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: join(home, 'data'),
        VASKOR_LOG: 'webview::runtime=info',
      },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let loadedMs = null;
    let peak = 0;
    let buffer = '';
    const sampler = setInterval(() => {
      peak = Math.max(peak, treeRssKiB(child.pid));
    }, 20);
    const finish = () => {
      clearInterval(sampler);
      child.kill('SIGTERM');
    };
    child.stderr.on('data', (chunk) => {
      buffer += chunk.toString();
      if (loadedMs === null && /page loaded/.test(buffer)) {
        loadedMs = Number(process.hrtime.bigint() - start) / 1e6;
        // Keep sampling memory for a second after the load.
        setTimeout(finish, 1000);
      }
    });
    const timeout = setTimeout(() => {
      finish();
      reject(new Error(`${binary}: no load within 30 s`));
    }, 30000);
    child.on('exit', () => {
      clearTimeout(timeout);
      clearInterval(sampler);
      if (loadedMs === null) reject(new Error(`${binary} ended before the page loaded`));
      else resolve({ ms: loadedMs, peakKiB: peak });
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const homes = {
  program: mkdtempSync(join(tmpdir(), 'bench-program-')),
  anchor: mkdtempSync(join(tmpdir(), 'bench-anchor-')),
};
const results = { program: [], anchor: [] };
try {
  for (let i = 0; i < warmup + runs; i += 1) {
    // Alternate the order so that neither side always runs first.
    const order = i % 2 ? ['anchor', 'program'] : ['program', 'anchor'];
    for (const which of order) {
      const r = await once(which === 'program' ? program : anchor, homes[which]);
      if (i >= warmup) results[which].push(r);
    }
  }
} finally {
  rmSync(homes.program, { recursive: true, force: true });
  rmSync(homes.anchor, { recursive: true, force: true });
}

const summary = (name, rs) => {
  const ms = median(rs.map((r) => r.ms));
  const mem = median(rs.map((r) => r.peakKiB)) / 1024;
  console.log(
    `${name}: start to load event median ${ms.toFixed(1)} ms (min ${Math.min(...rs.map((r) => r.ms)).toFixed(1)}), peak memory median ${mem.toFixed(1)} MiB`,
  );
  return ms;
};
console.log(`${runs} runs each after ${warmup} warm-up runs, alternating, under Xvfb`);
const p = summary('vaskor-client', results.program);
const a = summary('minimal WebKitGTK', results.anchor);
console.log(`ratio (program / minimal, start to load event): ${(p / a).toFixed(3)}`);
