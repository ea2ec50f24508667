// The console's run downloads into local copies: one list for the page, at
// most one entry per CHID.
import { ChangeListeners } from './changeListeners';
import { checkedChid } from './chid';
import type { DesktopAdapter } from './desktopAdapter';
import type { DownloadStageProgress } from './downloadProgress';
import { getLocalModel, putLocalModel } from './localModels';

export interface DownloadEntry {
  runId: string;
  chid: string;
  dir: string;
  status: 'running' | 'done' | 'failed';
  progress: DownloadStageProgress;
  error?: string;
}

type Host = DesktopAdapter;

let downloads: DownloadEntry[] = [];
const downloadListeners = new ChangeListeners();

export function listDownloads(): DownloadEntry[] {
  return downloads;
}

export function onDownloadsChanged(listener: () => void): () => void {
  return downloadListeners.subscribe(listener);
}

function runningEntry(chid: string): DownloadEntry | undefined {
  return downloads.find((entry) => entry.chid === chid && entry.status === 'running');
}

function assertNotRunning(chid: string): void {
  if (runningEntry(chid)) throw new Error(`${chid} is already being downloaded.`);
}

// Replaces the CHID's running entry (a new list, so views see the change).
function updateRunning(chid: string, change: Partial<DownloadEntry>): void {
  const entry = runningEntry(chid);
  if (!entry) return;
  downloads = downloads.map((e) => (e === entry ? { ...e, ...change } : e));
  downloadListeners.notify();
}

function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  return String(failure);
}

async function runDownload(
  db: IDBDatabase,
  host: Host,
  runId: string,
  chid: string,
  dir: string,
): Promise<void> {
  try {
    await host.downloadRun(runId, dir, (progress) => updateRunning(chid, { progress }));
  } catch (failure) {
    updateRunning(chid, { status: 'failed', error: failureText(failure) });
    return;
  }
  try {
    await putLocalModel(db, host, chid, dir);
  } catch (error) {
    console.error(`could not record ${dir} as the local copy of ${chid}`, error);
  }
  updateRunning(chid, { status: 'done' });
  try {
    await host.notify(`${chid} downloaded`, `Its results are in ${dir}.`);
  } catch (error) {
    console.warn('could not notify', error);
  }
}

export async function startDownload(
  db: IDBDatabase,
  host: Host,
  run: { runId: string; chid: string },
  options: { chooseDir?: boolean } = {},
): Promise<boolean> {
  const { runId } = run;
  const chid = checkedChid(run.chid);
  assertNotRunning(chid);
  let dir = options.chooseDir ? undefined : (await getLocalModel(db, chid))?.dir;
  if (dir === undefined) {
    dir = await host.pickDirectory({ title: `Download ${chid} to` });
    if (dir === undefined) return false;
  }
  // Another start may have happened while the dialogs were open.
  assertNotRunning(chid);
  downloads = [
    ...downloads.filter((entry) => entry.chid !== chid),
    { runId, chid, dir, status: 'running', progress: { stage: 'preparing' } },
  ];
  downloadListeners.notify();
  void runDownload(db, host, runId, chid, dir);
  return true;
}

export function dismissDownload(chid: string): void {
  downloads = downloads.filter((entry) => entry.chid !== chid || entry.status === 'running');
  downloadListeners.notify();
}

const stageLabels: Record<DownloadStageProgress['stage'], string> = {
  preparing: 'Preparing',
  downloading: 'Downloading',
  verifying: 'Verifying',
  extracting: 'Extracting',
};

function megabytes(bytes: number): number {
  return Math.round(bytes / 1_000_000);
}

export function downloadProgressLabel(progress: DownloadStageProgress): string {
  const label = stageLabels[progress.stage];
  const { currentBytes, totalBytes } = progress;
  if (currentBytes !== undefined && totalBytes !== undefined && totalBytes !== 0) {
    // Multiplying first keeps whole percentages exact: 0.29 * 100 is just below 29.
    const percent = Math.floor((currentBytes * 100) / totalBytes);
    return `${label} ${percent}% (${megabytes(currentBytes)}/${megabytes(totalBytes)} MB)`;
  }
  if (currentBytes === undefined) return `${label}…`;
  return `${label} ${megabytes(currentBytes)} MB`;
}

export function downloadProgressFraction(
  progress: DownloadStageProgress | undefined,
): number | undefined {
  if (!progress || progress.totalBytes === undefined || progress.totalBytes === 0) return undefined;
  if (progress.currentBytes === undefined) return undefined;
  return Math.min(1, progress.currentBytes / progress.totalBytes);
}
