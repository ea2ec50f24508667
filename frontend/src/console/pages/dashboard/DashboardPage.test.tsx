import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import { AnswerError } from '../../../core/serviceErrors';
import { AuthContext } from '../../data/AuthProvider';
import { DashboardPage } from './DashboardPage';

const state = vi.hoisted(() => ({
  projects: [] as unknown[],
  loaded: true,
  runs: [] as unknown[],
  lastSync: undefined as number | undefined,
  listeners: [] as (() => void)[],
}));

vi.mock('../../data/useProjects', () => ({
  useProjects: () => ({ projects: state.projects, loaded: state.loaded }),
}));
vi.mock('../../data/cache', () => ({
  cachedRuns: () => Promise.resolve(state.runs),
  readRunsLastSync: () => Promise.resolve(state.lastSync),
  readRunsSyncedAt: () => Promise.resolve(state.lastSync),
  onRunsChanged: (listener: () => void) => {
    state.listeners.push(listener);
    return () => state.listeners.splice(state.listeners.indexOf(listener), 1);
  },
}));

const account = 'acct-1';
const day = 24 * 3600 * 1000;
const now = Date.parse('2026-06-10T12:00:00Z');
const harbour = new ProjectRecord({
  ...wireProject('p1', 'FIRE 1', 'Harbour fire'),
  soft_limit: 1000,
  spend: ['Gbp', 1200],
});
const plain = new ProjectRecord({ ...wireProject('p2', '20', null), spend: null });

function runOf(id: string, chid: string, extra: Record<string, unknown> = {}) {
  return new RunRecord(
    wireRun(account, id, now - day, {
      sim_id: { account_id: account, chid },
      project_number: 'FIRE 1',
      ...extra,
    }),
  );
}

const closedAgo = (ms: number) => ({
  close_time: new Date(now - ms).toISOString(),
  stored: { present: true },
});

function fakeApi() {
  return {
    billingRate: vi.fn(() => Promise.resolve<unknown>({ instant: { per_hour: ['Gbp', 1840] } })),
    outstandingTotal: vi.fn(() => Promise.resolve({ currency: 'GBP', total: 63050 })),
  };
}

