import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SignInKind } from '../../core/credentials';
import { ServiceReach } from '../../core/serviceReach';
import { Emitter } from '../model/emitter';
import type { Session, Usage } from '../model/session';
import { InfoPane, type InfoPaneProps } from './InfoPane';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const never = () => new Promise<never>(() => {});

interface Figures {
  usage?: () => Promise<Usage>;
  outstanding?: string | (() => Promise<never>);
  saved?: unknown;
  me?: () => Promise<unknown>;
  // The service refuses the sign-in, which was got this way.
  expired?: { signIn: SignInKind | undefined };
}

// A session whose figures come as given; none given never come.
function fakeSession({ usage = never, outstanding, saved, me = never, expired }: Figures): Session {
  const session = {
    usage: undefined,
    outstanding: undefined as string | undefined,
    unauthorized: expired !== undefined,
    unauthorizedChanged: new Emitter<unknown>(undefined),
    config: {
      type: 'vaskor',
      accountId: '1',
      getUserOrgInfo: () => saved,
      signInKind: expired?.signIn,
    },
    checkClientVersion: never,
    apiClient: { orgLogos: never, me: vi.fn(me), reach: new ServiceReach() },
    updateCurrentUsage: vi.fn(usage),
    updateOutstanding: async () => {
      if (typeof outstanding !== 'string') return never();
      session.outstanding = outstanding;
    },
  };
  return session as unknown as Session;
}

function pane(session: Session, onRelogin: InfoPaneProps['onRelogin'] = () => {}) {
  return (
    <InfoPane
      session={session}
      loading={false}
      onSwitchUser={() => {}}
      onSwitchUserMenu={() => {}}
      onRelogin={onRelogin}
    />
  );
}

const cores = () => document.getElementById('currentCoresSpan')!.textContent;
const balance = () => document.getElementById('oustandingSpan')!.textContent;

describe('InfoPane', () => {
  it.each([
    ['until they arrive', fakeSession({})],
    [
      'when they fail',
      fakeSession({
        usage: () => Promise.reject(new Error('no cache')),
        outstanding: () => Promise.reject(new Error('offline')),
      }),
    ],
  ])('shows no figures of the previous account after a switch, %s', async (_, next) => {
    const first = fakeSession({
      usage: async () => ({ used_cores: 12, reserved_cores: 0 }),
      outstanding: 'AUD 12.34',
    });
    const { rerender } = render(pane(first));
    await waitFor(() => expect([cores(), balance()]).toEqual(['12', 'AUD 12.34']));
    rerender(pane(next));
    await waitFor(() => expect(next.updateCurrentUsage).toHaveBeenCalled());
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([cores(), balance()]).toEqual(['-', '']);
  });

  it.each([
    [
      'the saved description',
      { name: 'Saved', email: 's@x', org: { name: 'Kept' } },
      'Saved <s@x>',
      'Kept',
    ],
    ['the answer of /me without one', undefined, 'Ada Lovelace <ada@x>', 'Harrow Fire'],
  ])('names the account from %s', async (_, saved, who, org) => {
    const session = fakeSession({
      saved,
      me: async () => ({ name: 'Ada Lovelace', email: 'ada@x', org: { name: 'Harrow Fire' } }),
    });
    render(pane(session));
    expect(await screen.findByText(who)).toBeTruthy();
    expect(screen.getByText(org)).toBeTruthy();
    expect(session.apiClient.me).toHaveBeenCalledTimes(saved === undefined ? 1 : 0);
  });

  const microsoft = 'Sign in with Microsoft';
  const password = 'Sign in with username and password';
  it.each([
    ['Microsoft', 'microsoft' as const, [microsoft]],
    ['username and password', 'password' as const, [password]],
    // saved before the way was kept: as it always was
    ['a way it did not save', undefined, [microsoft]],
  ])('offers an account that signed in with %s to sign in again that way', (_, signIn, offered) => {
    const relogin = vi.fn();
    render(pane(fakeSession({ expired: { signIn } }), relogin));
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('Your login is no longer valid');
    const buttons = within(alert).getAllByRole('button');
    expect(buttons.map((button) => button.textContent)).toEqual(offered);
    buttons.forEach((button) => fireEvent.click(button));
    expect(relogin.mock.calls.map(([kind]) => kind)).toEqual(
      offered.map((text) => (text === microsoft ? 'microsoft' : 'password')),
    );
  });
});
