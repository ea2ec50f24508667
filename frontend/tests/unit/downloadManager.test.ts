import { afterEach, describe, expect, it, vi } from 'vitest';
import { openDatabase } from '../../src/core/accountDb';
import {
  dismissDownload,
  downloadProgressFraction,
  downloadProgressLabel,
  listDownloads,
  onDownloadsChanged,
  startDownload,
} from '../../src/core/downloadManager';
import type { DownloadStageProgress } from '../../src/core/downloadProgress';
import { getLocalModel, putLocalModel } from '../../src/core/localModels';
import { fakeHost, outData } from '../support/fakeHost';

const opened: IDBDatabase[] = [];
let counter = 0;
async function open() {
  const db = await openDatabase(`vaskor.dl${++counter}`);
  opened.push(db);
  return db;
}

afterEach(() => {
  for (const db of opened.splice(0)) db.close();
  vi.restoreAllMocks();
});

const entry = (chid: string) => listDownloads().find((e) => e.chid === chid);

// A download that the test finishes by hand.
function controlledDownload() {
  let progress!: (p: DownloadStageProgress) => void;
  let settle!: (error?: unknown) => void;
  const downloadRun = vi.fn(
    (_runId: string, _dir: string, onProgress?: (p: DownloadStageProgress) => void) =>
      new Promise<void>((resolve, reject) => {
        progress = onProgress!;
        settle = (error) => (error === undefined ? resolve() : reject(error));
      }),
  );
  return {
    downloadRun,
    progress: (p: DownloadStageProgress) => progress(p),
    settle: (e?: unknown) => settle(e),
  };
}

describe('download labels', () => {
  it.each([
    [
      { stage: 'downloading', currentBytes: 12_345_678, totalBytes: 98_765_432 },
      'Downloading 12% (12/99 MB)',
    ],
    [
      { stage: 'downloading', currentBytes: 29_000_000, totalBytes: 100_000_000 },
      'Downloading 29% (29/100 MB)',
    ],
    [{ stage: 'extracting', currentBytes: 5_000_000 }, 'Extracting 5 MB'],
    [{ stage: 'preparing' }, 'Preparing…'],
    [{ stage: 'downloading', currentBytes: 0, totalBytes: 0 }, 'Downloading 0 MB'],
    [
      { stage: 'verifying', currentBytes: 1_500_000, totalBytes: 1_500_000 },
      'Verifying 100% (2/2 MB)',
    ],
  ] as [DownloadStageProgress, string][])('%o reads %s', (progress, label) => {
    expect(downloadProgressLabel(progress)).toBe(label);
  });

  it.each([
    [{ stage: 'downloading', currentBytes: 50, totalBytes: 200 }, 0.25],
    [{ stage: 'downloading', currentBytes: 300, totalBytes: 200 }, 1],
    [{ stage: 'downloading', currentBytes: 5, totalBytes: 0 }, undefined],
    [{ stage: 'downloading', totalBytes: 10 }, undefined],
    [undefined, undefined],
  ] as [DownloadStageProgress | undefined, number | undefined][])(
    'fraction of %o is %s',
    (progress, fraction) => {
      expect(downloadProgressFraction(progress)).toBe(fraction);
    },
  );
});

