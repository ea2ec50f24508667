import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord, type RunEntryWire } from '../../../core/runRecord';
import { processError } from '../../../core/serviceErrors';
import { readWorkspaceDetails } from './workspaceDetails';
import { WorkspaceEditor } from './WorkspaceEditor';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const details = readWorkspaceDetails({
  id: 'w1',
  name: 'Reviews',
  project_numbers: ['10'],
  included_chids: ['alone'],
  excluded_chids: ['left_out'],
  simulations: [
    { chid: 'alone', project_number: '12' },
    { chid: 'whole', project_number: '10' },
  ],
});

const runs = ['alone', 'left_out', 'whole', 'stranger'].map(
  (chid) =>
    new RunRecord({
      run_id: `r-${chid}`,
      sim_id: { account_id: 'a', chid },
      open_time: '2026-01-01T00:00:00Z',
      project_number: chid === 'alone' ? '12' : '10',
      version: 1,
      manual_upload: false,
      running: { present: false },
      stored: { present: false },
    } as RunEntryWire),
);

const projects = [new ProjectRecord({ id: 'p10', number: '10', title: 'Atrium' })];

async function refused(): Promise<Error> {
  return processError(
    new Response(
      JSON.stringify({
        errors: [{ status: '400', code: 'Other', title: 'Bad', detail: 'Name taken.' }],
      }),
      { status: 400 },
    ),
  );
}

function renderEditor(api: Record<string, unknown>) {
  const onDeleted = vi.fn();
  render(
    <WorkspaceEditor
      api={api as unknown as ApiClient}
      details={details}
      projects={projects}
      runs={runs}
      onClose={() => {}}
      onDeleted={onDeleted}
    />,
  );
  return { onDeleted };
}

describe('WorkspaceEditor', () => {
  it('renames only to a new name that is not blank, and shows a refusal with the service’s text', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const error = await refused();
    const renameWorkspace = vi.fn(() => Promise.reject(error));
    renderEditor({ renameWorkspace });
    const rename = screen.getByRole('button', { name: 'Rename' });
    const field = screen.getByLabelText('Name');
    for (const text of ['Reviews', '   ', ' Reviews ']) {
      fireEvent.change(field, { target: { value: text } });
      expect(rename).toHaveProperty('disabled', true);
    }
    fireEvent.change(field, { target: { value: '  Audits ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Failed to rename the workspace: Name taken.',
    );
    expect(renameWorkspace).toHaveBeenCalledWith('w1', 'Audits');
    expect(console.error).toHaveBeenCalledWith('Failed to rename the workspace', error);
  });

  it.each([
    ['whole', 'Exclude', 'exclude'],
    ['alone', 'Remove', undefined],
    ['left_out', 'Undo exclude', undefined],
  ])('%s offers %s, which sends %s', async (chid, label, body) => {
    const setWorkspaceSimulation = vi.fn(() => Promise.resolve({}));
    renderEditor({ setWorkspaceSimulation });
    if (chid === 'left_out')
      fireEvent.change(screen.getByLabelText('Search simulations'), { target: { value: 'left' } });
    const row = document.querySelector(`[data-chid="${chid}"]`) as HTMLElement;
    fireEvent.click(row.querySelector('button') as HTMLElement);
    expect(row.querySelector('button')?.textContent).toBe(label);
    await waitFor(() => expect(setWorkspaceSimulation).toHaveBeenCalledWith('w1', chid, body));
  });

  it('includes a simulation found by search and says how many match', () => {
    renderEditor({});
    fireEvent.change(screen.getByLabelText('Search simulations'), { target: { value: 'nothing' } });
    expect(screen.getByText('No simulations match “nothing”.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Search simulations'), { target: { value: 'strang' } });
    const row = document.querySelector('[data-chid="stranger"]') as HTMLElement;
    expect(row.textContent).toContain('Not in this workspace (Atrium (10))');
    expect(row.querySelector('button')?.textContent).toBe('Include');
  });

  it('deletes only after the second question and then reports it', async () => {
    const deleteWorkspace = vi.fn(() => Promise.resolve({}));
    const { onDeleted } = renderEditor({ deleteWorkspace });
    fireEvent.click(screen.getByRole('button', { name: 'Delete workspace' }));
    expect(deleteWorkspace).not.toHaveBeenCalled();
    expect(
      screen.getByText("Delete this workspace? Its simulations aren't affected."),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(onDeleted).toHaveBeenCalledOnce());
    expect(deleteWorkspace).toHaveBeenCalledWith('w1');
  });

  it('disables every control, "Done" too, while an action runs', async () => {
    let answer: (value: unknown) => void = () => {};
    const setWorkspaceSimulation = vi.fn(() => new Promise((resolve) => (answer = resolve)));
    renderEditor({ setWorkspaceSimulation });
    const row = document.querySelector('[data-chid="whole"]') as HTMLElement;
    fireEvent.click(row.querySelector('button') as HTMLElement);
    const enabled = () =>
      [...screen.getByRole('dialog').querySelectorAll('button, input')].filter(
        (control) => !(control as HTMLButtonElement).disabled,
      );
    expect(enabled()).toEqual([]);
    answer({});
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Done' })).toHaveProperty('disabled', false),
    );
  });
});
