import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import { signedIn } from '../../../../tests/support/signedIn';
import { AuthContext } from '../../data/AuthProvider';
import { ProjectsPage } from './ProjectsPage';

const state = vi.hoisted(() => ({
  projects: [] as unknown[],
  loaded: true,
  runs: [] as unknown[],
  runsLoaded: true,
}));

vi.mock('../../data/useProjects', () => ({
  useProjects: () => ({ projects: state.projects, loaded: state.loaded }),
}));
vi.mock('../../data/useCachedRuns', () => ({
  useCachedRuns: () => ({ runs: state.runs, lastSync: 1, loaded: state.runsLoaded }),
}));

const mib = 1024 * 1024;
const quay = new ProjectRecord({
  ...wireProject('p1', '10042', 'Quay'),
  spend: ['Gbp', 123456],
  storage: { standard: 3 * mib, archived: 512 },
});
const bare = new ProjectRecord({ ...wireProject('p2', 'B-7', null), spend: null, storage: null });

function run(id: string, chid: string, extra: Record<string, unknown> = {}) {
  return new RunRecord(
    wireRun('a', id, Date.parse('2026-05-01T00:00:00Z'), {
      sim_id: { account_id: 'a', chid },
      ...extra,
    }),
  );
}

function show() {
  render(
    <AuthContext.Provider value={signedIn({})}>
      <MemoryRouter>
        <ProjectsPage />
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

// The texts of a project's row, cell by cell.
function cells(number: string): string[] {
  const row = document.querySelector(`[data-project="${number}"]`) as HTMLElement;
  return [...row.children].map((cell) => cell.textContent ?? '');
}

beforeEach(() => {
  localStorage.clear();
  state.projects = [quay, bare];
  state.loaded = true;
  state.runs = [];
  state.runsLoaded = true;
});

afterEach(cleanup);

describe('ProjectsPage', () => {
  it('shows each project’s counts, spend, storage and models, "—" where there are none', () => {
    const closed = { close_time: '2026-05-01T00:00:00Z' };
    state.runs = [
      run('r1', 'fire', closed),
      run('r2', 'fire', closed),
      run('r3', 'fire'),
      run('r4', 'smoke', { ...closed, deprecated: '2026-05-02T00:00:00Z' }),
    ];
    show();
    expect(cells('10042')).toEqual([
      'Quay10042',
      '1',
      '1',
      '2',
      'GBP\u00a01,234.56',
      '3.00 MiB standard512 B archived',
      '6.9.1',
    ]);
    expect(cells('B-7')).toEqual(['B-7', '—', '—', '0', '—', '—', '—']);
    expect(document.querySelector('[data-project="10042"]')?.getAttribute('href')).toBe(
      '/projects/p1',
    );
  });

  it('sorts by the stored choice, stores a new one, and falls back to storage', () => {
    localStorage.setItem('projects-sort', 'name');
    show();
    const group = screen.getByRole('group', { name: 'Sort projects by' });
    expect(within(group).getByRole('button', { name: 'Name' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    const order = () =>
      [...document.querySelectorAll('[data-project]')].map((r) => r.getAttribute('data-project'));
    expect(order()).toEqual(['B-7', '10042']);
    fireEvent.click(within(group).getByRole('button', { name: 'Spend' }));
    expect(order()).toEqual(['10042', 'B-7']);
    expect(localStorage.getItem('projects-sort')).toBe('spent');
    cleanup();
    localStorage.setItem('projects-sort', 'bogus');
    show();
    expect(
      screen.getByRole('button', { name: 'Standard storage' }).getAttribute('aria-pressed'),
    ).toBe('true');
  });

  it.each([
    [false, true, 'storage', 'Loading projects…'],
    [true, false, 'recent', 'Loading projects…'],
    [true, false, 'spent', undefined],
  ])('projects loaded %s, runs read %s, sort %s: %s', (loaded, runsLoaded, sort, text) => {
    state.loaded = loaded;
    state.runsLoaded = runsLoaded;
    localStorage.setItem('projects-sort', sort);
    show();
    expect(screen.queryByText('Loading projects…')?.textContent).toBe(text);
  });

  it('says when there are no projects, and when none match the search', () => {
    show();
    fireEvent.change(screen.getByPlaceholderText('Search projects…'), {
      target: { value: 'QUAY' },
    });
    expect(cells('10042')[0]).toBe('Quay10042');
    expect(document.querySelector('[data-project="B-7"]')).toBeNull();
    fireEvent.change(screen.getByPlaceholderText('Search projects…'), { target: { value: 'zzz' } });
    expect(screen.getByText('No projects match your search.')).toBeTruthy();
    cleanup();
    state.projects = [];
    show();
    expect(screen.getByText('No projects yet.')).toBeTruthy();
  });
});
