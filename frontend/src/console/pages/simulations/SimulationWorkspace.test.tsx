import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { freshAccountId, wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import { layOutLists } from '../../../../tests/support/listLayout';
import { AuthContext, type AuthContextValue } from '../../data/AuthProvider';
import { lifecycleStages } from '../../lifecycle/buildTimeline';
import { SimulationWorkspace } from './SimulationWorkspace';

// The simulation list draws only the rows it can show.
let restoreLayout = () => {};
beforeEach(() => {
  restoreLayout = layOutLists();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  restoreLayout();
});

const account = freshAccountId();
const running = { present: true };
const runs = ['r1', 'r2'].map(
  (id) => new RunRecord(wireRun(account, id, 1_700_000_000_000, { running })),
);
const projects = [
  new ProjectRecord(wireProject('p1', '10042', 'Atrium')),
  new ProjectRecord(wireProject('p2', '10057', 'Car park')),
];

// A request that stays open until the test answers it.
function pending() {
  let resolve: (value: unknown) => void = () => {};
  const promise = new Promise((r) => (resolve = r));
  return { promise, resolve };
}

function renderWorkspace(files: Record<string, string[]> = {}) {
  const open = {
    stop: pending(),
    kill: pending(),
    takeSnapshot: pending(),
    setRunProject: pending(),
  };
  const api = {
    accountId: async () => account,
    events: () => Promise.resolve([]),
    errText: () => Promise.resolve(''),
    latestSnapshot: (runId: string) => Promise.resolve(files[runId] ? `snap-${runId}` : null),
    snapshotContents: (runId: string) => Promise.resolve(files[runId] ?? []),
    snapshotFile: () => Promise.resolve(new Response('text').body),
    runData: () => Promise.resolve(null),
    cpuLog: () => Promise.resolve(null),
    memLog: () => Promise.resolve(null),
    diskLog: () => Promise.resolve(null),
    stop: vi.fn(() => open.stop.promise),
    kill: vi.fn(() => open.kill.promise),
    takeSnapshot: vi.fn(() => open.takeSnapshot.promise),
    setRunProject: vi.fn(() => open.setRunProject.promise),
  } as unknown as ApiClient;
  const auth: AuthContextValue = {
    user: { id: 'u1', org: { account_id: account } },
    setAuth: () => {},
    api,
    logout: async () => {},
  };
  render(
    <AuthContext.Provider value={auth}>
      <MemoryRouter initialEntries={['/workspace/p1/r1']}>
        <Routes>
          <Route
            path="/workspace/:projectId/:simId"
            element={
              <SimulationWorkspace
                lifecycleStages={lifecycleStages}
                scope={{ kind: 'project', projectId: 'p1' }}
                projects={projects}
                runs={runs}
              />
            }
          />
        </Routes>
      </MemoryRouter>
    </AuthContext.Provider>,
  );
  return { api, open };
}

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const choose = (chid: string) =>
  fireEvent.click(screen.getByRole('listitem', { name: new RegExp(`^${chid} `) }));
// The run's page with its actions, once its events are known.
async function shown(chid: string) {
  await screen.findByRole('heading', { name: chid });
  await screen.findByRole('button', { name: /^(Kill|Killing…)$/ });
}
const actionsShown = () => screen.findByRole('button', { name: 'Take snapshot' });

async function confirmEnd(kind: 'Stop' | 'Kill') {
  fireEvent.click(button(kind));
  const dialog = await screen.findByRole('alertdialog');
  fireEvent.click(within(dialog).getByRole('button', { name: `${kind} simulation` }));
}

describe('SimulationWorkspace actions', () => {
  it('a snapshot taken during a stop leaves Stop and Kill disabled', async () => {
    const { api } = renderWorkspace();
    await actionsShown();
    await confirmEnd('Stop');
    expect(button('Stopping…').disabled).toBe(true);
    fireEvent.click(button('Take snapshot'));
    expect(button('Taking snapshot…').disabled).toBe(true);
    expect(button('Stopping…').disabled).toBe(true);
    expect(button('Kill').disabled).toBe(true);
    expect(api.kill).not.toHaveBeenCalled();
  });

  it('each run shows its own actions under way and its own move target', async () => {
    renderWorkspace();
    await actionsShown();
    await confirmEnd('Stop');
    fireEvent.click(button('Take snapshot'));
    fireEvent.focus(screen.getByRole('combobox'));
    fireEvent.click(screen.getByRole('option', { name: /Car park/ }));
    expect((screen.getByRole('combobox') as HTMLInputElement).value).toContain('Car park');

    choose('chid_r2');
    await shown('chid_r2');
    expect(button('Take snapshot').disabled).toBe(false);
    expect(button('Stop').disabled).toBe(false);
    expect(button('Kill').disabled).toBe(false);
    expect((screen.getByRole('combobox') as HTMLInputElement).value).toBe('');
    expect(button('Move simulation').disabled).toBe(true);

    choose('chid_r1');
    await shown('chid_r1');
    expect(button('Stopping…').disabled).toBe(true);
    expect(button('Taking snapshot…').disabled).toBe(true);
    expect((screen.getByRole('combobox') as HTMLInputElement).value).toContain('Car park');
  });

  it('a snapshot requested for one run is not announced on another', async () => {
    const { open } = renderWorkspace();
    await actionsShown();
    fireEvent.click(button('Take snapshot'));
    choose('chid_r2');
    await shown('chid_r2');
    await act(async () => open.takeSnapshot.resolve('ok'));
    expect(screen.queryByText('Snapshot requested.')).toBeNull();
    choose('chid_r1');
    await screen.findByText('Snapshot requested.');
  });
});

describe('SimulationWorkspace files', () => {
  it('keeps the chosen file across runs, and falls back to the first file when a run lacks it', async () => {
    renderWorkspace({
      r1: ['a.fds', 'a.out', 'a.err'],
      r2: ['b.fds', 'a.out', 'b.err'],
    });
    await actionsShown();
    fireEvent.click(button('Files'));
    const heading = (text: string) =>
      screen.findByText(text, { selector: '.sim-files-content > div' });
    await heading('chid_r1/a.err');
    fireEvent.click(button('a.out'));
    await heading('chid_r1/a.out');

    choose('chid_r2');
    await heading('chid_r2/a.out');
    fireEvent.click(button('b.err'));
    choose('chid_r1');
    await heading('chid_r1/a.fds');
  });
});
