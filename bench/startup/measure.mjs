// Start-up benchmark: time from process start to the page's load event and
// peak memory (resident set of the program and its web processes), for the
// program and the minimal WebKitGTK program, alternating, in one run.
//   node measure.mjs <program> <anchor> [runs] [case]
// case "classic" (the default): both open index.html with nothing stored;
// the time is to the first load event.
// case "console": the program starts with a stored sign-in and the console as
// the preferred view, so its classic page hands over at once to console.html;
// the time is to the load event of console.html. The anchor opens
// console.html directly with the same sign-in put in storage by a script run
// before the page's own, so the ratio shows what the hand-over costs.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [program, anchor, runsArg, caseArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 15);
const startCase = caseArg ?? 'classic';
if (!['classic', 'console'].includes(startCase)) {
  throw new Error(`unknown case ${startCase}: classic or console`);
}
const warmup = Number(process.env.STARTUP_WARMUP ?? 2);
const consolePage = 'vaskor://localhost/console.html';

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

// The resident set of `root` and its descendants, and their ids.
function treeRss(root) {
  const map = children();
  let kib = 0;
  const pids = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    pids.push(pid);
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const m = /VmRSS:\s+(\d+)/.exec(status);
      if (m) kib += Number(m[1]);
    } catch {
      // ended
    }
    for (const c of map.get(pid) ?? []) stack.push(c);
  }
  return { kib, pids };
}

// A process that has ended but not been reaped yet (a zombie) counts as ended.
const alive = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
};

// Waits until the web processes of a run that ended have ended too, so that
// they neither overlap the next run nor write into a folder being removed.
async function waitForEnd(pids) {
  const end = Date.now() + 10000;
  while (pids.some(alive)) {
    if (Date.now() > end)
      throw new Error(
        `${pids
          .filter(alive)
          .map((pid) => `${pid} (${readFileSync(`/proc/${pid}/comm`, 'utf8').trim()})`)
          .join(', ')} outlived their program by 10 s`,
      );
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The sign-in that the console case stores: a token of the service's shape
// (no service is asked at start-up before the load event).
const base64url = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
const account = '40718825';
const credentialId = `vaskor.${account}.bench`;
const token = [
  base64url({ alg: 'HS256', typ: 'JWT' }),
  base64url({
    sub: 'bench',
    account_id: account,
    exp: Math.floor(Date.now() / 1000) + 86400,
  }),
  'c2lnbmF0dXJl',
].join('.');
const storedCredentials = JSON.stringify({
  [credentialId]: { type: 'vaskor', account_id: account, token },
});
const preferredView = JSON.stringify({
  view: 'console',
  accountId: credentialId,
});

const environment = (home) => ({
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, 'data'),
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_CACHE_HOME: join(home, 'cache'),
});

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Leaves the stored sign-in and preferred view in the program's data folder:
// the program started once through WebKitWebDriver (automation on), the keys
// set in its page, the session closed so that the program ends normally.
async function storeConsolePreference(home) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...environment(home), VASKOR_AUTOMATION: '1' },
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const driverEnded = new Promise((resolve) => driver.once('exit', resolve));
  let programPids = [];
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(
        `WebDriver ${method} ${path}: ${answer.value.error}: ${answer.value.message}`,
      );
    }
    return answer.value;
  };
  try {
    const end = Date.now() + 20000;
    for (;;) {
      try {
        if ((await fetch(`${base}/status`)).ok) break;
      } catch {
        // not listening yet
      }
      if (Date.now() > end) throw new Error('WebKitWebDriver did not start within 20 s');
      await new Promise((r) => setTimeout(r, 100));
    }
    const { sessionId } = await call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: program, args: [] },
        },
      },
    });
    const stored = await call('POST', `/session/${sessionId}/execute/sync`, {
      script: `localStorage.setItem('VaskorCredentials', arguments[0]);
               localStorage.setItem('VaskorPreferredView', arguments[1]);
               return [location.href, localStorage.getItem('VaskorPreferredView')];`,
      args: [storedCredentials, preferredView],
    });
    if (stored[1] !== preferredView) {
      throw new Error(`the preferred view was not stored in ${stored[0]}`);
    }
    programPids = treeRss(driver.pid).pids;
    // Closing the session closes the window, which ends the program; the
    // driver may answer that the window is gone.
    await call('DELETE', `/session/${sessionId}`).catch((error) => {
      if (!/no such window/.test(error.message)) throw error;
    });
  } finally {
    driver.kill('SIGTERM');
    await driverEnded;
  }
  // The measured runs use the same data folder: the program must be gone.
  await waitForEnd(programPids);
}

