import { act, cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../../core/apiClient';
import { AuthProvider, useAuth, type ConsoleUser } from './AuthProvider';
import { syncProjectsInBackground } from './projectSync';
import { syncRunsInBackground } from './runSync';
import { apiBase, logoutUrl } from './serviceAddresses';
import { fakeFetch } from '../../../tests/support/fakeFetch';

vi.mock('./runSync', () => ({ syncRunsInBackground: vi.fn() }));
vi.mock('./projectSync', () => ({ syncProjectsInBackground: vi.fn() }));

const user: ConsoleUser = { id: 'u1', org: { account_id: '40718825' } };

function renderAuth(props: { api?: ApiClient; onLogout?: () => void } = {}) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <AuthProvider {...props}>{children}</AuthProvider>
  );
  return renderHook(() => useAuth(), { wrapper });
}

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.mocked(syncRunsInBackground).mockClear();
  vi.mocked(syncProjectsInBackground).mockClear();
});

describe('useAuth', () => {
  it('outside its provider throws "Context has not been provided"', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useAuth())).toThrow('Context has not been provided');
  });

  it('without a client of its own the provider makes one for the API base, once', () => {
    const { result, rerender } = renderAuth();
    const api = result.current.api;
    expect(api).toBeInstanceOf(ApiClient);
    expect(api.authProvider).toBeUndefined();
    expect(api.api_endpoint.toString()).toBe(new URL(apiBase()).toString());
    rerender();
    expect(result.current.api).toBe(api);
  });
});

describe('periodic sync', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    setVisibility('visible');
  });

  const syncs = () => {
    const runs = vi.mocked(syncRunsInBackground).mock.calls.length;
    expect(vi.mocked(syncProjectsInBackground).mock.calls.length).toBe(runs);
    return runs;
  };

  it('syncs once a user is set and every 60 s after, with the provider client', () => {
    const api = new ApiClient();
    const { result } = renderAuth({ api });
    vi.advanceTimersByTime(120000);
    expect(syncs()).toBe(0);
    act(() => result.current.setAuth(user));
    expect(syncs()).toBe(1);
    expect(vi.mocked(syncRunsInBackground)).toHaveBeenCalledWith(api);
    expect(vi.mocked(syncProjectsInBackground)).toHaveBeenCalledWith(api);
    vi.advanceTimersByTime(59999);
    expect(syncs()).toBe(1);
    vi.advanceTimersByTime(1);
    expect(syncs()).toBe(2);
    vi.advanceTimersByTime(120000);
    expect(syncs()).toBe(4);
  });

  it.each([
    [5000, 0],
    [9999, 0],
    [10000, 1],
    [30000, 1],
  ])('becoming visible %i ms after the last sync starts %i syncs', (after, expected) => {
    const { result } = renderAuth({ api: new ApiClient() });
    act(() => result.current.setAuth(user));
    setVisibility('hidden');
    vi.advanceTimersByTime(after);
    expect(syncs()).toBe(1);
    setVisibility('visible');
    expect(syncs()).toBe(1 + expected);
  });

  it('a sync on becoming visible counts as the last sync', () => {
    const { result } = renderAuth({ api: new ApiClient() });
    act(() => result.current.setAuth(user));
    vi.advanceTimersByTime(15000);
    setVisibility('visible');
    vi.advanceTimersByTime(5000);
    setVisibility('visible');
    expect(syncs()).toBe(2);
  });

  it('stops when the user is cleared and when the provider unmounts', () => {
    const { result, unmount } = renderAuth({ api: new ApiClient() });
    act(() => result.current.setAuth(user));
    act(() => result.current.setAuth(null));
    vi.advanceTimersByTime(180000);
    setVisibility('visible');
    expect(syncs()).toBe(1);

    act(() => result.current.setAuth(user));
    expect(syncs()).toBe(2);
    unmount();
    vi.advanceTimersByTime(180000);
    setVisibility('visible');
    expect(syncs()).toBe(2);
  });
});

describe('logout', () => {
  it('hands over to onLogout when given, without a request', async () => {
    const fetchStub = vi.fn();
    vi.stubGlobal('fetch', fetchStub);
    const onLogout = vi.fn();
    const { result } = renderAuth({ api: new ApiClient(), onLogout });
    act(() => result.current.setAuth(user));
    await act(() => result.current.logout());
    expect(onLogout).toHaveBeenCalledTimes(1);
    expect(fetchStub).not.toHaveBeenCalled();
    expect(result.current.user).toBe(user);
  });

  it.each([
    ['an answer', () => Promise.resolve(new Response(null, { status: 204 })), 'signed out', null],
    [
      'a failed request',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'still signed in',
      user,
    ],
  ])(
    'otherwise posts to the sign-out address; after %s the user is %s',
    async (_n, answer, _state, after) => {
      const fetchStub = vi.fn(answer);
      vi.stubGlobal('fetch', fetchStub);
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { result } = renderAuth({ api: new ApiClient() });
      act(() => result.current.setAuth(user));
      await act(() => result.current.logout());
      expect(fetchStub).toHaveBeenCalledWith(logoutUrl(), {
        method: 'POST',
        credentials: 'include',
      });
      expect(result.current.user).toEqual(after);
    },
  );
});

describe('a sign-in the service no longer takes', () => {
  const base = 'https://api.test.example/v5';

  it.each([
    [401, 'cleared', null],
    [200, 'kept', user],
  ])(
    'requests answered 401 ask /me once; /me answering %i leaves the user %s',
    async (meStatus, _state, after) => {
      const requests = fakeFetch((request) =>
        request.url.endsWith('/me') ? { status: meStatus, body: { data: user } } : { status: 401 },
      );
      const api = new ApiClient(undefined, { api_endpoint: base });
      const { result } = renderAuth({ api });
      act(() => result.current.setAuth(user));
      await act(() =>
        Promise.all([api.request('/runs/vkr-1/events'), api.request('/runs/vkr-1/err')]),
      );
      await vi.waitFor(() => expect(requests.map((r) => r.url)).toContain(`${base}/me`));
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
      expect(requests.filter((r) => r.url === `${base}/me`)).toHaveLength(1);
      expect(result.current.user).toEqual(after);
    },
  );

  it('asks nothing while no user is signed in', async () => {
    const requests = fakeFetch(() => ({ status: 401 }));
    const api = new ApiClient(undefined, { api_endpoint: base });
    renderAuth({ api });
    await api.request('/runs/vkr-1/events');
    expect(requests.map((r) => r.url)).toEqual([`${base}/runs/vkr-1/events`]);
  });
});
