import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { ProjectRecord } from '../../../core/projectRecord';
import { desktopAdapter } from '../../../core/desktopAdapter';
import { RunRecord, runEntry } from '../../../core/runRecord';
import { freshAccountId, wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import { layOutLists } from '../../../../tests/support/listLayout';
import { AuthContext, type AuthContextValue } from '../../data/AuthProvider';
import { DesktopAdapterContext } from '../../kit/desktopAdapterContext';
import { lifecycleStages } from '../../lifecycle/buildTimeline';
import { dateTime } from '../../kit/format';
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

interface Service {
  files?: Record<string, string[]>;
  // The runs the page shows, and the events the service answers for a run
  // (a throw is the request failing).
  shown?: RunRecord[];
  events?: (runId: string) => unknown[];
  // In the desktop program: the run's download box is shown.
  desktop?: boolean;
}

function renderWorkspace({
  files = {},
  shown = runs,
  events = () => [],
  desktop = false,
}: Service = {}) {
  const open = {
    stop: pending(),
    kill: pending(),
    takeSnapshot: pending(),
    setRunProject: pending(),
  };
  const api = {
    accountId: async () => account,
    events: vi.fn((runId: string) => Promise.resolve().then(() => events(runId))),
    run: vi.fn((runId: string) => {
      const record = shown.find((r) => r.runId === runId);
      return record ? Promise.resolve(runEntry(record)) : Promise.reject(new Error('no run'));
    }),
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
  const page = (current: RunRecord[]) => (
    <AuthContext.Provider value={auth}>
      <DesktopAdapterContext.Provider value={desktop ? desktopAdapter : null}>
        <MemoryRouter initialEntries={['/workspace/p1/r1']}>
          <Routes>
            <Route
              path="/workspace/:projectId/:simId"
              element={
                <SimulationWorkspace
                  lifecycleStages={lifecycleStages}
                  scope={{ kind: 'project', projectId: 'p1' }}
                  projects={projects}
                  runs={current}
                />
              }
            />
          </Routes>
        </MemoryRouter>
      </DesktopAdapterContext.Provider>
    </AuthContext.Provider>
  );
  const { rerender } = render(page(shown));
  // The cache changed: the page is given its runs read again.
  const reread = (current: RunRecord[]) => rerender(page(current));
  return { api, open, reread };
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
      files: {
        r1: ['a.fds', 'a.out', 'a.err'],
        r2: ['b.fds', 'a.out', 'b.err'],
      },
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

describe('SimulationWorkspace run state', () => {
  const at = (event: string) => ({ event, time: '2026-06-10T10:00:00Z' });
  const badge = () => screen.getByRole('heading', { level: 1 }).nextElementSibling?.textContent;
  const rowBadge = (chid: string) =>
    screen.getByRole('listitem', { name: new RegExp(`^${chid} `) }).textContent;
  const stageLine = (text: string) =>
    screen.findByText(text, { selector: '[data-stage-line]', exact: false });

  it('the badge and the row say what the timeline says, and the run is read again when its events are ahead', async () => {
    // The record still queued; the events tell that it started.
    const queued = ['r1', 'r2'].map(
      (id) => new RunRecord(wireRun(account, id, 1_700_000_000_000, {})),
    );
    const { api } = renderWorkspace({
      shown: queued,
      events: () => [at('created'), at('queued'), at('started')],
    });
    await stageLine('Stage Run');
    expect(badge()).toBe('Running');
    expect(rowBadge('chid_r1')).toContain('Running');
    await vi.waitFor(() => expect(api.run).toHaveBeenCalledWith('r1'));
  });

  it('events it had not seen read the run again; the same events do not', async () => {
    // Runs of their own: the page keeps the events it has seen of a run.
    const starting = ['s1', 's2'].map(
      (id) => new RunRecord(wireRun(account, id, 1_700_000_000_000, { running })),
    );
    let names = ['created', 'queued'];
    const { api, reread } = renderWorkspace({ shown: starting, events: () => names.map(at) });
    await stageLine('Stage Queue');
    expect(api.run).not.toHaveBeenCalled();
    reread([...starting]);
    await vi.waitFor(() => expect(api.events).toHaveBeenCalledTimes(2));
    expect(api.run).not.toHaveBeenCalled();
    names = ['created', 'queued', 'started'];
    reread([...starting]);
    await stageLine('Stage Run');
    await vi.waitFor(() => expect(api.run).toHaveBeenCalledTimes(1));
  });

  it('a run still storing its results offers no download until its events tell storing ended', async () => {
    // Runs of their own: the page keeps the events it has seen of a run.
    const stored = { close_time: '2026-06-10T11:00:00Z', stored: { present: true } };
    const closed = ['t1', 't2'].map(
      (id) => new RunRecord(wireRun(account, id, 1_700_000_000_000, stored)),
    );
    let names = ['created', 'queued', 'started', 'stopped', 'storage_started'];
    // The first answer comes when the test gives it.
    const first = pending();
    let answered = false;
    const { reread } = renderWorkspace({
      shown: closed,
      events: () => (answered ? names.map(at) : (first.promise as unknown as unknown[])),
      desktop: true,
    });
    const download = () => screen.queryByRole('button', { name: /^Download/ });
    // Its record alone says complete; its events are not known yet.
    await screen.findByRole('heading', { name: 'chid_t1' });
    await act(async () => {});
    expect(download()).toBeNull();

    // Closed with its stored copy listed, but no snapshot of its results yet.
    answered = true;
    await act(async () => first.resolve(names.map(at)));
    await stageLine('Stage Store');
    expect(download()).toBeNull();

    names = [...names, 'storage_ended'];
    reread([...closed]);
    await stageLine('Stage Hold');
    await screen.findByRole('button', { name: 'Download…' }, { timeout: 5000 });
  });

  it.each([
    [
      'FDS stopped with an error',
      ['created', 'started', 'stopped'],
      'No results',
      'Ended without results',
      (when: string) => `Ended on ${when} without results`,
      'This run ended without storing any results.',
    ],
    [
      'killed',
      ['created', 'started', 'killed', 'stopped'],
      'Killed',
      'Killed: no results were stored',
      (when: string) => `Killed on ${when}; no results were stored`,
      'This run was killed before it stored any results.',
    ],
  ])(
    'a run that closed without results (%s) is not complete and has ended',
    async (_, names, label, blurb, line, noFiles) => {
      const closeTime = '2026-06-10T11:00:00Z';
      const closed = ['r1', 'r2'].map(
        (id) => new RunRecord(wireRun(account, id, 1_700_000_000_000, { close_time: closeTime })),
      );
      renderWorkspace({ shown: closed, events: () => names.map(at) });
      // The page may show the events it held for the run before, until the
      // service's answer comes.
      await vi.waitFor(() => expect(badge()).toBe(label));
      expect(rowBadge('chid_r1')).toContain(label);
      expect(screen.queryByText('Model run has completed')).toBeNull();
      // It tells when it ended, not how long a stage has been under way.
      const ended = await stageLine(line(dateTime(new Date(closeTime))));
      expect(screen.getByText(blurb)).toBeTruthy();
      expect(ended.textContent).not.toContain('ago');
      const rows = document.querySelectorAll('.sim-timeline-grid [data-stage]');
      const stateOf = (id: string) =>
        [...rows].find((row) => row.getAttribute('data-stage') === id)?.getAttribute('data-state');
      // Its Cleanup stage tells the end as a failure, not a success.
      expect(stateOf('complete')).toBe('failed');
      const states = [...rows].map((row) => row.getAttribute('data-state'));
      expect(states).not.toContain('active');
      expect(states).not.toContain('pending');
      // Its Files view does not promise results to come.
      fireEvent.click(button('Files'));
      await screen.findByText(noFiles);
      expect(screen.queryByText(/once results have synced/)).toBeNull();
    },
  );

  it.each([
    [
      'a stored run',
      { close_time: '2026-06-10T11:00:00Z', stored: { present: true } },
      'Stage Hold',
      ['created', 'inputs', 'validated', 'uploaded', 'queued', 'running', 'complete', 'analysed'],
      'stored',
    ],
    [
      'a running run',
      {
        running: {
          present: true,
          sim: { start_time: 0, last_time: 30, end_time: 120 },
          wall: { start_time: '2026-06-10T10:00:00Z', last_time: '2026-06-10T10:05:00Z' },
        },
      },
      'Stage Run',
      ['created', 'inputs', 'validated', 'uploaded', 'queued'],
      'running',
    ],
  ])(
    'while the service cannot be reached, %s shows the stages its record tells',
    async (_, extra, line, done, active) => {
      // Runs of their own: no events of them were seen before.
      const cached = ['u1', 'u2'].map(
        (id) => new RunRecord(wireRun(account, id, 1_700_000_000_000, extra)),
      );
      renderWorkspace({
        shown: cached,
        events: () => {
          throw new TypeError('Failed to fetch');
        },
      });
      await stageLine(line);
      // The timeline's rows.
      const states = new Map(
        [...document.querySelectorAll('.sim-timeline-grid [data-stage]')].map((row) => [
          row.getAttribute('data-stage'),
          row.getAttribute('data-state'),
        ]),
      );
      for (const id of done) expect(states.get(id), id).toBe('done');
      expect(states.get(active)).toBe('active');
      expect([...states.values()].filter((state) => state !== 'pending')).toHaveLength(
        done.length + 1,
      );
      // Create ended when the run was submitted, a time its record does not
      // hold: the row gives no length rather than the time since.
      const created = document.querySelector('.sim-timeline-grid [data-stage="created"]');
      expect(created?.textContent).toContain('Simulation initialised—');
      // The run's details stay shown from its record.
      expect(screen.getByText('6.9.1')).toBeTruthy();
    },
  );
});
