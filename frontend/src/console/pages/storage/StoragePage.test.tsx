import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { AuthContext } from '../../data/AuthProvider';
import { StoragePage } from './StoragePage';

function show(answer: () => Promise<Response>) {
  const api = { request: vi.fn(answer) };
  render(
    <AuthContext.Provider
      value={{
        user: { id: 'u', org: { account_id: 'acct-7' } },
        setAuth: () => {},
        api: api as unknown as ApiClient,
        logout: async () => {},
      }}
    >
      <StoragePage />
    </AuthContext.Provider>,
  );
  return api;
}

const data = (value: unknown) => () =>
  Promise.resolve(new Response(JSON.stringify({ data: value })));

function tile(label: string) {
  const region = screen.getByRole('region', { name: label });
  const value = region.querySelector('[title]');
  return {
    text: value?.textContent,
    tooltip: value?.getAttribute('title'),
    loading: within(region).queryByRole('status') !== null,
  };
}

afterEach(cleanup);

describe('StoragePage', () => {
  it('asks for the organisation storage once and shows the three tiles', async () => {
    const api = show(data({ standard: 5 * 1024 ** 3, archived: 1536 }));
    expect(tile('Total').loading).toBe(true);
    await screen.findAllByTitle(/bytes$/);
    expect(api.request).toHaveBeenCalledTimes(1);
    expect(api.request).toHaveBeenCalledWith('/orgs/acct-7/storage');
    expect(tile('Standard')).toEqual({
      text: '5.00GiB',
      tooltip: `${(5 * 1024 ** 3).toLocaleString()} bytes`,
      loading: false,
    });
    expect(tile('Archived').text).toBe('1.50KiB');
    expect(tile('Total').text).toBe('5.00GiB');
    expect(tile('Total').tooltip).toBe(`${(5 * 1024 ** 3 + 1536).toLocaleString()} bytes`);
    screen.getByText('All stored results across every storage location.');
  });

  it('shows an empty organisation as 0 B three times', async () => {
    show(data({ standard: 0, archived: 0 }));
    await screen.findAllByTitle('0 bytes');
    for (const label of ['Standard', 'Archived', 'Total']) expect(tile(label).text).toBe('0B');
  });

  it.each([
    [
      'a failed status',
      () => Promise.resolve(new Response('', { status: 503 })),
      'Could not load storage usage: Storage request failed (503)',
    ],
    [
      'no answer',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Could not load storage usage: Failed to fetch',
    ],
  ])('shows only the error after %s', async (_case, answer, text) => {
    show(answer);
    await screen.findByText(text);
    expect(screen.queryByRole('region')).toBeNull();
  });
});
