import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { desktopAdapter } from '../../src/core/desktopAdapter';
import { mapDownloadProgress } from '../../src/core/downloadProgress';
import { downloadsInProgress } from '../../src/core/runningDownloads';
import { setShellBridge } from '../../src/core/shell';
import { FakeShell } from '../support/fakeShell';

let shell: FakeShell;

beforeEach(() => {
  shell = new FakeShell();
  setShellBridge(shell);
});

afterEach(() => {
  setShellBridge(undefined);
  vi.restoreAllMocks();
});

describe('mapDownloadProgress', () => {
  it.each([
    [
      { Download: { transaction_id: 't', current_bytes: 5, total_bytes: null, rate_bytes: null } },
      { transactionId: 't', progress: { stage: 'downloading', currentBytes: 5 } },
    ],
    [
      { Download: { transaction_id: 't', current_bytes: 5, total_bytes: 10, rate_bytes: 8000 } },
      {
        transactionId: 't',
        progress: { stage: 'downloading', currentBytes: 5, totalBytes: 10, rateBytes: 8000 },
      },
    ],
    [
      { Extraction: { transaction_id: 'u', current_bytes: 1, total_bytes: 2 } },
      { transactionId: 'u', progress: { stage: 'extracting', currentBytes: 1, totalBytes: 2 } },
    ],
    [
      {
        Extraction: { transaction_id: 'e', current_bytes: 1, total_bytes: 2 },
        Verification: { transaction_id: 'v', current_bytes: 3, total_bytes: 4 },
      },
      { transactionId: 'v', progress: { stage: 'verifying', currentBytes: 3, totalBytes: 4 } },
    ],
    [
      { SigCalc: { transaction_id: 's' } },
      { transactionId: 's', progress: { stage: 'preparing' } },
    ],
    [{ Other: {} }, undefined],
    ['finishing', undefined],
    [null, undefined],
  ])('maps %o to %o', (payload, expected) => {
    expect(mapDownloadProgress(payload)).toEqual(expected);
  });
});

function progressEvent(transactionId: string, current: number) {
  return {
    Download: {
      transaction_id: transactionId,
      current_bytes: current,
      total_bytes: 100,
      rate_bytes: null,
    },
  };
}

describe('desktopAdapter.downloadRun', () => {
  it('hands each download only the events of its own transaction and counts both until they end', async () => {
    const finish = new Map<string, (error?: string) => void>();
    shell.on(
      'download',
      (args) =>
        new Promise<null>((resolve, reject) =>
          finish.set(args.runId as string, (error) => (error ? reject(error) : resolve(null))),
        ),
    );
    const seenA: number[] = [];
    const seenB: number[] = [];
    const a = desktopAdapter.downloadRun('vkr-a', '/a', (p) => seenA.push(p.currentBytes!));
    const b = desktopAdapter.downloadRun('vkr-b', '/b', (p) => seenB.push(p.currentBytes!));
    await vi.waitFor(() => expect(finish.size).toBe(2));
    const [callA, callB] = shell.commandCalls('download');
    expect(callA.args).toMatchObject({ runId: 'vkr-a', dir: '/a' });
    expect(callA.args.transactionId).not.toBe(callB.args.transactionId);
    shell.emit('download-progress', progressEvent(callA.args.transactionId as string, 1));
    shell.emit('download-progress', progressEvent(callB.args.transactionId as string, 2));
    shell.emit('download-progress', progressEvent('someone-else', 3));
    shell.emit('download-progress', { SigCalc: { transaction_id: callA.args.transactionId } });
    expect(seenA).toEqual([1, undefined]);
    expect(seenB).toEqual([2]);
    expect(downloadsInProgress()).toBe(true);
    finish.get('vkr-a')!();
    await a;
    expect(downloadsInProgress()).toBe(true);
    finish.get('vkr-b')!('Not signed in to Vaskor.');
    await expect(b).rejects.toBe('Not signed in to Vaskor.');
    expect(downloadsInProgress()).toBe(false);
    expect(shell.listenerCount('download-progress')).toBe(0);
  });

  it('subscribes before it starts the download', async () => {
    shell.on('download', () => {
      expect(shell.listenerCount('download-progress')).toBe(1);
      return null;
    });
    await desktopAdapter.downloadRun('vkr-a', '/a');
    expect(shell.commandCalls('download')).toHaveLength(1);
  });
});

describe('desktopAdapter file access', () => {
  it('answers none for a file that cannot be read and warns once', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    shell.on('get_file', () => Promise.reject('No such file or directory (os error 2)'));
    expect(await desktopAdapter.readTextFile('/m/x.fds')).toBeUndefined();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(
      'could not read /m/x.fds',
      'No such file or directory (os error 2)',
    );
  });

  it('answers none silently for a missing app-data file', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    shell.on('plugin:fs|read_text_file', () => Promise.reject('not found'));
    expect(await desktopAdapter.readAppDataFile('localReps.json')).toBeUndefined();
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });

  it('passes a failed app-data write on', async () => {
    shell.on('plugin:fs|write_text_file', () => Promise.reject('forbidden path'));
    await expect(desktopAdapter.writeAppDataFile('localReps.json', '{}')).rejects.toBe(
      'forbidden path',
    );
  });

  it('asks Smokeview for the .smv file in the model directory', async () => {
    shell.on('local_smokeview', () => null);
    await desktopAdapter.openSmokeview('/m', 'room.smv');
    expect(shell.commandCalls('local_smokeview')[0].args).toEqual({ path: 'room.smv', dir: '/m' });
  });

  it('answers none when the shell has no progress for an .out file', async () => {
    shell.on('get_local_progress', () => null);
    expect(await desktopAdapter.readLocalProgress('/m/room.out')).toBeUndefined();
    expect(shell.commandCalls('get_local_progress')[0].args).toEqual({ outPath: '/m/room.out' });
  });
});

describe('desktopAdapter.notify', () => {
  it.each([
    ['granted already', true, undefined, 1],
    ['granted on request', false, 'granted', 1],
    ['refused', false, 'denied', 0],
  ])('shows the notification when %s', async (_, granted, answer, shown) => {
    shell.on('plugin:notification|is_permission_granted', () => granted);
    shell.on('plugin:notification|request_permission', () => answer);
    shell.on('plugin:notification|notify', () => null);
    await desktopAdapter.notify('room downloaded', 'Its results are in /m.');
    const notes = shell.commandCalls('plugin:notification|notify');
    expect(notes).toHaveLength(shown);
    if (shown)
      expect(notes[0].args).toEqual({
        options: { title: 'room downloaded', body: 'Its results are in /m.' },
      });
    expect(shell.commandCalls('plugin:notification|request_permission')).toHaveLength(
      granted ? 0 : 1,
    );
  });
});
