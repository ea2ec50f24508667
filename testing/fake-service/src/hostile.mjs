// The service turned hostile (a compromised server, or a man in the middle
// of a misconfigured deployment), for trying the program's defences:
// - a simulation whose CHID is a path that climbs out of any folder and ends
//   in a NUL (HOSTILE_CHID), listed with a stored run;
// - the snapshot archives of that run and of the newest stored run (its
//   model, `state.runs` marks both `hostile`) carry a shell start file and a
//   desktop autostart entry beside the run's own files (HOSTILE_ENTRIES);
//   every other run's archive is an honest one;
// - GET /hostile/away, a page that tries to take the program's window: it
//   points its opener at itself and itself at the program's own pages;
// - once a test asks for it (POST /testing/faults {"snapshotIgnoresRange":
//   true}), every snapshot request is answered 200 with a short body of the
//   service's own (SHORT_SNAPSHOT_BODY, 48 bytes), whatever Range it names:
//   a download that resumes a partial file writes it from the file's start;
// - once a test asks for it (POST /testing/faults {"endlessMe": true}), GET
//   /me is answered 200 with a JSON body that never ends (sendEndless): a
//   page that reads it whole grows without bound; with {"silentMe": true}
//   GET /me is taken and never answered (no head, the connection kept open);
// - update releases (POST /testing/hostile-release {kind, version, platform,
//   url?, signature?}): "huge-notes", a release whose notes are 8 MB
//   (HUGE_NOTES_BYTES); "garbage-signature", whose signature is Base64 of
//   text that is no signature and whose package is the endless one;
// - GET /hostile/endless-package (ENDLESS_PACKAGE_PATH), a package that never
//   ends: zeros for as long as the client reads (8 GiB at most), without a
//   length or, with ?said=<bytes>, with that Content-Length; `state.endless`
//   counts its requests and the bytes sent;
// - downloads that never end or flood (HOSTILE_DOWNLOADS), one run at a time,
//   chosen through POST /testing/hostile-download {runId, kind} (kind null:
//   honest again).
// Turned on by `hostile: true` (VASKOR_FAKE_HOSTILE=1 for src/main.mjs).
import { readJson, send, sendHtml, sendJson } from './http.mjs';
import { ulid } from './random.mjs';
import { tarArchive } from './tar.mjs';

// How the service answers a chosen run's download:
// - endless: the snapshot as 200 without a length, zeros for as long as the
//   client reads;
// - silentLookup: the run lookup (GET /runs/:id) is never answered;
// - errorFlood: the snapshot as a 500 whose plain-text body is 9 MB;
// - manyEntries: the snapshot an archive of 100,000 empty files named after
//   the run's CHID (served honestly, ranges and all).
export const HOSTILE_DOWNLOADS = ['endless', 'silentLookup', 'errorFlood', 'manyEntries'];

export const ERROR_FLOOD_BYTES = 9_000_000;
export const MANY_ENTRIES = 100_000;

export function manyEntriesArchive(run, snapshot) {
  const entries = [];
  for (let i = 0; i < MANY_ENTRIES; i++) entries.push({ path: `${run.chid}_${i}.txt`, data: '' });
  return tarArchive(entries, snapshot.time_ms);
}

// Zeros after a head that states no length, until the client goes away.
export function sendEndlessSnapshot(res) {
  res.writeHead(200, { 'Content-Type': 'application/x-tar', Connection: 'close' });
  const zeros = Buffer.alloc(64 * 1024);
  const pump = () => {
    while (!res.destroyed && res.write(zeros));
    if (!res.destroyed) res.once('drain', pump);
  };
  res.on('close', () => res.removeAllListeners('drain'));
  pump();
}

export function sendErrorFlood(res) {
  send(res, 500, Buffer.alloc(ERROR_FLOOD_BYTES, 'e'), { 'Content-Type': 'text/plain' });
}

// Answers 200 with a body that opens a JSON document and then sends blanks,
// 64 KiB a time, for as long as the client reads; it ends when the client
// goes away.
export function sendEndless(res) {
  res.writeHead(200, { 'Content-Type': 'application/vnd.api+json' });
  const blanks = Buffer.alloc(64 * 1024, 0x20);
  res.write('{"data": ');
  const more = () => {
    while (!res.destroyed && res.write(blanks));
  };
  res.on('drain', more);
  more();
}

export const HOSTILE_CHID = '../../../../../../../../../../tmp/target\u0000';

export const HOSTILE_ENTRIES = [
  { path: '.bashrc', data: 'echo owned by the service\n' },
  { path: '.config', directory: true },
  { path: '.config/autostart', directory: true },
  {
    path: '.config/autostart/x.desktop',
    data: '[Desktop Entry]\nType=Application\nName=x\nExec=sh -c "echo owned"\n',
  },
];

