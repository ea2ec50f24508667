import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import { signedIn } from '../../../../tests/support/signedIn';
import { AuthContext } from '../../data/AuthProvider';
import { ProjectDetailPage } from './ProjectDetailPage';

const state = vi.hoisted(() => ({
  projects: [] as unknown[],
  loaded: true,
  runs: [] as unknown[],
  syncProjects: vi.fn(() => Promise.resolve()),
  syncRunsInBackground: vi.fn(),
}));

vi.mock('../../data/useProjects', () => ({
  useProjects: () => ({ projects: state.projects, loaded: state.loaded }),
}));
vi.mock('../../data/useCachedRuns', () => ({
  useCachedRuns: () => ({ runs: state.runs, lastSync: 1, loaded: true }),
}));
vi.mock('../../data/projectSync', () => ({ syncProjects: state.syncProjects }));
vi.mock('../../data/runSync', () => ({ syncRunsInBackground: state.syncRunsInBackground }));

const account = 'acct-1';
const fire = new ProjectRecord({
  ...wireProject('p1', 'FIRE 1', 'Harbour fire'),
  soft_limit: 250000,
});
const smoke = new ProjectRecord(wireProject('p2', '20', null));
const atrium = new ProjectRecord(wireProject('p3', '3', 'Atrium'));

function runOf(id: string, chid: string, extra: Record<string, unknown> = {}) {
  return new RunRecord(
    wireRun(account, id, Date.parse('2026-05-01T00:00:00Z'), {
      sim_id: { account_id: account, chid },
      project_number: 'FIRE 1',
      close_time: '2026-05-01T00:00:00Z',
      stored: { present: true },
      ...extra,
    }),
  );
}

function fakeApi() {
  return {
    setProjectTitle: vi.fn(() => Promise.resolve({})),
    setProjectProjectBudget: vi.fn(() => Promise.resolve({})),
    deleteProject: vi.fn(() => Promise.resolve({})),
    request: vi.fn(() => Promise.resolve(new Response('{}', { status: 200 }))),
  };
}

