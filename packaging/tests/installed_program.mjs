// Starts the program installed from the package the way a user does and
// waits until its window has loaded the page; then starts it once more
// through WebKitGTK's WebDriver and asks it what it was built as. Runs under
// X (xvfb-run); the program's per-user folders go to a fresh HOME.
//   node installed_program.mjs <program> <version> <bundle type>
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [program, version, bundleType] = process.argv.slice(2);
if (!program || !version || !bundleType) {
  console.error(
    "usage: installed_program.mjs <program> <version> <bundle type>",
  );
  process.exit(2);
}

// Only guards against a program that never gets there.
const GUARD_MS = 90_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const home = mkdtempSync(join(tmpdir(), "vaskor-bundle-home-"));
const env = {
  PATH: process.env.PATH,
  DISPLAY: process.env.DISPLAY,
  XAUTHORITY: process.env.XAUTHORITY ?? "",
  HOME: home,
  LANG: "C.UTF-8",
  WEBKIT_DISABLE_COMPOSITING_MODE: "1",
  VASKOR_LOG: "info",
  VASKOR_LOG_STYLE: "never",
};

// What `child` writes to standard error, as `log()`.
function collect(child) {
  let text = "";
  child.stderr.on("data", (chunk) => {
    text += chunk.toString();
  });
  return () => text;
}

// Resolves once `child`'s standard error holds `pattern`; rejects when the
// child ends first or the guard runs out. `log()` is what it wrote so far.
function watch(child, pattern, what) {
  const log = collect(child);
  const seen = new Promise((resolve, reject) => {
    const guard = setTimeout(
      () => reject(new Error(`${what}: not within ${GUARD_MS / 1000} s`)),
      GUARD_MS,
    );
    child.stderr.on("data", () => {
      if (pattern.test(log())) {
        clearTimeout(guard);
        resolve();
      }
    });
    child.on("exit", (code, signal) => {
      clearTimeout(guard);
      reject(
        new Error(
          `${what}: the program ended first (status ${code}, signal ${signal})`,
        ),
      );
    });
    child.on("error", (error) => {
      clearTimeout(guard);
      reject(new Error(`${what}: ${error.message}`));
    });
  });
  return { seen, log };
}

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.on("exit", resolve));
  child.kill("SIGTERM");
  await ended;
}

// Asks `probe` every 100 ms until it answers true; a failed probe counts as
// not yet.
async function poll(what, probe) {
  const end = Date.now() + GUARD_MS;
  let last = "no answer";
  while (Date.now() < end) {
    try {
      if ((await probe()) === true) return;
    } catch (error) {
      last = error.message;
    }
    await sleep(100);
  }
  throw new Error(`${what}: not within ${GUARD_MS / 1000} s (last: ${last})`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// The program started as from the desktop entry.
async function startsAndLoadsItsPage() {
  const child = spawn(program, [], {
    env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  const loaded = watch(
    child,
    /window main: page loaded/,
    "the window loading its page",
  );
  try {
    await loaded.seen;
  } catch (error) {
    await stop(child);
    throw new Error(`${error.message}\nprogram log:\n${loaded.log()}`);
  }
  await stop(child);
  console.log(
    "ok   the installed program starts and its window loads the page",
  );
}

// The same program through WebDriver: the page asks the shell what it is.
async function answersWhatWasBuilt() {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...env, VASKOR_AUTOMATION: "1" },
    stdio: ["ignore", "ignore", "pipe"],
  });
  const log = collect(driver);
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok)
      throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  let session;
  try {
    await poll("WebKitWebDriver listening", () =>
      wd("GET", "/status").then(() => true),
    );
    const created = await wd("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: program, args: [] },
        },
      },
    });
    session = created.sessionId;
    await poll("the page loaded with the page API", () =>
      wd("POST", `/session/${session}/execute/sync`, {
        script:
          "return document.readyState === 'complete' && typeof window.__VASKOR__ === 'object';",
        args: [],
      }),
    );
    const invoke = (command) =>
      wd("POST", `/session/${session}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
                 window.__VASKOR__.invoke(arguments[0], {}).then(
                   (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        args: [command],
      });
    const failures = [];
    const check = (what, answer, expected) => {
      const ok = answer.ok && answer.value === expected;
      console.log(`${ok ? "ok  " : "FAIL"} ${what}: ${JSON.stringify(answer)}`);
      if (!ok) failures.push(`${what}: expected ${JSON.stringify(expected)}`);
    };
    check(
      "plugin:app|bundle_type",
      await invoke("plugin:app|bundle_type"),
      bundleType,
    );
    check("plugin:app|version", await invoke("plugin:app|version"), version);
    if (failures.length > 0) throw new Error(failures.join("; "));
  } catch (error) {
    throw new Error(`${error.message}\nWebDriver and program log:\n${log()}`);
  } finally {
    if (session) await wd("DELETE", `/session/${session}`).catch(() => {});
    await stop(driver);
  }
}

try {
  await startsAndLoadsItsPage();
  await answersWhatWasBuilt();
} catch (error) {
  console.error(`FAIL ${error.message}`);
  process.exitCode = 1;
} finally {
  rmSync(home, { recursive: true, force: true });
}
