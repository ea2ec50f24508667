import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { beforeEach, describe, expect, it } from 'vitest';
import { desktopAdapter } from '../../../core/desktopAdapter';
import { startDownload } from '../../../core/downloadManager';
import { listLocalModels, putLocalModel } from '../../../core/localModels';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord, type RunEntryWire } from '../../../core/runRecord';
import type { FakeShell } from '../../../../tests/support/fakeShell';
import {
  deferred,
  testAccount,
  transactionOf,
  installShellStandIn,
} from '../../downloads/testHarness';
import { LocalModelsPage } from './LocalModelsPage';

const currentShell = installShellStandIn();
let shell: FakeShell;

beforeEach(() => {
  shell = currentShell();
});

const runs = [
  new RunRecord({
    run_id: 'run-5',
    sim_id: { account_id: 'a', chid: 'ATRIUM' },
    open_time: '2026-01-01T00:00:00Z',
    close_time: '2026-01-02T00:00:00Z',
    project_number: '10',
    version: 1,
    manual_upload: false,
    running: { present: false },
    stored: { present: true },
  } as RunEntryWire),
];
const projects = [new ProjectRecord({ id: 'p-10', number: '10' })];

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function renderPage(account: ReturnType<typeof testAccount>, desktop = true) {
  return render(
    account.wrap(
      <MemoryRouter initialEntries={['/local']}>
        <Routes>
          <Route path="/local" element={<LocalModelsPage runs={runs} projects={projects} />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
      desktop,
    ),
  );
}

function outInfo(last: number) {
  return {
    start_time: 0,
    end_time: 200,
    time_steps: {
      values: [
        { x: 1, y: '2026-01-01T10:00:00' },
        { x: last, y: '2026-01-01T10:05:00' },
      ],
    },
  };
}

function row(chid: string): HTMLElement {
  const found = document.querySelector(`tr[data-chid="${chid}"]`);
  if (!(found instanceof HTMLElement)) throw new Error(`no row for ${chid}`);
  return found;
}

function alertLines(): string[] {
  return [...screen.getByRole('alert').children].map((line) => line.textContent ?? '');
}

async function ready(name: string): Promise<HTMLButtonElement> {
  const button = (await screen.findByText(name)) as HTMLButtonElement;
  await waitFor(() => expect(button.disabled).toBe(false));
  return button;
}

describe('LocalModelsPage', () => {
  it('sends a plain browser to the workspace', async () => {
    renderPage(testAccount(), false);
    expect((await screen.findByTestId('where')).textContent).toBe('/workspace');
  });

  it('says when there are no models yet', async () => {
    renderPage(testAccount());
    expect(
      await screen.findByText('No local models yet. Add one by choosing its FDS input file.'),
    ).toBeTruthy();
    expect(screen.queryByText('Downloads')).toBeNull();
  });

  it('lists the models with their refreshed progress and where each run is shown', async () => {
    const account = testAccount();
    const db = await account.db();
    await putLocalModel(db, desktopAdapter, 'TUNNEL', '/models/tunnel');
    await putLocalModel(db, desktopAdapter, 'ATRIUM', '/models/atrium');
    shell.on('get_local_progress', ({ outPath }) =>
      outPath === '/models/atrium/ATRIUM.out' ? outInfo(50) : null,
    );
    renderPage(account);
    await waitFor(() => expect(row('ATRIUM').textContent).toContain('25%'));
    const chids = [...document.querySelectorAll('tr[data-chid]')].map((r) =>
      r.getAttribute('data-chid'),
    );
    expect(chids).toEqual(['ATRIUM', 'TUNNEL']);
    expect(row('TUNNEL').textContent).toContain('/models/tunnel—');
    const tunnelShow = within(row('TUNNEL')).getByText('Show simulation') as HTMLButtonElement;
    expect(tunnelShow.disabled).toBe(true);
    expect(tunnelShow.title).toBe('Not run on Vaskor yet');
    fireEvent.click(within(row('ATRIUM')).getByText('Show simulation'));
    expect((await screen.findByTestId('where')).textContent).toBe('/workspace/p-10/run-5');
  });

  it.each([
    [
      'an unreadable file',
      '/work/a.fds',
      ['The model was not added.', '/work/a.fds could not be read.'],
    ],
    ['a cancelled dialog', null, undefined],
  ])('adds nothing from %s', async (_name, chosen, lines) => {
    shell
      .on('plugin:dialog|open', () => chosen)
      .on('get_file', () => {
        throw 'No such file';
      });
    const account = testAccount();
    renderPage(account);
    fireEvent.click(await ready('Add local model'));
    await ready('Add local model');
    expect(shell.commandCalls('plugin:dialog|open')).toHaveLength(1);
    if (lines === undefined) expect(screen.queryByRole('alert')).toBeNull();
    else expect(alertLines()).toEqual(lines);
    expect(await listLocalModels(await account.db())).toEqual([]);
  });

  it('shows the failure of Smokeview and forgets a model once confirmed', async () => {
    const account = testAccount();
    const db = await account.db();
    await putLocalModel(db, desktopAdapter, 'HALL', '/models/hall');
    shell.on('local_smokeview', () => {
      throw 'SMOKEVIEW_PATH does not name a program';
    });
    renderPage(account);
    await waitFor(() => row('HALL'));
    fireEvent.click(within(row('HALL')).getByText('Smokeview'));
    await waitFor(() => expect(alertLines()).toEqual(['SMOKEVIEW_PATH does not name a program']));

    const forget = within(row('HALL')).getByText('Forget') as HTMLButtonElement;
    await waitFor(() => expect(forget.disabled).toBe(false));
    fireEvent.click(forget);
    const dialog = screen.getByRole('alertdialog');
    expect(dialog.textContent).toContain('Forget local model?');
    expect(dialog.textContent).toContain(
      'HALL will be removed from this list. Its files are left where they are.',
    );
    fireEvent.click(within(dialog).getByText('Forget model'));
    expect(
      await screen.findByText('No local models yet. Add one by choosing its FDS input file.'),
    ).toBeTruthy();
    // The next action cleared the earlier error.
    expect(screen.queryByRole('alert')).toBeNull();
    expect(await listLocalModels(db)).toEqual([]);
  });

  it('follows a download to its end even when progress comes after the answer', async () => {
    const account = testAccount();
    const db = await account.db();
    const answer = deferred();
    shell.on('plugin:dialog|open', () => '/home/eng/FIRE').on('download', () => answer.promise);
    renderPage(account);
    await screen.findByText('No local models yet. Add one by choosing its FDS input file.');
    await act(() => startDownload(db, desktopAdapter, { runId: 'r1', chid: 'FIRE' }));
    const line = () => document.querySelector('[data-download="FIRE"]')?.textContent;
    expect(line()).toBe('FIREStarting… → /home/eng/FIRE');
    expect(screen.queryByText('Dismiss')).toBeNull();
    await waitFor(() => expect(shell.listenerCount('download-progress')).toBe(1));
    const id = transactionOf(shell);
    const extraction = (current: number) => ({
      Extraction: { transaction_id: id, current_bytes: current, total_bytes: 4e6 },
    });
    act(() => shell.emit('download-progress', extraction(3.9e6)));
    expect(line()).toBe('FIREExtracting 97% (4/4 MB) → /home/eng/FIRE');
    await act(async () => answer.resolve(null));
    act(() => shell.emit('download-progress', extraction(3.95e6)));
    await waitFor(() => expect(line()).toBe('FIREDownloaded to /home/eng/FIREDismiss'));
    await waitFor(() => expect(row('FIRE').textContent).toContain('/home/eng/FIRE'));
    fireEvent.click(screen.getByText('Dismiss'));
    expect(screen.queryByText('Downloads')).toBeNull();
  });

  it('shows a download that could not write its folder and keeps the models', async () => {
    const account = testAccount();
    const db = await account.db();
    await putLocalModel(db, desktopAdapter, 'FIRE', '/models/fire');
    shell.on('download', () => {
      throw 'could not create /models/fire/FIRE.out: Read-only file system';
    });
    renderPage(account);
    await waitFor(() => row('FIRE'));
    await act(() => startDownload(db, desktopAdapter, { runId: 'r1', chid: 'FIRE' }));
    const failure = await screen.findByText(
      'Failed: could not create /models/fire/FIRE.out: Read-only file system',
    );
    expect(failure.style.color).toBe('var(--red)');
    expect(await listLocalModels(db)).toEqual([{ chid: 'FIRE', dir: '/models/fire' }]);
    expect(row('FIRE').textContent).toContain('/models/fire');
  });

  it('disables every button of the page while an action runs', async () => {
    const account = testAccount();
    const db = await account.db();
    await putLocalModel(db, desktopAdapter, 'ATRIUM', '/models/atrium');
    const smokeview = deferred();
    shell
      .on('local_smokeview', () => smokeview.promise)
      .on('download', () => {
        throw 'disk full';
      });
    renderPage(account);
    await waitFor(() => row('ATRIUM'));
    await act(() => startDownload(db, desktopAdapter, { runId: 'r1', chid: 'ATRIUM' }));
    await screen.findByText('Failed: disk full');
    const buttons = () => [...document.querySelectorAll('button')] as HTMLButtonElement[];
    const enabled = () =>
      buttons()
        .filter((b) => !b.disabled)
        .map((b) => b.textContent);
    await waitFor(() => expect(enabled()).toContain('Smokeview'));
    expect(enabled()).toEqual(expect.arrayContaining(['Show simulation', 'Dismiss']));

    fireEvent.click(within(row('ATRIUM')).getByText('Smokeview'));
    await waitFor(() => expect(enabled()).toEqual([]));
    await act(async () => smokeview.resolve(null));
    await waitFor(() => expect(enabled()).toContain('Dismiss'));
  });
});
