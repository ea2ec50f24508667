// Renders a distributions page for its tests: signed in to account "acct"
// with the given API stand-in, at `entries`' last path, with the path shown
// in an output for where().
import { render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import type { ApiClient } from '../../../core/apiClient';
import { AuthContext } from '../../data/AuthProvider';

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

export function renderPage(route: string, page: ReactNode, api: unknown, entries: string[]) {
  render(
    <AuthContext.Provider
      value={{
        user: { id: 'u', org: { account_id: 'acct' } },
        setAuth: () => {},
        api: api as ApiClient,
        logout: async () => {},
      }}
    >
      <MemoryRouter initialEntries={entries} initialIndex={entries.length - 1}>
        <Routes>
          <Route path={route} element={page} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

export const where = () => screen.getByTestId('where').textContent;