let api: ReturnType<typeof fakeApi>;

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function show() {
  return render(
    <AuthContext.Provider
      value={{
        user: { id: 'u', org: { account_id: account } },
        setAuth: () => {},
        api: api as unknown as ApiClient,
        logout: async () => {},
      }}
    >
      <MemoryRouter initialEntries={['/dashboard']}>
        <Routes>
          <Route path="/dashboard" element={<DashboardPage />} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

const figure = (label: string) =>
  document.querySelector(`[data-figure="${label}"]`)?.textContent?.replace(/\u00a0/g, ' ');
const where = () => screen.getByTestId('where').textContent;
const panel = (title: string) => screen.getByRole('heading', { name: title }).closest('section')!;

function changeRuns(runs: RunRecord[]) {
  state.runs = runs;
  act(() => state.listeners.forEach((listener) => listener()));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(now);
  api = fakeApi();
  state.projects = [harbour, plain];
  state.loaded = true;
  state.runs = [];
  state.lastSync = 1;
  state.listeners = [];
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('DashboardPage', () => {
  it('shows the figures and the three panels from the runs, projects and billing', async () => {
    state.runs = [
      runOf('r1', 'zeta', {
        running: {
          present: true,
          sim: { start_time: 0, last_time: 25, end_time: 100 },
          wall: { start_time: '2026-06-10T10:00:00Z', last_time: '2026-06-10T11:00:00Z' },
        },
      }),
      // still queued: it holds no machine yet
      runOf('r2', 'alpha', {
        project_number: '999',
        run_params: { instance_type: 'Cores16', core_count: 16, mem_gb: 64 },
      }),
      runOf('r3', 'done', closedAgo(2 * day)),
      runOf('r4', 'old', closedAgo(8 * day)),
      // failed or killed a day ago: closed, no results stored
      runOf('r7', 'noresults', { ...closedAgo(day), stored: { present: false } }),
    ];
    show();
    await waitFor(() => expect(figure('Cores in use')).toBe('8'));
    expect(figure('Memory in use')).toBe('32 GiB');
    await waitFor(() => expect(figure('Company spend rate')).toBe('GBP 18.40/hr'));
    expect(figure('Outstanding billing')).toBe('GBP 630.50');
    expect(api.billingRate).toHaveBeenCalledTimes(1);
    expect(api.outstandingTotal).toHaveBeenCalledTimes(1);

    const running = panel('Running now');
    const rows = within(running).getAllByText(/^(alpha|zeta)$/);
    expect(rows.map((row) => row.textContent)).toEqual(['alpha', 'zeta']);
    expect(running.querySelector('[data-run="r1"]')?.textContent).toContain('25%');
    expect(running.querySelector('[data-run="r1"]')?.textContent).toContain(
      'Harbour fire (FIRE 1)',
    );
    // a live run without a running copy is listed too, under the badge of what it is
    expect(running.querySelector('[data-run="r1"]')?.textContent).toMatch(/%Running$/);
    expect(running.querySelector('[data-run="r2"]')?.textContent).toMatch(/999—Queued$/);

    const completed = panel('Recently completed');
    expect(within(completed).getByText('done')).toBeTruthy();
    expect(within(completed).queryByText('old')).toBeNull();
    expect(within(completed).queryByText('noresults')).toBeNull();
    // the count beside the title
    expect(completed.querySelector('h2')?.nextElementSibling?.textContent).toBe('1');

    const budgets = panel('Budgets');
    expect(within(budgets).getByText('1 near or over')).toBeTruthy();
    expect(budgets.textContent?.replace(/\u00a0/g, ' ')).toContain('GBP 12.00 of GBP 10.00');
    expect(within(budgets).getByText('120%, over')).toBeTruthy();
    expect(within(budgets).getByTestId('budget-bar').style.width).toBe('100%');
  });

  it('opens a run of a loaded project and leaves one of an unknown project alone', async () => {
    state.runs = [runOf('r1', 'known'), runOf('r2', 'stray', { project_number: '999' })];
    show();
    fireEvent.click(await screen.findByText('stray'));
    expect(where()).toBe('/dashboard');
    fireEvent.click(screen.getByText('known'));
    expect(where()).toBe('/workspace/p1/r1');
  });

  it('opens a project from its budget row', async () => {
    show();
    fireEvent.click(await screen.findByText('120%, over'));
    expect(where()).toBe('/projects/p1');
  });

  it('shows a dash for a failed rate and total, and for a rate without an hourly part', async () => {
    api.billingRate.mockRejectedValue(new Error('down'));
    api.outstandingTotal.mockRejectedValue(new Error('down'));
    show();
    await waitFor(() => expect(figure('Company spend rate')).toBe('—'));
    await waitFor(() => expect(figure('Outstanding billing')).toBe('—'));
    cleanup();
    api.billingRate.mockResolvedValue({ instant: {}, per_core_hour: ['Gbp', 46] });
    show();
    await waitFor(() => expect(figure('Company spend rate')).toBe('—'));
  });

  it.each([
    [
      'cannot be reached: the figures last read',
      new TypeError('Load failed'),
      ['GBP 18.40/hr', 'GBP 630.50'],
    ],
    ['refuses: a dash', new AnswerError(403, 'Forbidden'), ['—', '—']],
  ])('opened again while the service %s', async (_, failure, shown) => {
    show();
    await waitFor(() => expect(figure('Outstanding billing')).toBe('GBP 630.50'));
    expect(figure('Company spend rate')).toBe('GBP 18.40/hr');
    cleanup();
    api.billingRate.mockRejectedValue(failure);
    api.outstandingTotal.mockRejectedValue(failure);
    show();
    await waitFor(() => expect(api.outstandingTotal).toHaveBeenCalledTimes(2));
    await waitFor(() =>
      expect([figure('Company spend rate'), figure('Outstanding billing')]).toEqual(shown),
    );
  });

  it('rounds the memory in use as the other figures are', async () => {
    const small = { instance_type: 'Cores1', core_count: 1, mem_gb: 0.6 };
    state.runs = ['r1', 'r2', 'r3'].map((id) =>
      runOf(id, id, { run_params: small, running: { present: true } }),
    );
    show();
    await waitFor(() => expect(figure('Cores in use')).toBe('3'));
    expect(figure('Memory in use')).toBe('1.8 GiB');
  });

  it('keeps loading on a never-synced empty cache until the runs change', async () => {
    state.lastSync = undefined;
    api.billingRate.mockReturnValue(new Promise(() => {}));
    api.outstandingTotal.mockReturnValue(new Promise(() => {}));
    show();
    await act(() => Promise.resolve());
    expect(screen.getAllByText('Loading…')).toHaveLength(2);
    expect(screen.getAllByRole('status', { name: 'Loading' }).length).toBe(6);

    changeRuns([]);
    expect(await screen.findByText('No simulations running.')).toBeTruthy();
    expect(screen.getByText('Nothing completed in the last 7 days.')).toBeTruthy();
    expect(figure('Cores in use')).toBe('0');
    expect(figure('Memory in use')).toBe('0 GiB');
  });

  it('takes an empty cache that was synced before at once', async () => {
    show();
    expect(await screen.findByText('No simulations running.')).toBeTruthy();
  });

  it('lists a run that completes while the page is open, against the opening time', async () => {
    show();
    await screen.findByText('Nothing completed in the last 7 days.');
    vi.setSystemTime(now + 30 * day);
    changeRuns([
      runOf('r5', 'fresh', closedAgo(6 * day)),
      runOf('r6', 'stale', closedAgo(8 * day)),
    ]);
    const completed = panel('Recently completed');
    expect(await within(completed).findByText('fresh')).toBeTruthy();
    expect(within(completed).queryByText('stale')).toBeNull();
  });

  it('says when no project has a budget, only once the projects are loaded', async () => {
    state.projects = [plain];
    state.loaded = false;
    show();
    await screen.findByText('No simulations running.');
    expect(screen.queryByText(/No projects have a budget/)).toBeNull();
    cleanup();
    state.loaded = true;
    show();
    expect(
      await screen.findByText("No projects have a budget. Set one on a project's page."),
    ).toBeTruthy();
  });

  it('opens the new simulation form from the header', async () => {
    show();
    fireEvent.click(screen.getByRole('button', { name: 'New simulation' }));
    expect(where()).toBe('/simulations/new');
  });
});