describe('startDownload', () => {
  it('goes to the recorded directory without asking, records it again and notifies', async () => {
    const db = await open();
    const control = controlledDownload();
    const { host, progress } = fakeHost({ downloadRun: control.downloadRun });
    await putLocalModel(db, host, 'room', '/models/room');
    const changes = vi.fn();
    const unsubscribe = onDownloadsChanged(changes);
    expect(await startDownload(db, host, { runId: 'vkr-1', chid: 'room' })).toBe(true);
    expect(host.pickDirectory).not.toHaveBeenCalled();
    expect(entry('room')).toMatchObject({
      status: 'running',
      dir: '/models/room',
      progress: { stage: 'preparing' },
    });
    control.progress({ stage: 'downloading', currentBytes: 10, totalBytes: 20 });
    expect(entry('room')?.progress).toEqual({
      stage: 'downloading',
      currentBytes: 10,
      totalBytes: 20,
    });
    progress.set('/models/room/room.out', outData(30));
    control.settle();
    await vi.waitFor(() => expect(entry('room')?.status).toBe('done'));
    await vi.waitFor(() =>
      expect(host.notify).toHaveBeenCalledWith(
        'room downloaded',
        'Its results are in /models/room.',
      ),
    );
    expect((await getLocalModel(db, 'room'))?.progress?.sim.last_time).toBe(30);
    unsubscribe();
    expect(changes.mock.calls.length).toBeGreaterThanOrEqual(3);
  });

  it('asks for a directory with chooseDir, and answers false when the user cancels', async () => {
    const db = await open();
    const { host } = fakeHost();
    await putLocalModel(db, host, 'hall', '/models/hall');
    expect(
      await startDownload(db, host, { runId: 'vkr-2', chid: 'hall' }, { chooseDir: true }),
    ).toBe(false);
    expect(host.pickDirectory).toHaveBeenCalledWith({ title: 'Download hall to' });
    expect(entry('hall')).toBeUndefined();
    expect(host.downloadRun).not.toHaveBeenCalled();
  });

  it('refuses a second start of a running CHID, also one begun while the dialog was open', async () => {
    const db = await open();
    const control = controlledDownload();
    let chooseDirectory!: (dir: string) => void;
    const { host } = fakeHost({
      downloadRun: control.downloadRun,
      pickDirectory: vi.fn(
        () => new Promise<string | undefined>((resolve) => (chooseDirectory = resolve)),
      ),
    });
    const slow = startDownload(db, host, { runId: 'vkr-3', chid: 'stair' });
    await vi.waitFor(() => expect(chooseDirectory).toBeDefined());
    await putLocalModel(db, host, 'stair', '/s');
    expect(await startDownload(db, host, { runId: 'vkr-3', chid: 'stair' })).toBe(true);
    await expect(startDownload(db, host, { runId: 'vkr-3', chid: 'stair' })).rejects.toThrow(
      'stair is already being downloaded.',
    );
    chooseDirectory('/elsewhere');
    await expect(slow).rejects.toThrow('stair is already being downloaded.');
    expect(listDownloads().filter((e) => e.chid === 'stair')).toHaveLength(1);
    expect(control.downloadRun).toHaveBeenCalledTimes(1);
    control.settle('stopped');
    await vi.waitFor(() => expect(entry('stair')?.status).toBe('failed'));
  });

  it('keeps a failed download with its error until it is dismissed; a running one is not dismissed', async () => {
    const db = await open();
    const control = controlledDownload();
    const { host } = fakeHost({
      downloadRun: control.downloadRun,
      pickDirectory: vi.fn(async () => '/t'),
    });
    await startDownload(db, host, { runId: 'vkr-4', chid: 'tunnel' });
    dismissDownload('tunnel');
    expect(entry('tunnel')?.status).toBe('running');
    control.settle('Not signed in to Vaskor.');
    await vi.waitFor(() =>
      expect(entry('tunnel')).toMatchObject({
        status: 'failed',
        error: 'Not signed in to Vaskor.',
      }),
    );
    expect(await getLocalModel(db, 'tunnel')).toBeUndefined();
    expect(host.notify).not.toHaveBeenCalled();
    dismissDownload('tunnel');
    expect(entry('tunnel')).toBeUndefined();
  });

  it('finishes the download although recording and notifying fail', async () => {
    const db = await open();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { host } = fakeHost({
      pickDirectory: vi.fn(async () => '/w'),
      notify: vi.fn().mockRejectedValue(new Error('no notifications')),
    });
    db.close();
    // a closed database makes recording fail
    expect(
      await startDownload(db, host, { runId: 'vkr-5', chid: 'ware' }, { chooseDir: true }),
    ).toBe(true);
    await vi.waitFor(() => expect(entry('ware')?.status).toBe('done'));
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith('could not notify', expect.any(Error)),
    );
    expect(console.error).toHaveBeenCalledWith(
      'could not record /w as the local copy of ware',
      expect.anything(),
    );
  });
});
