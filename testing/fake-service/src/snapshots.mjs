// Snapshot archives of runs, built on first request and kept.
import { hrrCsvText, inputFileText, outFileText } from './seed.mjs';
import { seededRandom } from './random.mjs';
import { tarArchive } from './tar.mjs';
import { HOSTILE_ENTRIES } from './hostile.mjs';

function smvText(run) {
  return [
    `TITLE`,
    ` ${run.title}`,
    '',
    'FDSVERSION',
    ` FDS-${run.fds_version}`,
    '',
    'CHID',
    ` ${run.chid}`,
    '',
  ].join('\n');
}

function devcText(run) {
  const rows = ['s,C,C', 'Time,TC_1,TC_2'];
  for (let t = 0; t <= 60; t += 5) rows.push(`${t}.0,${20 + t * 0.8},${20 + t * 0.5}`);
  return rows.join('\n') + '\n';
}

// Slice data stands in for FDS's binary output: deterministic bytes.
function largeFile(bytes, seed) {
  const random = seededRandom(seed);
  const buffer = Buffer.alloc(bytes);
  for (let i = 0; i < bytes; i += 4)
    buffer.writeUInt32LE(Math.floor(random.next() * 0xffffffff), i);
  return buffer;
}

export function snapshotEntries(run, snapshot) {
  const at = snapshot.time_ms;
  const entries = [
    { path: `${run.chid}.fds`, data: inputFileText(run) },
    { path: `${run.chid}.out`, data: outFileText(run, at) },
    { path: `${run.chid}_hrr.csv`, data: hrrCsvText(run, at) },
    { path: `${run.chid}_devc.csv`, data: devcText(run) },
    { path: `${run.chid}.smv`, data: smvText(run) },
  ];
  // Files a test adds to every snapshot of the run: {path, data}.
  for (const extra of run.extraFiles ?? []) entries.push(extra);
  if (run.hostile) entries.push(...HOSTILE_ENTRIES);
  if (run.largeFileBytes) {
    entries.push({ path: 'slices', directory: true });
    entries.push({
      path: `slices/${run.chid}_1_1.sf`,
      data: largeFile(run.largeFileBytes, run.open_ms % 100000),
    });
  }
  return entries;
}

export class SnapshotStore {
  #archives = new Map();

  archive(run, snapshot) {
    let archive = this.#archives.get(snapshot.id);
    if (!archive) {
      archive = tarArchive(snapshotEntries(run, snapshot), snapshot.time_ms);
      this.#archives.set(snapshot.id, archive);
    }
    return archive;
  }

  files(run, snapshot) {
    return snapshotEntries(run, snapshot)
      .filter((entry) => !entry.directory)
      .map((entry) => ({
        path: entry.path,
        data: Buffer.isBuffer(entry.data) ? entry.data : Buffer.from(entry.data),
      }));
  }
}

// "bytes=N-" or "bytes=N-M" against a length: {start, end} (end inclusive),
// 'unsatisfiable', or undefined for no usable range.
export function parseRange(header, length) {
  if (!header) return undefined;
  const match = /^bytes=(\d+)-(\d*)$/.exec(header.trim());
  if (!match) return undefined;
  const start = Number(match[1]);
  const end = match[2] === '' ? length - 1 : Math.min(Number(match[2]), length - 1);
  if (start >= length || end < start) return 'unsatisfiable';
  return { start, end };
}
