import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import { NewDistributionPage } from './NewDistributionPage';
import { renderPage, where } from './pageHarness';

const state = vi.hoisted(() => ({ runs: [] as unknown[], projects: [] as unknown[] }));

vi.mock('../../data/useProjects', () => ({
  useProjects: () => ({ projects: state.projects, loaded: true }),
}));
vi.mock('../../data/useCachedRuns', () => ({
  useCachedRuns: () => ({ runs: state.runs, lastSync: 1, loaded: true }),
}));

const base = Date.parse('2026-06-01T00:00:00Z');

function run(id: string, chid: string, extra: Record<string, unknown> = {}) {
  return new RunRecord(
    wireRun('acct', id, base, {
      sim_id: { account_id: 'acct', chid },
      close_time: new Date(base + Number(id.replace(/\D/g, '') || 0) * 60000).toISOString(),
      stored: { present: true },
      project_number: '10042',
      ...extra,
    }),
  );
}

const harbour = new ProjectRecord(wireProject('p1', '10042', 'Harbour fire'));

let request: ReturnType<typeof vi.fn>;

function show(path = '/distributions/new') {
  renderPage('/distributions/new', <NewDistributionPage />, { request }, ['/distributions', path]);
}

const createButton = () =>
  screen.getByRole('button', { name: /Create distribution|Creating…/ }) as HTMLButtonElement;
const nameField = () => screen.getByPlaceholderText('e.g. Mt Lofty Autumn Package');
const search = (text: string) =>
  fireEvent.change(screen.getByRole('searchbox', { name: 'Search simulations' }), {
    target: { value: text },
  });
const sentBody = () => JSON.parse(request.mock.calls[0][1].body as string) as unknown;

beforeEach(() => {
  request = vi.fn(() => Promise.resolve(new Response('{"data":{}}', { status: 201 })));
  state.projects = [harbour];
  state.runs = [
    run('r1', 'hall'),
    run('r2', 'hall'),
    run('r3', 'tunnel', { project_number: '777' }),
    run('r4', 'atrium', { deprecated: '2026-06-02T00:00:00Z' }),
    run('r5', 'open_one', { close_time: null }),
  ];
});

afterEach(cleanup);

describe('NewDistributionPage', () => {
  it('focuses the name and creates only with a name and a selection', () => {
    show();
    expect(document.activeElement).toBe(nameField());
    expect(createButton().disabled).toBe(true);
    fireEvent.change(nameField(), { target: { value: '   ' } });
    search('hall');
    fireEvent.click(screen.getByRole('checkbox'));
    expect(createButton().disabled).toBe(true);
    fireEvent.change(nameField(), { target: { value: 'Set' } });
    expect(createButton().disabled).toBe(false);
  });

  it('posts the trimmed name, the project number and each CHID once, then lists', async () => {
    show('/distributions/new?runs=r1,r2,r3');
    expect(screen.getByText('3 selected')).toBeTruthy();
    fireEvent.change(nameField(), { target: { value: '  Autumn  ' } });
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'p1' } });
    await act(async () => fireEvent.click(createButton()));
    expect(request).toHaveBeenCalledTimes(1);
    expect(request.mock.calls[0][0]).toBe('/orgs/acct/distributions');
    expect(request.mock.calls[0][1].method).toBe('POST');
    expect(sentBody()).toEqual({ name: 'Autumn', project: '10042', chids: ['tunnel', 'hall'] });
    expect(where()).toBe('/distributions');
  });

  it('leaves the project out when none is chosen', async () => {
    show('/distributions/new?runs=r3');
    fireEvent.change(nameField(), { target: { value: 'Set' } });
    await act(async () => fireEvent.click(createButton()));
    expect(sentBody()).toEqual({ name: 'Set', chids: ['tunnel'] });
  });

  it('reports selected ids that are no candidates and sends nothing', async () => {
    show('/distributions/new?runs=a,,b');
    expect(screen.getByText('2 selected')).toBeTruthy();
    expect(screen.getByText('No runs selected yet.')).toBeTruthy();
    fireEvent.change(nameField(), { target: { value: 'Set' } });
    await act(async () => fireEvent.click(createButton()));
    expect(screen.getByRole('alert').textContent).toBe(
      'None of the selected simulations have completed runs.',
    );
    expect(request).not.toHaveBeenCalled();
  });

  it.each([
    [
      'the service title',
      () => new Response('{"errors":[{"title":"No completed run"}]}', { status: 400 }),
      'No completed run',
    ],
    [
      'the status',
      () => new Response('oops', { status: 500 }),
      "Couldn't create the distribution (500).",
    ],
  ])('shows %s on failure and keeps the form', async (_, answer, text) => {
    request.mockImplementation(() => Promise.resolve(answer()));
    show('/distributions/new?runs=r1');
    fireEvent.change(nameField(), { target: { value: 'Set' } });
    await act(async () => fireEvent.click(createButton()));
    expect(screen.getByRole('alert').textContent).toBe(text);
    expect(where()).toBe('/distributions/new');
    expect((nameField() as HTMLInputElement).value).toBe('Set');
    expect(createButton().disabled).toBe(false);
  });

  it('says Creating… while the request is out', async () => {
    let answer = (_: Response) => {};
    request.mockImplementation(() => new Promise<Response>((done) => (answer = done)));
    show('/distributions/new?runs=r1');
    fireEvent.change(nameField(), { target: { value: 'Set' } });
    await act(async () => fireEvent.click(createButton()));
    expect(createButton().textContent).toBe('Creating…');
    expect(createButton().disabled).toBe(true);
    await act(async () => answer(new Response('{}', { status: 201 })));
    expect(where()).toBe('/distributions');
  });

  it('goes back one page on Cancel', () => {
    show();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(where()).toBe('/distributions');
  });
});

describe('RunPicker on the page', () => {
  it('searches one run per CHID among completed, live-free, undeprecated runs', () => {
    show();
    expect(screen.getByText('Type to search 2 simulations.')).toBeTruthy();
    search('a');
    expect(screen.getAllByRole('checkbox')).toHaveLength(1);
    search('  Harbour ');
    expect(screen.getByRole('checkbox').closest('label')?.textContent).toContain(
      'hallHarbour fire (10042)Jun 2026',
    );
    search('atrium');
    expect(screen.getByText('No simulations match “atrium”.')).toBeTruthy();
    search('open');
    expect(screen.getByText('No simulations match “open”.')).toBeTruthy();
  });

  it('ticks into and removes from the selection', () => {
    show();
    search('tunnel');
    fireEvent.click(screen.getByRole('checkbox'));
    expect(screen.getByText('Selected (1)')).toBeTruthy();
    expect(screen.getByText('1 selected')).toBeTruthy();
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Remove tunnel' }));
    expect(screen.getByText('Selected (0)')).toBeTruthy();
    expect(screen.queryByText(/ selected$/)).toBeNull();
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(false);
  });

  it('lists 50 of 120 matches and says so', () => {
    state.runs = Array.from({ length: 120 }, (_, i) => run(`r${i}`, `case_${i}`));
    show();
    search('case');
    expect(screen.getAllByRole('checkbox')).toHaveLength(50);
    expect(
      screen.getByText('Showing 50 of 120 matches. Refine the search to see more.'),
    ).toBeTruthy();
    const rows = screen.getAllByRole('checkbox').map((box) => within(box.closest('label')!));
    expect(rows[0].getByText('case_119')).toBeTruthy();
  });
});
