import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { AuthContext } from '../../data/AuthProvider';
import { userInitials } from './userInitials';
import { UsersPage } from './UsersPage';

describe('userInitials', () => {
  it.each([
    ['  solo  ', 'SO'],
    ['first middle last', 'FL'],
    ['', '?'],
    ['   ', '?'],
    ['a', 'A'],
    ['Ada\tLovelace', 'AL'],
    ['émile zola', 'ÉZ'],
  ])('%j gives %s', (name, expected) => {
    expect(userInitials(name)).toBe(expected);
  });
});

function show(users: () => Promise<unknown>) {
  const api = { users: vi.fn(users) };
  render(
    <AuthContext.Provider
      value={{
        user: { id: 'u', org: { account_id: 'acct' } },
        setAuth: () => {},
        api: api as unknown as ApiClient,
        logout: async () => {},
      }}
    >
      <UsersPage />
    </AuthContext.Provider>,
  );
  return api;
}

afterEach(cleanup);

describe('UsersPage', () => {
  it('lists the users with their badges and e-mails after the loading line', async () => {
    let answer: (value: unknown) => void = () => {};
    const api = show(() => new Promise((resolve) => (answer = resolve)));
    screen.getByText('Loading users…');
    answer({
      users: [
        { id: '1', name: 'Alice Harrow', email: 'alice@harrow.example' },
        { id: '2', name: 'bo', email: 'bo@harrow.example' },
      ],
    });
    const table = await screen.findByRole('table', { name: 'All users' });
    const rows = within(table)
      .getAllByRole('row')
      .map((row) =>
        [...row.querySelectorAll('[role=cell], [role=columnheader]')].map((c) => c.textContent),
      );
    expect(rows).toEqual([
      ['Name', 'Email'],
      ['AHAlice Harrow', 'alice@harrow.example'],
      ['BObo', 'bo@harrow.example'],
    ]);
    expect(screen.queryByText('Loading users…')).toBeNull();
    expect(api.users).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['an empty list', () => Promise.resolve({ users: [] })],
    ['a failed request', () => Promise.reject(new Error('500: Internal Server Error'))],
  ])('says no users were found after %s', async (_case, users) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    show(users);
    await screen.findByText('No users found.');
    expect(screen.queryByRole('table')).toBeNull();
  });
});
