import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { AuthContext, type ConsoleUser } from '../../data/AuthProvider';
import { deleteAccountReason, detailsNote, SettingsPage } from './SettingsPage';

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });

type Answer = Response | Error;

// The service as the page sees it: GET answers first, then each PUT the next
// of its answers.
function fakeApi(get: Answer, ...puts: Answer[]) {
  const request = vi.fn((_path: string, init?: RequestInit) => {
    const next = init?.method === 'PUT' ? (puts.shift() ?? new Error('no answer')) : get;
    return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
  });
  return { request };
}

const alice: ConsoleUser = {
  id: 'u1',
  name: 'Alice Harrow',
  email: 'alice@harrow.example',
  job_title: 'Fire engineer',
  org: { account_id: 'acct', name: 'Harrow & Brandt' },
};

function show(api: ReturnType<typeof fakeApi>, user: ConsoleUser | null = alice) {
  render(
    <AuthContext.Provider
      value={{
        user,
        setAuth: () => {},
        api: api as unknown as ApiClient,
        logout: async () => {},
      }}
    >
      <SettingsPage />
    </AuthContext.Provider>,
  );
}

const toggle = () =>
  screen.getByRole('switch', { name: 'Job titles and profile photos from Microsoft' });
const value = (label: string) => screen.getByLabelText<HTMLInputElement>(label);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('SettingsPage', () => {
  it("shows the user's and the organisation's details", async () => {
    show(fakeApi(json({ data: { enabled: false } })));
    expect(value('Display name').value).toBe('Alice Harrow');
    expect(value('Email address').value).toBe('alice@harrow.example');
    expect(value('Job title').value).toBe('Fire engineer');
    expect(value('Job title').readOnly).toBe(true);
    expect(value('Display name').readOnly).toBe(true);
    expect(value('Org name').value).toBe('Harrow & Brandt');
    expect(value('Billing contact').value).toBe('alice@harrow.example');
    await waitFor(() => expect(toggle()).toHaveProperty('disabled', false));
  });

  it('has no job title row for a user without one', () => {
    show(fakeApi(json({ data: { enabled: false } })), { ...alice, job_title: null });
    expect(screen.queryByLabelText('Job title')).toBeNull();
  });

  it('shows only the title until the user is known', () => {
    const api = fakeApi(json({ data: { enabled: false } }));
    show(api, null);
    expect(screen.getByRole('heading').textContent).toBe('Settings');
    expect(screen.queryByRole('switch')).toBeNull();
    expect(api.request).not.toHaveBeenCalled();
  });

  it('shows every detail read-only and offers nothing that cannot act', () => {
    show(fakeApi(json({ data: { enabled: false } })));
    for (const label of ['Display name', 'Email address', 'Org name', 'Billing contact'])
      expect(value(label).readOnly, label).toBe(true);
    expect(screen.queryByRole('button', { name: /Save/ })).toBeNull();
    const remove = screen.getByRole('button', { name: 'Delete account' }) as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    expect(remove.title).toBe(deleteAccountReason);
    expect(screen.getByText(detailsNote)).toBeTruthy();
  });
});

describe('MicrosoftProfileSetting', () => {
  it.each([
    ['a failed status', json({ errors: [] }, 500)],
    ['no answer', new TypeError('Failed to fetch')],
    ['a body that is not JSON', new Response('<html>', { status: 200 })],
  ])('says the setting could not load after %s and keeps the switch off', async (_case, get) => {
    show(fakeApi(get));
    await screen.findByText("Couldn't load this setting.");
    expect(toggle()).toHaveProperty('disabled', true);
    expect(toggle().style.opacity).toBe('0.6');
  });

  it('sends the opposite value and shows what the service answered', async () => {
    const api = fakeApi(json({ data: { enabled: true } }), json({ data: { enabled: false } }));
    show(api);
    await waitFor(() => expect(toggle().getAttribute('aria-checked')).toBe('true'));
    expect(api.request).toHaveBeenCalledWith('/org/ms-profile');
    fireEvent.click(toggle());
    expect(toggle()).toHaveProperty('disabled', true);
    await waitFor(() => expect(toggle().getAttribute('aria-checked')).toBe('false'));
    expect(api.request).toHaveBeenLastCalledWith('/org/ms-profile', {
      method: 'PUT',
      body: '{"enabled":false}',
    });
    expect(toggle()).toHaveProperty('disabled', false);
  });

  it.each([
    ['a 403', json({}, 403), 'Only an admin can change this.'],
    ['a 500', json({}, 500), "Couldn't save this setting."],
    ['no answer', new TypeError('Failed to fetch'), "Couldn't save this setting."],
    ['a body that is not JSON', new Response('ok', { status: 200 }), "Couldn't save this setting."],
  ])('keeps the old value after %s', async (_case, put, text) => {
    show(fakeApi(json({ data: { enabled: true } }), put, json({ data: { enabled: false } })));
    await waitFor(() => expect(toggle()).toHaveProperty('disabled', false));
    fireEvent.click(toggle());
    await screen.findByText(text);
    expect(toggle().getAttribute('aria-checked')).toBe('true');
    expect(toggle()).toHaveProperty('disabled', false);
    // the next change clears the error line
    fireEvent.click(toggle());
    await waitFor(() => expect(toggle().getAttribute('aria-checked')).toBe('false'));
    expect(screen.queryByText(text)).toBeNull();
  });
});
