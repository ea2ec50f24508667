import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { startDownload } from '../../core/downloadManager';
import { desktopAdapter } from '../../core/desktopAdapter';
import { getLocalModel, listLocalModels, putLocalModel } from '../../core/localModels';
import type { FakeShell } from '../../../tests/support/fakeShell';
import { RunDownloadBox } from './RunDownloadBox';
import { deferred, testAccount, transactionOf, installShellStandIn } from './testHarness';

const currentShell = installShellStandIn();
let shell: FakeShell;

beforeEach(() => {
  shell = currentShell();
});

function counts(stage: 'Download' | 'Extraction', id: string, current: number, total: number) {
  return { [stage]: { transaction_id: id, current_bytes: current, total_bytes: total } };
}

describe('RunDownloadBox', () => {
  it.each([
    ['no adapter', { chid: 'FIRE', runId: 'r1', downloadable: true }, false],
    ['no CHID', { runId: 'r1', downloadable: true }, true],
    ['no copy, no download and not downloadable', { chid: 'FIRE', downloadable: false }, true],
  ])('shows nothing with %s', async (_name, props, desktop) => {
    const account = testAccount();
    const { container } = render(account.wrap(<RunDownloadBox {...props} />, desktop));
    await account.db();
    await act(async () => {});
    expect(container.textContent).toBe('');
  });

  it('offers no download or Smokeview for a CHID that cannot name local files, and says why', async () => {
    const account = testAccount();
    const chid = '../../../../tmp/target\u0000';
    render(account.wrap(<RunDownloadBox chid={chid} runId="r1" downloadable />));
    expect((await screen.findByRole('note')).textContent).toBe(
      "This simulation's CHID cannot name files on this computer (Invalid character . at " +
        'position 0), so it cannot be downloaded or opened here.',
    );
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('shows a local copy with Smokeview and no download for a run not downloadable', async () => {
    const account = testAccount();
    await putLocalModel(await account.db(), desktopAdapter, 'HALL', '/models/hall');
    shell.on('local_smokeview', () => {
      throw 'Smokeview was not found';
    });
    render(account.wrap(<RunDownloadBox chid="HALL" runId="r1" downloadable={false} />));
    expect(await screen.findByText('/models/hall')).toBeTruthy();
    expect(screen.queryByText('Download')).toBeNull();
    expect(screen.queryByText('Download to another directory…')).toBeNull();
    fireEvent.click(screen.getByText('Smokeview'));
    expect((await screen.findByRole('alert')).textContent).toBe('Smokeview was not found');
    expect(shell.commandCalls('local_smokeview')[0].args).toEqual({
      path: 'HALL.smv',
      dir: '/models/hall',
    });
  });

  it('downloads into a chosen folder and ends finished even after late progress', async () => {
    const account = testAccount();
    const answer = deferred();
    shell.on('plugin:dialog|open', () => '/home/eng/FIRE').on('download', () => answer.promise);
    render(account.wrap(<RunDownloadBox chid="FIRE" runId="r9" downloadable />));
    expect(await screen.findByText('Not downloaded')).toBeTruthy();
    const button = screen.getByText('Download…') as HTMLButtonElement;
    await waitFor(() => expect(button.disabled).toBe(false));
    fireEvent.click(button);

    expect(await screen.findByText('Starting…')).toBeTruthy();
    expect(screen.getByText('/home/eng/FIRE')).toBeTruthy();
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBeNull();
    expect(button.disabled).toBe(true);
    const dialog = shell.commandCalls('plugin:dialog|open')[0].args;
    expect(dialog).toMatchObject({ options: { title: 'Download FIRE to', directory: true } });

    await waitFor(() => expect(shell.listenerCount('download-progress')).toBe(1));
    const id = transactionOf(shell);
    act(() => shell.emit('download-progress', counts('Download', id, 50e6, 200e6)));
    expect(screen.getByText('Downloading 25% (50/200 MB)')).toBeTruthy();
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('25');
    act(() => shell.emit('download-progress', counts('Extraction', id, 97, 100)));
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('97');

    await act(async () => answer.resolve(null));
    act(() => shell.emit('download-progress', counts('Extraction', id, 98, 100)));
    expect(await screen.findByText('Results downloaded.')).toBeTruthy();
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(screen.getByText('/home/eng/FIRE')).toBeTruthy();
    expect(await screen.findByText('Download')).toBeTruthy();
    expect(screen.getByText('Download to another directory…')).toBeTruthy();
    expect((await getLocalModel(await account.db(), 'FIRE'))?.dir).toBe('/home/eng/FIRE');

    fireEvent.click(screen.getByText('Dismiss'));
    expect(screen.queryByText('Results downloaded.')).toBeNull();
  });

  it('fails with the shell text when the folder cannot be written and keeps the store', async () => {
    const account = testAccount();
    const db = await account.db();
    await putLocalModel(db, desktopAdapter, 'TUNNEL', '/models/tunnel');
    const before = await listLocalModels(db);
    const writes = shell.commandCalls('plugin:fs|write_text_file').length;
    shell
      .on('plugin:dialog|open', () => '/readonly/tunnel')
      .on('download', () => {
        throw 'could not create /readonly/tunnel/TUNNEL.smv: Permission denied';
      });
    render(account.wrap(<RunDownloadBox chid="TUNNEL" runId="r4" downloadable />));
    fireEvent.click(await screen.findByText('Download to another directory…'));
    expect(
      await screen.findByText(
        'Download failed: could not create /readonly/tunnel/TUNNEL.smv: Permission denied',
      ),
    ).toBeTruthy();
    expect(await listLocalModels(db)).toEqual(before);
    expect(shell.commandCalls('plugin:fs|write_text_file')).toHaveLength(writes);
    expect(screen.getByText('/models/tunnel')).toBeTruthy();
    expect(shell.commandCalls('download')[0].args).toMatchObject({
      runId: 'r4',
      dir: '/readonly/tunnel',
    });
  });

  it('wraps an error that is one unbroken run of characters inside the box', async () => {
    const account = testAccount();
    await putLocalModel(await account.db(), desktopAdapter, 'LONG', '/models/long');
    const error = 'e'.repeat(2000);
    shell
      .on('plugin:dialog|open', () => '/home/eng/long')
      .on('download', () => {
        throw error;
      });
    render(account.wrap(<RunDownloadBox chid="LONG" runId="r5" downloadable />));
    fireEvent.click(await screen.findByText('Download to another directory…'));
    const line = await screen.findByText(`Download failed: ${error}`);
    // a line break may fall anywhere in it, or it runs past the box's edge
    expect(line.style.overflowWrap).toBe('anywhere');
  });

  it('names the folder a download goes into while it runs, then the copy as stored', async () => {
    const account = testAccount();
    const db = await account.db();
    await putLocalModel(db, desktopAdapter, 'ATRIUM', '/models/atrium');
    const answer = deferred();
    shell
      .on('plugin:dialog|open', () => '/home/eng/elsewhere')
      .on('download', () => answer.promise);
    render(account.wrap(<RunDownloadBox chid="ATRIUM" runId="r2" downloadable />));
    fireEvent.click(await screen.findByText('Download to another directory…'));
    expect(await screen.findByText('Starting…')).toBeTruthy();
    expect(screen.getByText('/home/eng/elsewhere')).toBeTruthy();
    expect(screen.queryByText('/models/atrium')).toBeNull();
    await act(async () => answer.resolve(null));
    expect(await screen.findByText('Results downloaded.')).toBeTruthy();
    expect(await screen.findByText('/home/eng/elsewhere')).toBeTruthy();
  });

  it('starts nothing when the folder dialog is cancelled', async () => {
    const account = testAccount();
    shell.on('plugin:dialog|open', () => null);
    render(account.wrap(<RunDownloadBox chid="ATRIUM" runId="r2" downloadable />));
    const button = (await screen.findByText('Download…')) as HTMLButtonElement;
    await waitFor(() => expect(button.disabled).toBe(false));
    fireEvent.click(button);
    await waitFor(() => expect(shell.commandCalls('plugin:dialog|open')).toHaveLength(1));
    await act(async () => {});
    expect(shell.commandCalls('download')).toHaveLength(0);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('Not downloaded')).toBeTruthy();
  });

  it('disables a second download of a CHID that is already downloading', async () => {
    const account = testAccount();
    const db = await account.db();
    await putLocalModel(db, desktopAdapter, 'STAIR', '/models/stair');
    const answer = deferred();
    shell.on('download', () => answer.promise);
    render(account.wrap(<RunDownloadBox chid="STAIR" runId="r3" downloadable />));
    const button = (await screen.findByText('Download')) as HTMLButtonElement;
    await waitFor(() => expect(button.disabled).toBe(false));
    await act(() => startDownload(db, desktopAdapter, { runId: 'r3', chid: 'STAIR' }));
    expect(button.disabled).toBe(true);
    expect(screen.queryByText('Download to another directory…')).toBeNull();
    await expect(startDownload(db, desktopAdapter, { runId: 'r3', chid: 'STAIR' })).rejects.toThrow(
      'STAIR is already being downloaded.',
    );
    await act(async () => answer.resolve(null));
    expect(await screen.findByText('Results downloaded.')).toBeTruthy();
  });
});