// One start of `binary`: the time to the load event it waits for, and the
// peak memory until a second after it. The program reports the pages it
// commits ("new document <url>", a debug line of its runtime) and each
// finished load ("page loaded"); the anchor reports the same two, each with
// its address.
function once(binary, args, home, isProgram) {
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    const elapsed = () => Number(process.hrtime.bigint() - start) / 1e6;
    const child = spawn(binary, args, {
      env: { ...environment(home), VASKOR_LOG: 'webview::runtime=debug' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let loadedMs = null;
    let handOverMs = null;
    // the program's first document (index.html), committed
    let firstCommitMs = null;
    let document = null;
    let failure = null;
    let peak = 0;
    const seen = new Set();
    let buffer = '';
    const sampler = setInterval(() => {
      const { kib, pids } = treeRss(child.pid);
      peak = Math.max(peak, kib);
      pids.forEach((pid) => seen.add(pid));
    }, 20);
    const finish = () => {
      clearInterval(sampler);
      child.kill('SIGTERM');
    };
    const onLine = (line) => {
      const committed = /new document (\S+)/.exec(line);
      if (committed) {
        document = committed[1];
        firstCommitMs ??= elapsed();
        if (handOverMs === null && document.startsWith(consolePage)) handOverMs = elapsed();
        return;
      }
      const loaded = /page loaded ?(\S*)/.exec(line);
      if (!loaded || loadedMs !== null) return;
      if (startCase === 'console') {
        const url = isProgram ? document : loaded[1];
        if (!url?.startsWith(consolePage)) {
          // The program's classic page may finish loading before the
          // console's is committed; a finished load of anything else on the
          // anchor means the stored sign-in was not used.
          if (!isProgram && failure === null) {
            failure = `${binary} finished loading ${url} instead of ${consolePage}`;
            finish();
          }
          return;
        }
      }
      loadedMs = elapsed();
      // Keep sampling memory for a second after the load.
      setTimeout(finish, 1000);
    };
    child.stderr.on('data', (chunk) => {
      buffer += chunk.toString();
      const lines = buffer.split('\n');
      buffer = lines.pop();
      lines.forEach(onLine);
    });
    const timeout = setTimeout(() => {
      failure ??= `${binary}: no load within 30 s (last document: ${document ?? 'none'})`;
      finish();
    }, 30000);
    child.on('exit', () => {
      clearTimeout(timeout);
      clearInterval(sampler);
      waitForEnd([...seen]).then(() => {
        if (failure !== null) reject(new Error(failure));
        else if (loadedMs === null) reject(new Error(`${binary} ended before the page loaded`));
        else resolve({ ms: loadedMs, handOverMs, firstCommitMs, peakKiB: peak });
      }, reject);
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
const sides = {
  program: { binary: program, args: [] },
  anchor:
    startCase === 'console'
      ? {
          binary: anchor,
          args: [
            'console.html',
            `localStorage.setItem('VaskorCredentials', ${JSON.stringify(storedCredentials)});
             sessionStorage.setItem('VaskorActiveAccount', ${JSON.stringify(credentialId)});`,
          ],
        }
      : { binary: anchor, args: [] },
};
const results = { program: [], anchor: [] };
try {
  if (startCase === 'console') await storeConsolePreference(homes.program);
  for (let i = 0; i < warmup + runs; i += 1) {
    // Alternate the order so that neither side always runs first.
    const order = i % 2 ? ['anchor', 'program'] : ['program', 'anchor'];
    for (const which of order) {
      const { binary, args } = sides[which];
      const r = await once(binary, args, homes[which], which === 'program');
      if (i >= warmup) results[which].push(r);
    }
  }
} finally {
  for (const home of Object.values(homes)) {
    rmSync(home, { recursive: true, force: true, maxRetries: 5 });
  }
}

const summary = (name, rs) => {
  const ms = median(rs.map((r) => r.ms));
  const mem = median(rs.map((r) => r.peakKiB)) / 1024;
  console.log(
    `${name}: start to load event median ${ms.toFixed(1)} ms (min ${Math.min(...rs.map((r) => r.ms)).toFixed(1)}), peak memory median ${mem.toFixed(1)} MiB`,
  );
  return ms;
};
console.log(
  startCase === 'console'
    ? `console: the program through its classic page's hand-over to console.html, the anchor opening console.html directly`
    : 'classic: both open index.html with nothing stored',
);
console.log(`${runs} runs each after ${warmup} warm-up runs, alternating, under Xvfb`);
const p = summary('vaskor-client', results.program);
const a = summary('minimal WebKitGTK', results.anchor);
// Where the time goes: the start to the first page committed, the hand-over
// (the program's index.html committed to console.html committed), and the
// measured page's commit to its load event.
const phases = (name, rs) => {
  const last = (r) => (startCase === 'console' ? r.handOverMs : r.firstCommitMs);
  const parts = [`start to first commit ${median(rs.map((r) => r.firstCommitMs)).toFixed(1)} ms`];
  if (startCase === 'console' && name === 'vaskor-client') {
    parts.push(
      `index.html to console.html commit ${median(rs.map((r) => r.handOverMs - r.firstCommitMs)).toFixed(1)} ms`,
    );
  }
  parts.push(`commit to load event ${median(rs.map((r) => r.ms - last(r))).toFixed(1)} ms`);
  console.log(`${name}: medians: ${parts.join(', ')}`);
};
phases('vaskor-client', results.program);
phases('minimal WebKitGTK', results.anchor);
console.log(`ratio (program / minimal, start to load event, ${startCase}): ${(p / a).toFixed(3)}`);
