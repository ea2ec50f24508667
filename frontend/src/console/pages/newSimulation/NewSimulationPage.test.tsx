import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MeshAnalysis } from '../../../analyser';
import { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { wireProject } from '../../../../tests/support/fakeRunService';
import { signedIn } from '../../../../tests/support/signedIn';
import { AuthContext } from '../../data/AuthProvider';
import { NewSimulationPage } from './NewSimulationPage';

const mocks = vi.hoisted(() => ({
  analyseInputFile: vi.fn(),
  projects: [] as unknown[],
  loaded: true,
  refreshRun: vi.fn(() => Promise.resolve({})),
  syncRunsInBackground: vi.fn(),
}));

vi.mock('../../../analyser', async (original) => ({
  ...(await original<typeof import('../../../analyser')>()),
  analyseInputFile: mocks.analyseInputFile,
}));
vi.mock('../../data/useProjects', () => ({
  useProjects: () => ({ projects: mocks.projects, loaded: mocks.loaded }),
}));
vi.mock('../../data/refreshRun', () => ({ refreshRun: mocks.refreshRun }));
vi.mock('../../data/runSync', () => ({ syncRunsInBackground: mocks.syncRunsInBackground }));

const quay = new ProjectRecord(wireProject('p1', '10042', 'Quay'));
const atrium = new ProjectRecord(wireProject('p2', '20', 'Atrium'));

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

// Two meshes; the allocations for 1 and 2 processes.
const twoMeshes: MeshAnalysis = {
  meshCells: [8000, 6000],
  daemonMeshes: 2,
  allocations: [
    { processes: [{ total: 14000, meshes: [8000, 6000] }], meshProcess: [0, 0] },
    {
      processes: [
        { total: 8000, meshes: [8000] },
        { total: 6000, meshes: [6000] },
      ],
      meshProcess: [0, 1],
    },
  ],
};

function input(chid: string, meshes = 2, name = `${chid}.fds`) {
  const lines = [`&HEAD CHID='${chid}' /`];
  for (let i = 0; i < meshes; i += 1) lines.push(`&MESH IJK=10,10,10, XB=0,1,0,1,0,1 /`);
  return new File([lines.join('\n')], name);
}

let api: {
  runs: ReturnType<typeof vi.fn>;
  newRun: ReturnType<typeof vi.fn>;
};

function listing(runs: { projectId: string | null }[]) {
  return Promise.resolve(
    (async function* () {
      yield* runs;
    })(),
  );
}

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function show(path = '/simulations/new', runs?: RunRecord[]) {
  const tree = (cached?: RunRecord[]) => (
    <AuthContext.Provider value={signedIn(api)}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path="/simulations/new" element={<NewSimulationPage runs={cached} />} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>
    </AuthContext.Provider>
  );
  const { rerender } = render(tree(runs));
  return (cached: RunRecord[]) => rerender(tree(cached));
}

const fileInput = () => screen.getByLabelText('FDS input file') as HTMLInputElement;
const cores = () => screen.getByRole('spinbutton') as HTMLInputElement;
const submitButton = () =>
  screen.getByRole('button', { name: /Submit simulation|Submitting…/ }) as HTMLButtonElement;

function pick(file: File) {
  fireEvent.change(fileInput(), { target: { files: [file] } });
}

beforeEach(() => {
  mocks.projects = [quay, atrium];
  mocks.loaded = true;
  mocks.analyseInputFile.mockReset();
  mocks.analyseInputFile.mockResolvedValue(twoMeshes);
  api = {
    runs: vi.fn(() => listing([])),
    newRun: vi.fn(() => Promise.resolve({ run_id: 'run-9' })),
  };
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  mocks.refreshRun.mockClear();
  mocks.syncRunsInBackground.mockClear();
});

describe('NewSimulationPage', () => {
  it('opens the submitted run only once the cached runs hold it', async () => {
    const cacheNow = show('/simulations/new?project=p2', []);
    pick(input('room_fire'));
    await waitFor(() => expect(cores().value).toBe('2'));
    await waitFor(() => expect(submitButton().disabled).toBe(false));
    fireEvent.click(submitButton());
    await waitFor(() => expect(mocks.refreshRun).toHaveBeenCalledWith(api, 'run-9'));
    expect(screen.getByTestId('where').textContent).toBe('/simulations/new?project=p2');
    cacheNow([{ runId: 'run-9' } as RunRecord]);
    await waitFor(() =>
      expect(screen.getByTestId('where').textContent).toBe('/workspace/p2/run-9'),
    );
  });

  it('reads the CHID, suggests the cores, draws the chart, submits and opens the run', async () => {
    show('/simulations/new?project=p2');
    pick(input('room_fire'));
    expect(await screen.findByDisplayValue('room_fire')).toBeTruthy();
    await waitFor(() => expect(cores().value).toBe('2'));
    expect(screen.getByTestId('cores-hint').textContent).toBe('8 GiB memory, 2 meshes');
    expect(screen.getByRole('img').getAttribute('aria-label')).toMatch(
      /^2 MPI processes, 88% balanced\./,
    );
    expect(api.runs).toHaveBeenCalledWith({ chid: 'room_fire', limit: 1 });
    // The project of the query is chosen.
    expect((screen.getByPlaceholderText('Search for a project…') as HTMLInputElement).value).toBe(
      'Atrium (20)',
    );
    await waitFor(() => expect(submitButton().disabled).toBe(false));
    fireEvent.click(submitButton());
    fireEvent.click(submitButton());
    await waitFor(() =>
      expect(screen.getByTestId('where').textContent).toBe('/workspace/p2/run-9'),
    );
    expect(api.newRun).toHaveBeenCalledTimes(1);
    expect(api.newRun).toHaveBeenCalledWith(
      { project: '20', chid: 'room_fire', fds_version: '6.10.1', instance_type: 2 },
      expect.any(File),
    );
    expect(mocks.refreshRun).toHaveBeenCalledWith(api, 'run-9');
    expect(mocks.syncRunsInBackground).toHaveBeenCalledTimes(1);
  });

  it('keeps edited cores and offers the suggestion back', async () => {
    show();
    fireEvent.change(cores(), { target: { value: '6' } });
    pick(input('room_fire'));
    await screen.findByRole('img');
    expect(cores().value).toBe('6');
    fireEvent.click(screen.getByRole('button', { name: 'Use 2 cores' }));
    expect(cores().value).toBe('2');
    expect(screen.queryByRole('button', { name: /^Use / })).toBeNull();
  });

  it.each([['0'], ['33'], ['2.5'], ['']])(
    'cores %j are invalid and block the submission',
    async (text) => {
      show('/simulations/new?project=p1');
      pick(input('room_fire'));
      await screen.findByRole('img');
      fireEvent.change(cores(), { target: { value: text } });
      expect(screen.getByTestId('cores-hint').textContent).toMatch(/^1 to 32 cores/);
      expect(cores().getAttribute('aria-invalid')).toBe('true');
      expect(submitButton().disabled).toBe(true);
    },
  );

  it.each([
    [12, '12'],
    [40, '32'],
  ])(
    'a failed analysis of %i mesh lines suggests %s cores and still submits',
    async (lines, count) => {
      mocks.analyseInputFile.mockRejectedValue(
        Object.assign(new Error('IJK has 2 values, not 3'), { line: 3 }),
      );
      show('/simulations/new?project=p1');
      pick(input('room_fire', lines));
      expect(
        await screen.findByText(
          "Couldn't work out how the meshes will be allocated: IJK has 2 values, not 3 (line 3)",
        ),
      ).toBeTruthy();
      expect(cores().value).toBe(count);
      expect(console.error).toHaveBeenCalledWith(
        "zarnex couldn't analyse the input file",
        expect.any(Error),
      );
      expect(screen.queryByRole('img')).toBeNull();
      await waitFor(() => expect(submitButton().disabled).toBe(false));
    },
  );

  it('an analysis without meshes draws nothing and suggests nothing', async () => {
    mocks.analyseInputFile.mockResolvedValue({ meshCells: [], daemonMeshes: 0, allocations: [] });
    show();
    pick(input('room_fire', 0));
    await waitFor(() =>
      expect(screen.queryByText('Working out how the meshes will be allocated…')).toBeNull(),
    );
    expect(cores().value).toBe('4');
    expect(screen.getByTestId('cores-hint').textContent).toBe('16 GiB memory');
    expect(screen.queryByRole('img')).toBeNull();
  });

  it.each([
    ['', 'The CHID could not be found in the file.'],
    [`&HEAD CHID='${'x'.repeat(41)}' /`, 'The CHID is longer than 40 characters.'],
  ])('an input %j says %j and cannot be submitted', async (text, error) => {
    show('/simulations/new?project=p1');
    pick(new File([text], 'bad.fds'));
    expect((await screen.findByRole('alert')).textContent).toBe(error);
    expect(api.runs).not.toHaveBeenCalled();
    expect(submitButton().disabled).toBe(true);
  });

  it('shows only the second file’s results when it is chosen during the first’s analysis', async () => {
    const first = deferred<MeshAnalysis>();
    mocks.analyseInputFile.mockReturnValueOnce(first.promise);
    show();
    pick(input('first_fire'));
    await screen.findByDisplayValue('first_fire');
    pick(input('second_fire'));
    expect(await screen.findByDisplayValue('second_fire')).toBeTruthy();
    await screen.findByRole('img');
    await act(async () => first.resolve({ ...twoMeshes, meshCells: [1, 2, 3] }));
    expect(screen.getByTestId('cores-hint').textContent).toBe('8 GiB memory, 2 meshes');
    expect(screen.getByText('second_fire.fds')).toBeTruthy();
  });

  it('a CHID with runs in a loaded project fixes the choice to it', async () => {
    api.runs.mockReturnValue(listing([{ projectId: 'p1' }]));
    show('/simulations/new?project=p2');
    pick(input('room_fire'));
    expect((await screen.findByTestId('existing-simulation')).textContent).toBe(
      'room_fire already exists, so this will re-run it. Its runs all belong to Quay (10042), so that project is already selected.',
    );
    const picker = screen.getByPlaceholderText('Search for a project…') as HTMLInputElement;
    expect(picker.value).toBe('Quay (10042)');
    expect(picker.disabled).toBe(true);
    expect(screen.queryByRole('button', { name: '+ New project' })).toBeNull();
    await waitFor(() => expect(submitButton().disabled).toBe(false));
    fireEvent.click(submitButton());
    await waitFor(() =>
      expect(screen.getByTestId('where').textContent).toBe('/workspace/p1/run-9'),
    );
    expect(api.newRun.mock.calls[0][0]).toMatchObject({ project: '10042' });
  });

  it.each([
    [true, " Its project couldn't be found."],
    [false, ' Loading its project…'],
  ])(
    'a CHID whose project is not among the projects (loaded: %s) cannot be submitted',
    async (loaded, text) => {
      mocks.loaded = loaded;
      api.runs.mockReturnValue(listing([{ projectId: 'gone' }]));
      show('/simulations/new?project=p2');
      pick(input('room_fire'));
      expect((await screen.findByTestId('existing-simulation')).textContent).toBe(
        `room_fire already exists, so this will re-run it.${text}`,
      );
      await screen.findByRole('img');
      expect(submitButton().disabled).toBe(true);
    },
  );

  it('a CHID whose runs have no project asks for one', async () => {
    api.runs.mockReturnValue(listing([{ projectId: null }]));
    show();
    pick(input('room_fire'));
    expect((await screen.findByTestId('existing-simulation')).textContent).toBe(
      "room_fire already exists, so this will re-run it. It isn't in a project yet, so choose one.",
    );
    await screen.findByRole('img');
    expect(submitButton().disabled).toBe(true);
    fireEvent.focus(screen.getByPlaceholderText('Search for a project…'));
    fireEvent.click(screen.getByRole('option', { name: 'Quay (10042)' }));
    expect(submitButton().disabled).toBe(false);
  });

  it('a failed existence check is logged and does not block the submission', async () => {
    api.runs.mockRejectedValue(new Error('500'));
    show('/simulations/new?project=p1');
    pick(input('room_fire'));
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith(
        'Failed to check for an existing simulation',
        expect.any(Error),
      ),
    );
    await waitFor(() => expect(submitButton().disabled).toBe(false));
  });

  it.each([
    [
      new Error('409', {
        cause: { errors: [{ code: 'Other', detail: 'room_fire is already running.' }] },
      }),
      'Failed to submit simulation: room_fire is already running.',
    ],
    [new Error(''), 'Failed to submit simulation. Please try again.'],
  ])('a refused submission says why and keeps the form', async (error, text) => {
    api.newRun.mockRejectedValue(error);
    show('/simulations/new?project=p1');
    pick(input('room_fire'));
    await waitFor(() => expect(submitButton().disabled).toBe(false));
    fireEvent.click(submitButton());
    expect(await screen.findByText(text)).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith('Failed to submit simulation', error);
    expect(screen.getByTestId('where').textContent).toBe('/simulations/new?project=p1');
    expect(screen.getByDisplayValue('room_fire')).toBeTruthy();
    expect(submitButton().disabled).toBe(false);
    expect(mocks.refreshRun).not.toHaveBeenCalled();
  });

  it('Remove clears the file and everything read from it', async () => {
    show();
    pick(input('room_fire'));
    await screen.findByRole('img');
    expect(screen.getByText('room_fire.fds')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(screen.queryByDisplayValue('room_fire')).toBeNull();
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByRole('button', { name: 'Choose file' })).toBeTruthy();
  });

  it('takes the first file dropped on the drop zone', async () => {
    show();
    const zone = screen.getByTestId('drop-zone');
    fireEvent.dragOver(zone, { dataTransfer: { files: [], types: ['Files'] } });
    expect(zone.textContent).toBe('Drop the file to use it');
    fireEvent.drop(zone, { dataTransfer: { files: [input('dropped'), input('other')] } });
    expect(await screen.findByDisplayValue('dropped')).toBeTruthy();
  });
});
