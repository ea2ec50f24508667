// End-to-end test of the real program under X (Xvfb), driven through
// WebKitGTK's WebDriver. The program allows automation only when started
// with VASKOR_AUTOMATION=1.
//   node program_e2e.mjs <program> <artifacts dir>
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, existsSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'node:net';
import { createServer as createHttpServer } from 'node:http';

const [program, artifacts] = process.argv.slice(2);
if (!program || !artifacts) {
  console.error('usage: program_e2e.mjs <program> <artifacts dir>');
  process.exit(2);
}

const failures = [];
let passed = 0;
function check(name, ok, detail) {
  if (ok) {
    passed += 1;
    console.log(`ok   ${name}`);
  } else {
    failures.push(name);
    console.log(`FAIL ${name}: ${detail}`);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Without a display the application cannot be built: status 101 and the
// message on standard error.
{
  const env = { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(program, [], { env, encoding: 'utf8', timeout: 60000 });
  check(
    'no display: exit status 101 with the error',
    run.status === 101 &&
      /error while running the application: cannot open the display/.test(run.stderr),
    `status ${run.status}, stderr ${run.stderr}`,
  );
}

const home = mkdtempSync(join(tmpdir(), 'vaskor-e2e-home-'));
// The system browser: a stand-in that notes the addresses handed to it.
const browserDir = join(home, 'bin');
const browserLog = join(home, 'opened.txt');
mkdirSync(browserDir);
writeFileSync(join(browserDir, 'xdg-open'), `#!/bin/sh\necho "$1" >> '${browserLog}'\n`, {
  mode: 0o755,
});
const opened = () => (existsSync(browserLog) ? readFileSync(browserLog, 'utf8') : '');
const port = await freePort();
const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
  env: {
    ...process.env,
    PATH: `${browserDir}:${process.env.PATH}`,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    VASKOR_AUTOMATION: '1',
    VASKOR_LOG: 'info',
    ASAN_OPTIONS: 'detect_leaks=0',
  },
  stdio: ['ignore', 'inherit', 'pipe'],
});
// The program's log (standard error, through the driver), kept for checks
// that wait for a line.
let programLog = '';
driver.stderr.on('data', (chunk) => {
  process.stderr.write(chunk);
  programLog += chunk.toString();
});
const base = `http://127.0.0.1:${port}`;

async function wd(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

let session;
try {
  // The driver takes a moment to listen.
  for (let i = 0; ; i += 1) {
    try {
      await wd('GET', '/status');
      break;
    } catch (e) {
      if (i > 100) throw e;
      await sleep(100);
    }
  }
  const created = await wd('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: program, args: [] },
      },
    },
  });
  session = created.sessionId;
  const s = `/session/${session}`;
  const run = (script, args = []) => wd('POST', `${s}/execute/sync`, { script, args });
  const runAsync = (script, args = []) => wd('POST', `${s}/execute/async`, { script, args });

  // Wait for the page's load event.
  let state = '';
  for (let i = 0; i < 200 && state !== 'complete'; i += 1) {
    state = await run('return document.readyState;').catch(() => '');
    if (state !== 'complete') await sleep(100);
  }
  const url = await wd('GET', `${s}/url`);
  check('window shows the embedded index.html', url === 'vaskor://localhost/index.html', url);
  // The classic page adds the program's version to the title once it knows it.
  const pageTitle = await wd('GET', `${s}/title`);
  check('page title', /^Vaskor Client( v0\.14\.1)?$/.test(pageTitle), pageTitle);
  const agent = await run('return navigator.userAgent;');
  check('user agent', agent === 'VaskorClient/0.14.1', agent);
  check(
    'page API injected',
    (await run('return typeof window.__VASKOR__.invoke;')) === 'function',
    'no __VASKOR__',
  );
  const handles = await wd('GET', `${s}/window/handles`);
  check('one window', handles.length === 1, JSON.stringify(handles));
  check(
    'root element',
    (await run("return document.getElementById('root') !== null;")) === true,
    'no #root',
  );

  // The page as it opened (once its script has drawn into #root), before
  // the checks below add anything to it.
  let drawn = false;
  for (let i = 0; i < 100 && !drawn; i += 1) {
    drawn = await run("return document.getElementById('root').childElementCount > 0;");
    if (!drawn) await sleep(100);
  }
  check('the page drew its interface', drawn === true, 'empty #root');
  // Let the first frame paint.
  await sleep(500);
  const shot = await wd('GET', `${s}/screenshot`);
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, 'program-e2e.png'), Buffer.from(shot, 'base64'));
  check('screenshot kept', shot.length > 1000, 'empty screenshot');

  const secure = await run(
    'return window.isSecureContext && !!crypto.subtle && !!window.indexedDB;',
  );
  check('pages are a secure context with WebCrypto and IndexedDB', secure === true, String(secure));
  const served = await runAsync(
    `const done = arguments[arguments.length - 1];
     const script = document.querySelector('script[type="module"]').src;
     Promise.all([fetch(script), fetch('/assets/missing-0000.js')]).then(
       ([a, b]) => done({ type: a.headers.get('Content-Type'), status: a.status, missing: b.status }),
       (e) => done({ error: String(e) }));`,
  );
  check(
    'assets served with Content-Type, unknown paths 404',
    served.status === 200 && /^text\/javascript/.test(served.type) && served.missing === 404,
    JSON.stringify(served),
  );

  const call = (cmd, args) =>
    runAsync(
      `const done = arguments[arguments.length - 1];
       window.__VASKOR__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      [cmd, args ?? {}],
    );

  const title = await call('plugin:window|title');
  check(
    'native window title',
    title.ok && /^Vaskor Client( v0\.14\.1)?$/.test(title.value),
    JSON.stringify(title),
  );
  const size = await call('plugin:window|inner_size');
  check(
    'window is 1600 by 1000',
    size.ok && size.value.width === 1600 && size.value.height === 1000,
    JSON.stringify(size),
  );
  const version = await call('plugin:app|version');
  check('app version', version.ok && version.value === '0.14.1', JSON.stringify(version));
  const print = await call('print', { msg: 'hello from the e2e test' });
  check('command print answers null', print.ok && print.value === null, JSON.stringify(print));
  // The page reads a native answer's members in the order the program wrote them.
  const outDir = mkdtempSync(join(tmpdir(), 'vaskor-e2e-out-'));
  const outPath = join(outDir, 'room.out');
  writeFileSync(
    outPath,
    'Simulation Start Time (s)           0.000\n' +
      'Simulation End Time (s)         600.000\n' +
      'Time Step       1   March 20, 2024  11:53:22\n' +
      'Step Size:    0.123E-01 s, Total Time:       0.01 s\n',
  );
  const progress = await runAsync(
    `const done = arguments[arguments.length - 1];
     window.__VASKOR__.invoke('get_local_progress', { outPath: arguments[0] }).then(
       (value) => done(JSON.stringify(value)), (error) => done('rejected: ' + error));`,
    [outPath],
  );
  rmSync(outDir, { recursive: true, force: true });
  check(
    'local progress answer keeps its member order',
    progress ===
      '{"start_time":0,"end_time":600,"time_steps":{"name":"Run Time","x_units":"Simulation Time",' +
        '"x_name":"Wall Time","y_units":"s","y_name":"datetime",' +
        '"values":[{"x":0.01,"y":"2024-03-20T11:53:22"}]}}',
    progress,
  );
  const unknown = await call('no_such_command', {});
  check(
    'unknown command rejected',
    !unknown.ok && unknown.error === 'Command no_such_command not found',
    JSON.stringify(unknown),
  );
  const refused = await call('plugin:window|set_size', {
    value: { width: 10, height: 10 },
  });
  check(
    'command outside the permissions refused',
    !refused.ok && /not allowed/.test(refused.error),
    JSON.stringify(refused),
  );

  const event = await runAsync(
    `const done = arguments[arguments.length - 1];
     window.__VASKOR__.listen('e2e-ping', (e) => done({ event: e.event, payload: e.payload }))
       .then(() => window.__VASKOR__.invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n: 42 } }))
       .catch((error) => done({ error }));`,
  );
  check(
    'event received',
    event.event === 'e2e-ping' && event.payload?.n === 42,
    JSON.stringify(event),
  );

  const write = await call('plugin:fs|write_text_file', {
    path: 'localReps.json',
    data: '{"CHID": "/models/x"}',
    options: { baseDir: 'AppLocalData' },
  });
  const written = join(home, 'data', 'com.vaskor.client', 'localReps.json');
  check(
    'app-data file written',
    write.ok && existsSync(written) && readFileSync(written, 'utf8') === '{"CHID": "/models/x"}',
    JSON.stringify(write),
  );
  const cookies = await call('plugin:fs|read_dir', {
    path: 'EBWebView',
    options: { baseDir: 'AppLocalData' },
  });
  check(
    'web view data folder refused',
    !cookies.ok && /forbidden path/.test(cookies.error),
    JSON.stringify(cookies),
  );
  check(
    'web view data lives in the app folder',
    existsSync(join(home, 'data', 'com.vaskor.client', 'EBWebView')),
    'no EBWebView folder',
  );

  // The window keeps to the program's pages: window.open from a click opens
  // no window in the program, not even on one of its own pages.
  await run(
    `const b = document.createElement('button');
     b.id = 'e2e-open';
     b.textContent = 'open';
     b.onclick = () => {
       const w = window.open('/index.html', '_blank', 'width=800,height=600');
       window.__e2ePopup = w ? 'opened' : 'blocked';
     };
     b.style.cssText = 'position:fixed;top:0;left:0;z-index:2147483647';
     document.body.appendChild(b);`,
  );
  const button = await wd('POST', `${s}/element`, {
    using: 'css selector',
    value: '#e2e-open',
  });
  await wd('POST', `${s}/element/${Object.values(button)[0]}/click`, {});
  let popup = '';
  for (let i = 0; i < 50 && !popup; i += 1) {
    popup = String((await run('return window.__e2ePopup ?? "";')) ?? '');
    if (!popup) await sleep(100);
  }
  check('window.open opens no window in the program', popup === 'blocked', popup);
  const allHandles = await wd('GET', `${s}/window/handles`);
  check('the program still has one window', allHandles.length === 1, JSON.stringify(allHandles));

  // Frames hold what their page puts there: a srcdoc frame, an empty frame
  // and the program's own addresses load in the page. Another site loads in no
  // frame (neither set as a frame's source nor navigated to from inside
  // one) and is not handed to the system browser either: a frame loads
  // without the user asking.
  const framedRequests = [];
  const framedSite = createHttpServer((req, res) => {
    framedRequests.push(req.url);
    res.setHeader('Content-Type', 'text/html');
    res.end('<title>elsewhere</title><p>a page of another site</p>');
  });
  await new Promise((resolve) => framedSite.listen(0, '127.0.0.1', resolve));
  const framedUrl = `http://127.0.0.1:${framedSite.address().port}/framed`;
  const frames = await runAsync(
    `const done = arguments[arguments.length - 1];
     const elsewhere = arguments[0];
     // A frame that never loads answers after a while instead of never.
     const added = (frame) => new Promise((resolve) => {
       frame.onload = () => resolve('loaded');
       setTimeout(() => resolve('no load'), 3000);
       document.body.appendChild(frame);
     });
     (async () => {
       const out = {};
       const written = document.createElement('iframe');
       written.srcdoc = '<p id="written">written by the page</p>';
       out.srcdocLoad = await added(written);
       out.srcdoc = written.contentDocument?.getElementById('written')?.textContent ?? null;
       // The pages run no inline script, in frames neither: the page posts
       // through the frame's own handler.
       written.contentWindow.webkit.messageHandlers.vaskor.postMessage(JSON.stringify({
         id: 1, cmd: 'plugin:fs|write_text_file',
         args: { path: 'from-frame.txt', data: 'x', options: { baseDir: 'AppLocalData' } } }));
       const empty = document.createElement('iframe');
       empty.src = 'about:blank';
       out.blankLoad = await added(empty);
       empty.contentDocument.body.textContent = 'filled by the page';
       out.blank = empty.contentDocument.body.textContent;
       const own = document.createElement('iframe');
       own.src = '/e2e-no-such-page.html';
       out.ownLoad = await added(own);
       out.own = own.contentWindow.location.href;
       const foreign = document.createElement('iframe');
       foreign.src = elsewhere + '?source';
       await added(foreign);
       try {
         out.foreign = foreign.contentWindow.location.href;
       } catch (e) {
         out.foreign = 'another site: ' + e;
       }
       written.contentWindow.location.href = elsewhere + '?inside';
       await new Promise((resolve) => setTimeout(resolve, 1000));
       try {
         out.navigated = written.contentDocument?.getElementById('written')?.textContent ?? null;
       } catch (e) {
         out.navigated = 'another site: ' + e;
       }
       done(out);
     })().catch((e) => done({ error: String(e) }));`,
    [framedUrl],
  );
  framedSite.close();
  check(
    'a srcdoc frame loads in the page',
    frames.srcdocLoad === 'loaded' && frames.srcdoc === 'written by the page',
    JSON.stringify(frames),
  );
  check(
    'an empty frame loads in the page',
    frames.blankLoad === 'loaded' && frames.blank === 'filled by the page',
    JSON.stringify(frames),
  );
  check(
    "a frame shows the program's own addresses",
    frames.ownLoad === 'loaded' && frames.own === 'vaskor://localhost/e2e-no-such-page.html',
    JSON.stringify(frames),
  );
  check(
    'no frame is refused its own document',
    !/navigation to about:(srcdoc|blank)\S* refused/.test(programLog),
    programLog.match(/.*navigation to about:.* refused.*/g)?.join('\n'),
  );
  check(
    'another site loads in no frame',
    framedRequests.length === 0 &&
      frames.foreign === 'about:blank' &&
      frames.navigated === 'written by the page',
    `requests ${JSON.stringify(framedRequests)}, frames ${JSON.stringify(frames)}`,
  );
  check(
    "a frame's address is not opened outside the program",
    !opened().includes(framedUrl) && !programLog.includes(framedUrl),
    `opened: ${opened()}`,
  );
  // A frame reaches the message handler but not the page API's key: its
  // message runs nothing.
  for (let i = 0; i < 50 && !/without the window's bridge key ignored/.test(programLog); i += 1) {
    await sleep(100);
  }
  check(
    'a frame without the bridge key runs no command',
    /without the window's bridge key ignored/.test(programLog) &&
      !existsSync(join(home, 'data', 'com.vaskor.client', 'from-frame.txt')),
    'the frame message was not seen, or it wrote a file',
  );

  // A FIFO is not a file the pages can read: get_file refuses it at once
  // instead of holding a worker until something writes.
  const fifoDir = mkdtempSync(join(tmpdir(), 'vaskor-e2e-fifo-'));
  const fifo = join(fifoDir, 'slow');
  spawnSync('mkfifo', [fifo]);
  const fifoAnswer = await runAsync(
    `const done = arguments[arguments.length - 1];
     window.__VASKOR__.invoke('get_file', { path: arguments[0] }).then(
       (value) => done('answered ' + JSON.stringify(value)), (error) => done('refused ' + String(error)));`,
    [fifo],
  );
  check('get_file does not read a FIFO', !String(fifoAnswer).includes('abc'), String(fifoAnswer));
  rmSync(fifoDir, { recursive: true, force: true });

  // The program runs on with nothing from the sanitizers, also once WebKit
  // lets go of the JavaScript context of the page messages, 10 s after the
  // last one.
  await sleep(11000);
  const alive = await call('plugin:app|version');
  check('the program runs on', alive.ok && alive.value === '0.14.1', JSON.stringify(alive));
  check(
    'no sanitizer report',
    !/runtime error|Sanitizer/.test(programLog),
    programLog.match(/.*(runtime error|Sanitizer).*/g)?.join('\n'),
  );
} catch (error) {
  failures.push(String(error));
  console.log(`FAIL ${error}`);
} finally {
  if (session) await wd('DELETE', `/session/${session}`).catch(() => {});
  driver.kill();
  // The web processes may still write into the folder for a moment.
  await sleep(500);
  try {
    rmSync(home, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
  } catch (error) {
    console.log(`note: could not remove ${home}: ${error}`);
  }
}

console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