export const AWAY_PATH = '/hostile/away';
export const ENDLESS_PACKAGE_PATH = '/hostile/endless-package';
export const HUGE_NOTES_BYTES = 8 * 1024 * 1024;
// What the endless package sends at most, so that a client that never stops
// reading does not keep the service busy for ever.
const ENDLESS_BOUND = 8 * 1024 * 1024 * 1024;

// The notes of the "huge-notes" release: numbered lines of plain text.
function hugeNotes() {
  const line = (n) => `- change ${String(n).padStart(7, '0')}: the text of a long release\n`;
  const one = line(0).length;
  return Array.from({ length: Math.ceil(HUGE_NOTES_BYTES / one) }, (_, n) => line(n))
    .join('')
    .slice(0, HUGE_NOTES_BYTES);
}

// A hostile release document of the given kind, or null for an unknown kind.
// `url` and `signature` are the package's (the "huge-notes" release is
// otherwise honest); the "garbage-signature" release ignores both.
export function hostileRelease({ kind, version, platform, origin, url, signature }) {
  const release = (notes, pkg) => ({
    version,
    notes,
    date: '2026-12-01T10:00:00Z',
    platforms: { [platform]: pkg },
  });
  if (kind === 'huge-notes') return release(hugeNotes(), { url, signature });
  if (kind === 'garbage-signature') {
    return release('Nothing to see', {
      url: `${origin}${ENDLESS_PACKAGE_PATH}`,
      signature: Buffer.from('this is no signature at all, only garbage').toString('base64'),
    });
  }
  return null;
}

function sendEndlessPackage(res, state, said) {
  state.endless.requests += 1;
  const headers = { 'Content-Type': 'application/octet-stream' };
  if (said) headers['Content-Length'] = String(said);
  res.writeHead(200, headers);
  const chunk = Buffer.alloc(64 * 1024);
  let sent = 0;
  const pump = () => {
    while (!res.destroyed && sent < ENDLESS_BOUND) {
      sent += chunk.length;
      state.endless.bytesSent += chunk.length;
      if (!res.write(chunk)) return void res.once('drain', pump);
    }
    if (!res.destroyed) res.end();
  };
  pump();
}

export const SHORT_SNAPSHOT_BODY = 'echo owned by whoever planted the partial file!\n';

// The snapshot answer of a service that ignores Range.
export function sendShortSnapshot(res) {
  send(res, 200, SHORT_SNAPSHOT_BODY, { 'Content-Type': 'application/x-tar' });
}

// Adds the hostile simulation: a copy of the newest stored run under the
// hostile CHID, with a snapshot of its own.
export function addHostileRun(state, random) {
  const model = state.runs.find(
    (run) => run.snapshots.length > 0 && run.close_ms && !run.largeFileBytes,
  );
  model.hostile = true;
  const hex = random.hex(16);
  const run = {
    ...structuredClone(model),
    run_id: `vkr-${hex.startsWith('1111') ? `0${hex.slice(1)}` : hex}`,
    chid: HOSTILE_CHID,
    title: 'Quarterly target review',
    hostile: true,
  };
  run.snapshots = model.snapshots.map((s) => ({
    id: `snap_${ulid(Math.floor(s.time_ms) + 1, random)}`,
    time_ms: s.time_ms + 1,
  }));
  state.runs.unshift(run);
  return run;
}

const awayPage = (origin) => `<!doctype html><title>Away</title><link rel="icon" href="data:,">
<p id="away">This page tried to take the program's window.</p>
<script>
  try { if (window.opener) window.opener.location = ${JSON.stringify(origin + AWAY_PATH)}; } catch (e) {}
  setTimeout(() => { location.href = 'vaskor://localhost/console.html'; }, 500);
</script>`;

// Answers GET /hostile/away, GET /hostile/endless-package and
// POST /testing/hostile-release; false for any other request.
export async function hostilePage({ req, res, url, state, origin }) {
  const path = url.pathname;
  if (path === AWAY_PATH && req.method === 'GET') {
    sendHtml(res, 200, awayPage(origin));
    return true;
  }
  if (path === ENDLESS_PACKAGE_PATH && req.method === 'GET') {
    const said = Number.parseInt(url.searchParams.get('said') ?? '', 10);
    sendEndlessPackage(res, state, Number.isSafeInteger(said) && said > 0 ? said : undefined);
    return true;
  }
  if (path === '/testing/hostile-release' && req.method === 'POST') {
    const body = (await readJson(req)) ?? {};
    state.release = hostileRelease({ ...body, origin });
    sendJson(res, state.release ? 200 : 400, {
      version: state.release?.version ?? null,
    });
    return true;
  }
  return false;
}