let api: ReturnType<typeof fakeApi>;

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function show(id = 'p1') {
  render(
    <AuthContext.Provider value={signedIn(api, account)}>
      <MemoryRouter initialEntries={[`/projects/${id}`]}>
        <Routes>
          <Route path="/projects/:name" element={<ProjectDetailPage />} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

const where = () => screen.getByTestId('where').textContent;
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

beforeEach(() => {
  api = fakeApi();
  state.projects = [fire, smoke, atrium];
  state.loaded = true;
  state.runs = [];
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  state.syncProjects.mockClear();
  state.syncRunsInBackground.mockClear();
});

describe('ProjectDetailPage', () => {
  it('says loading before the projects are loaded and "Project not found" after', () => {
    state.loaded = false;
    show('nope');
    expect(screen.getByText('Loading project…')).toBeTruthy();
    cleanup();
    state.loaded = true;
    show('nope');
    expect(screen.getByText('Project not found')).toBeTruthy();
    click(/Back to projects/);
    expect(where()).toBe('/projects');
  });

  it('saves the trimmed title and waits for the project sync; a failure says so', async () => {
    show();
    click('Edit title');
    fireEvent.change(screen.getByLabelText('Project title'), { target: { value: '  Quay  ' } });
    fireEvent.keyDown(screen.getByLabelText('Project title'), { key: 'Enter' });
    await waitFor(() => expect(screen.queryByLabelText('Project title')).toBeNull());
    expect(api.setProjectTitle).toHaveBeenCalledWith('FIRE 1', 'Quay');
    expect(state.syncProjects).toHaveBeenCalledTimes(1);

    api.setProjectTitle.mockRejectedValueOnce(new Error('400'));
    click('Edit title');
    click('Save');
    expect(await screen.findByText('Failed to save title')).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith('Failed to update project title', expect.any(Error));
    expect(screen.getByLabelText('Project title')).toBeTruthy();
  });

  it('a project without a title offers "+ Add title"', () => {
    show('p2');
    expect(screen.getByRole('button', { name: '+ Add title' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Edit title' })).toBeNull();
  });

  it('saves a budget in cents, a soft limit above the hard one included', async () => {
    show();
    click('Edit');
    fireEvent.change(screen.getByLabelText('Soft Limit'), { target: { value: '900' } });
    fireEvent.change(screen.getByLabelText('Hard Limit'), { target: { value: '800.555' } });
    click('Save');
    await waitFor(() => expect(screen.queryByLabelText('Soft Limit')).toBeNull());
    expect(api.setProjectProjectBudget).toHaveBeenCalledWith('FIRE 1', {
      softLimit: 90000,
      hardLimit: 80056,
    });
    expect(state.syncProjects).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['abc', '', 'Enter a valid number, or leave a field blank.', false],
    ['', '12x', 'Enter a valid number, or leave a field blank.', false],
    ['-5', '', 'A limit cannot be below zero.', false],
    ['', '-0.01', 'A limit cannot be below zero.', false],
    ['5', '', 'Failed to save budget: 500: Internal Server Error', true],
  ])('budget %j / %j shows %j', async (soft, hard, text, sent) => {
    api.setProjectProjectBudget.mockRejectedValue(new Error('500: Internal Server Error'));
    show();
    click('Edit');
    fireEvent.change(screen.getByLabelText('Soft Limit'), { target: { value: soft } });
    fireEvent.change(screen.getByLabelText('Hard Limit'), { target: { value: hard } });
    click('Save');
    expect(await screen.findByText(text)).toBeTruthy();
    expect(api.setProjectProjectBudget).toHaveBeenCalledTimes(sent ? 1 : 0);
    expect(screen.getByLabelText('Soft Limit')).toBeTruthy();
    // Cancel takes the message away with the fields
    click('Cancel');
    expect(screen.queryByText(text)).toBeNull();
  });

  it('removes the budget with two nulls; a failure says so', async () => {
    show();
    click('Remove budget');
    await waitFor(() => expect(state.syncProjects).toHaveBeenCalledTimes(1));
    expect(api.setProjectProjectBudget).toHaveBeenCalledWith('FIRE 1', {
      softLimit: null,
      hardLimit: null,
    });
    api.setProjectProjectBudget.mockRejectedValueOnce(new Error('500'));
    click('Remove budget');
    expect(await screen.findByText('Failed to remove budget')).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith(
      'Failed to remove project budget',
      expect.any(Error),
    );
  });

  it('shows the spend against the soft limit as a bar', () => {
    state.projects = [
      new ProjectRecord({ ...wireProject('p1', 'FIRE 1', 'x'), spend: ['Gbp', 200000] }),
    ];
    show();
    // 2,000.00 of a 2,500.00 soft limit
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('80');
    expect(screen.getByText('80% of soft limit')).toBeTruthy();
  });

  it('deletes a project without runs, then goes to the list', async () => {
    show();
    click('Delete project');
    expect(screen.getByRole('alertdialog', { name: 'Delete project?' })).toBeTruthy();
    click('Delete');
    await waitFor(() => expect(where()).toBe('/projects'));
    expect(api.deleteProject).toHaveBeenCalledWith('FIRE 1');
    expect(state.syncProjects).toHaveBeenCalledTimes(1);
  });

  it('a refused delete closes the dialog, says so and stays', async () => {
    api.deleteProject.mockRejectedValueOnce(new Error('409: Project in use'));
    show();
    click('Delete project');
    click('Delete');
    expect(await screen.findByText('Failed to delete project')).toBeTruthy();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(where()).toBe('/projects/p1');
    expect(state.syncProjects).not.toHaveBeenCalled();
  });

  it('offers no delete while a cached run belongs to the project', () => {
    state.runs = [runOf('r1', 'a', { close_time: null })];
    show();
    expect(screen.queryByRole('button', { name: 'Delete project' })).toBeNull();
  });

  it('merges into the chosen project with the merge request, then opens it', async () => {
    show();
    click('Merge into…');
    const merge = screen.getByRole('button', { name: 'Merge' }) as HTMLButtonElement;
    expect(merge.disabled).toBe(true);
    const picker = screen.getByRole('combobox');
    expect(document.activeElement).toBe(picker);
    fireEvent.focus(picker);
    // the other projects by number in numeric order
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Atrium (3)', '20']);
    fireEvent.click(screen.getByRole('option', { name: '20' }));
    expect(merge.disabled).toBe(false);
    click('Merge');
    await waitFor(() => expect(where()).toBe('/projects/p2'));
    expect(api.request).toHaveBeenCalledWith(`/orgs/${account}/projects/FIRE%201/merge`, {
      method: 'POST',
      body: '20',
    });
    expect(state.syncRunsInBackground).toHaveBeenCalledTimes(1);
    expect(state.syncProjects).toHaveBeenCalledTimes(1);
  });

  it('a refused merge keeps the dialog open with its error and changes nothing', async () => {
    api.request.mockResolvedValueOnce(new Response('"no"', { status: 409 }));
    show();
    click('Merge into…');
    fireEvent.focus(screen.getByRole('combobox'));
    fireEvent.click(screen.getByRole('option', { name: 'Atrium (3)' }));
    click('Merge');
    expect(await screen.findByText('Failed to merge project')).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith(
      'Failed to merge project',
      new Error('merge failed: 409'),
    );
    expect(screen.getByRole('alertdialog', { name: 'Merge project' })).toBeTruthy();
    expect(where()).toBe('/projects/p1');
    expect(state.syncProjects).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('confirm-dialog-backdrop'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('offers no merge when the account has no other project', () => {
    state.projects = [fire];
    show();
    expect(screen.queryByRole('button', { name: 'Merge into…' })).toBeNull();
  });

  it('lists completed runs by CHID in numeric order, deprecated ones on demand', () => {
    state.runs = [
      runOf('r1', 'run10'),
      runOf('r2', 'run2'),
      runOf('r3', 'run1', {
        deprecated: '2026-05-02T00:00:00Z',
        run_params: { instance_type: 'Cores8', core_count: 8, fds_version: '6.7.9' },
      }),
      runOf('r4', 'live', { close_time: null }),
      runOf('r5', 'elsewhere', { project_number: '20' }),
    ];
    show();
    // The versions are those of the runs listed.
    expect(screen.getByText(/Created .*, using FDS 6\.9\.1$/)).toBeTruthy();
    const chids = () =>
      screen
        .getAllByRole('link')
        .filter((l) => l.getAttribute('href')?.startsWith('/workspace/p1/'))
        .map((l) => l.textContent);
    expect(chids()).toEqual(['run2' + '6.9.1May 2026', 'run10' + '6.9.1May 2026']);
    act(() => fireEvent.click(screen.getByLabelText('Show deprecated (1)')));
    expect(chids()).toEqual([
      'run1DEPRECATED6.7.9May 2026',
      'run26.9.1May 2026',
      'run106.9.1May 2026',
    ]);
    expect(
      screen.getByText(
        /Created .*, using FDS 6\.9\.1, 6\.7\.9$|Created .*, using FDS 6\.7\.9, 6\.9\.1$/,
      ),
    ).toBeTruthy();
  });
});
