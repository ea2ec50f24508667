import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { signedIn } from '../../../../tests/support/signedIn';
import { AuthContext } from '../../data/AuthProvider';
import { NewProjectPage } from './NewProjectPage';

const syncProjects = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../data/projectSync', () => ({ syncProjects }));

let createProject: ReturnType<typeof vi.fn>;

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function show() {
  render(
    <AuthContext.Provider value={signedIn({ createProject })}>
      <MemoryRouter initialEntries={['/projects/new']}>
        <Routes>
          <Route path="/projects/new" element={<NewProjectPage />} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

function fill(name: string, number: string, soft = '', hard = '') {
  fireEvent.change(screen.getByPlaceholderText('e.g. Mt Lofty Bushfire Study'), {
    target: { value: name },
  });
  fireEvent.change(screen.getByPlaceholderText('e.g. 10042'), { target: { value: number } });
  const [softField, hardField] = screen.getAllByPlaceholderText('0.00');
  fireEvent.change(softField, { target: { value: soft } });
  fireEvent.change(hardField, { target: { value: hard } });
}

const createButton = () => screen.getByRole('button', { name: /Create project|Creating…/ });

beforeEach(() => {
  createProject = vi.fn(() => Promise.resolve({ id: 'new-id' }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  syncProjects.mockClear();
});

describe('NewProjectPage', () => {
  it('creates the project with trimmed fields and cents, waits for the sync, opens it', async () => {
    show();
    fill('  Quay fire ', 'Q-1', '800', '1000.5');
    fireEvent.click(createButton());
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/projects/new-id'));
    expect(createProject).toHaveBeenCalledWith({
      number: 'Q-1',
      title: 'Quay fire',
      softLimit: 80000,
      hardLimit: 100050,
    });
    expect(syncProjects).toHaveBeenCalledTimes(1);
  });

  it('cannot submit without a name, or with an invalid number, which turns the hint red', () => {
    show();
    fill('', '10042');
    expect((createButton() as HTMLButtonElement).disabled).toBe(true);
    fill('Quay', 'Q 1');
    expect((createButton() as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('alert').textContent).toBe(
      "Project numbers can't contain spaces. Letters, digits, “-”, “_” and “.”, up to 32 characters.",
    );
    fill('Quay', 'Q1');
    expect((createButton() as HTMLButtonElement).disabled).toBe(false);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('refuses a soft limit above the hard limit without asking the service', async () => {
    show();
    fill('Quay', 'Q1', '900', '800');
    fireEvent.click(createButton());
    expect(
      await screen.findByText("The soft limit can't be more than the hard limit."),
    ).toBeTruthy();
    expect(createProject).not.toHaveBeenCalled();
  });

  it.each([
    [
      new Error('409: Conflict', {
        cause: { errors: [{ code: 'Other', detail: 'Project Q1 exists already.' }] },
      }),
      'Failed to create the project: Project Q1 exists already.',
    ],
    [new Error(''), 'Failed to create the project. Please try again.'],
  ])('a refused creation shows its reason and keeps the form', async (error, text) => {
    createProject.mockRejectedValueOnce(error);
    show();
    fill('Quay', 'Q1');
    fireEvent.click(createButton());
    expect(await screen.findByText(text)).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith('Failed to create project', error);
    expect((screen.getByPlaceholderText('e.g. 10042') as HTMLInputElement).value).toBe('Q1');
    expect((createButton() as HTMLButtonElement).disabled).toBe(false);
    expect(syncProjects).not.toHaveBeenCalled();
  });
});
