import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CredentialSet } from '../../core/credentials';
import { CredentialStore } from '../../core/credentialStore';
import { setShellBridge } from '../../core/shell';
import { FakeShell, unsignedJwt } from '../../../tests/support/fakeShell';
import { AccountChooser, accountRowLines } from './AccountChooser';
import { AddAccountDialog } from './AddAccountDialog';
import { attachClassicStylesheet } from './classicStylesheet';

function vaskorSet(account: string, user: string): CredentialSet {
  return new CredentialSet({
    type: 'vaskor',
    account_id: account,
    token: unsignedJwt({ sub: user, account_id: account }),
  });
}

function storeWith(...sets: CredentialSet[]): CredentialStore {
  const store = new CredentialStore();
  for (const set of sets) store.credlist[set.id] = set;
  store.store();
  return store;
}

let shell: FakeShell;

beforeEach(() => {
  shell = new FakeShell();
  setShellBridge(shell);
  // The rows ask the service who each account is; here the service is down.
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('down', { status: 503 })),
  );
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setShellBridge(undefined);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('accountRowLines', () => {
  it.each([
    [{ name: 'Ada', email: 'a@x', org: { name: 'Org' } }, undefined, 'Ada', 'Org'],
    [{ email: 'a@x', org: { name: 'Org' } }, undefined, 'a@x', 'Org'],
    [{ org: { name: 'Org' } }, undefined, 'Org', 'Org'],
    [{ org: { displayName: 'Shown' }, user: { displayName: 'Bea' } }, undefined, 'Bea', 'Shown'],
    [undefined, undefined, 'Unknown User', undefined],
    [{ name: 'Old' }, { name: 'New', org: { name: 'Now' } }, 'New', 'Now'],
  ])('cached %j with the answer %j reads %s / %s', (cached, me, first, second) => {
    expect(accountRowLines(cached, me)).toEqual({ first, second });
  });
});

describe('AccountChooser', () => {
  it('lists every saved sign-in and hands the chosen one over with the store', async () => {
    const alice = vaskorSet('40718825', 'alice');
    const bob = vaskorSet('40718825', 'bob');
    storeWith(alice, bob);
    const onSelect = vi.fn();
    const setOpen = vi.fn();
    render(<AccountChooser open setOpen={setOpen} notice={undefined} onSelect={onSelect} />);
    expect(screen.getByRole('heading', { name: 'Select an account:' })).toBeTruthy();
    const rows = document.querySelectorAll('.cred-selection-button');
    expect([...rows].map((row) => row.id)).toEqual([
      `cred-selection-button-${alice.id}`,
      `cred-selection-button-${bob.id}`,
    ]);
    fireEvent.click(rows[1]);
    expect(setOpen).toHaveBeenCalledWith(false);
    const [result, store] = onSelect.mock.calls[0] as [
      { success: boolean; data: CredentialSet },
      CredentialStore,
    ];
    expect(result.success).toBe(true);
    expect(result.data.id).toBe(bob.id);
    expect(Object.keys(store.credlist)).toEqual([alice.id, bob.id]);
  });

  it('removes a sign-in from the stored list', async () => {
    const alice = vaskorSet('40718825', 'alice');
    const bob = vaskorSet('40718825', 'bob');
    storeWith(alice, bob);
    render(<AccountChooser open setOpen={() => {}} notice={undefined} onSelect={() => {}} />);
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove account' })[0]);
    await waitFor(() =>
      expect(document.querySelectorAll('.cred-selection-button')).toHaveLength(1),
    );
    expect(Object.keys(CredentialStore.load().credlist)).toEqual([bob.id]);
  });

  it('asks to sign in again with the notice as a warning', () => {
    storeWith(vaskorSet('1', 'alice'));
    render(<AccountChooser open setOpen={() => {}} notice="Sign-in gone." onSelect={() => {}} />);
    expect(screen.getByRole('heading', { name: 'Please sign in again' })).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('Sign-in gone.');
  });

  it('opens the add dialog at once when nothing is saved, and adds a new sign-in to the list', async () => {
    shell.on('vk_password_login', () => ({
      success: true,
      data: { token: unsignedJwt({ sub: 'chen' }), account_id: '40718825' },
    }));
    shell.on('vk_login', () => ({ success: false }));
    render(<AccountChooser open setOpen={() => {}} notice={undefined} onSelect={() => {}} />);
    expect(screen.getByRole('heading', { name: 'Add another account' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with username and password' }));
    await waitFor(() =>
      expect(document.querySelectorAll('.cred-selection-button')).toHaveLength(1),
    );
    expect(Object.keys(CredentialStore.load().credlist)).toEqual(['vaskor.40718825.chen']);
    await waitFor(() =>
      expect(screen.queryByRole('heading', { name: 'Add another account' })).toBeNull(),
    );
  });
});

describe('adding an account whose user cannot be read', () => {
  it('shows why, and adds no account', async () => {
    const alice = vaskorSet('40718825', 'alice');
    storeWith(alice);
    const before = localStorage.getItem('VaskorCredentials');
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('down', { status: 503, statusText: 'Service Unavailable' })),
    );
    shell.on('vk_password_login', () => ({
      success: true,
      data: { token: unsignedJwt({ sub: 'chen' }) },
    }));
    render(<AccountChooser open setOpen={() => {}} notice={undefined} onSelect={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Add another Account' }));
    fireEvent.click(
      await screen.findByRole('button', { name: 'Sign in with username and password' }),
    );
    await waitFor(() =>
      expect(screen.getAllByRole('alert').map((a) => a.textContent)).toContain(
        'Cannot reach Vaskor to finish signing in (503: Service Unavailable: down). No account was added.',
      ),
    );
    expect(localStorage.getItem('VaskorCredentials')).toBe(before);
    expect([...document.querySelectorAll('.cred-selection-button')].map((row) => row.id)).toEqual([
      `cred-selection-button-${alice.id}`,
    ]);
  });
});

describe('an account whose sign-in expired', () => {
  it('is shown in the chooser as who signed in, not as an unknown user', async () => {
    const token = unsignedJwt({ sub: 'alice' });
    let expired = false;
    let refused = 0;
    vi.stubGlobal(
      'fetch',
      vi.fn(async (input: RequestInfo | URL) => {
        if (!String(input).endsWith('/me')) return new Response('down', { status: 503 });
        if (expired) {
          refused += 1;
          return Response.json({ code: 'TokenExpired' }, { status: 401 });
        }
        return Response.json({
          data: {
            account_id: '40718825',
            name: 'Alice Archer',
            email: 'alice@example.com',
            org: { name: 'Harrow & Brandt' },
          },
        });
      }),
    );
    shell.on('vk_password_login', () => ({ success: true, data: { type: 'vaskor', token } }));
    render(<AccountChooser open setOpen={() => {}} notice={undefined} onSelect={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with username and password' }));
    await waitFor(() =>
      expect(document.querySelectorAll('.cred-selection-button')).toHaveLength(1),
    );
    cleanup();

    // The next start: the service refuses the saved token.
    expired = true;
    render(<AccountChooser open setOpen={() => {}} notice={undefined} onSelect={() => {}} />);
    await waitFor(() => expect(refused).toBe(1));
    const row = document.getElementById('cred-selection-button-vaskor.40718825.alice')!;
    await waitFor(() =>
      expect([...row.children].map((line) => line.textContent)).toEqual([
        'Alice Archer',
        'Harrow & Brandt',
      ]),
    );
  });
});

describe('AddAccountDialog', () => {
  function renderAdd() {
    const onNew = vi.fn();
    const setOpen = vi.fn();
    render(<AddAccountDialog open setOpen={setOpen} onNewCredentials={onNew} />);
    return { onNew, setOpen };
  }

  it.each([
    [
      'a failed sign-in',
      () => ({ success: false, error: { detail: 'Wrong password' } }),
      'Wrong password',
    ],
    ['a failed sign-in without detail', () => ({ success: false }), 'Login failed'],
    [
      'a refused command',
      () => {
        throw 'the listener could not start';
      },
      'the listener could not start',
    ],
    [
      'a thrown error',
      () => {
        throw new Error('no browser');
      },
      'no browser',
    ],
  ])('shows %s in an error alert and stays open', async (_, answer, text) => {
    shell.on('vk_password_login', answer);
    const { onNew, setOpen } = renderAdd();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with username and password' }));
    await waitFor(() =>
      expect(screen.getAllByRole('alert').map((a) => a.textContent)).toContain(text),
    );
    expect(onNew).not.toHaveBeenCalled();
    expect(setOpen).not.toHaveBeenCalled();
  });

  it('holds both sign-ins while one runs, with its stage, and closes on success', async () => {
    let answer: (value: unknown) => void = () => {};
    shell.on('vk_login', () => new Promise((resolve) => (answer = resolve)));
    const detach = attachClassicStylesheet();
    const { onNew, setOpen } = renderAdd();
    const image = screen.getByRole('button', { name: 'Sign in with Microsoft' });
    expect(getComputedStyle(image).opacity).toBe('1');
    fireEvent.click(image);
    await screen.findByText('Continue signing in in your browser…');
    expect(
      (
        screen.getByRole('button', {
          name: 'Sign in with username and password',
        }) as HTMLButtonElement
      ).disabled,
    ).toBe(true);
    expect(getComputedStyle(image).opacity).toBe('0.5');
    detach();
    await act(async () => shell.emit('vk-login-progress', null));
    expect(screen.getByText('Completing sign-in…')).toBeTruthy();
    await act(async () => answer({ success: true, data: { token: 't', account_id: '7' } }));
    await waitFor(() => expect(onNew).toHaveBeenCalledOnce());
    expect((onNew.mock.calls[0][0] as { data: CredentialSet }).data.accountId).toBe('7');
    expect(setOpen).toHaveBeenCalledWith(false);
  });

  // The dialog as the account chooser holds it: closing it closes it, and it
  // can be opened again.
  function AddAccountHost({ onNew }: { onNew: (result: unknown) => void }) {
    const [open, setOpen] = useState(true);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Open the dialog again
        </button>
        <AddAccountDialog open={open} setOpen={setOpen} onNewCredentials={onNew} />
      </>
    );
  }

  const abandoningKeys: [string, () => void][] = [
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['Escape', () => fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' })],
  ];
  const lateAnswers: [string, unknown][] = [
    ['a success', { success: true, data: { token: 'old', account_id: '1' } }],
    [
      'a failure',
      {
        success: false,
        error: {
          code: 'Other',
          detail: 'Password sign-in failed: the sign-in was replaced by a newer sign-in',
        },
      },
    ],
  ];
  it.each(
    abandoningKeys.flatMap(([key, press]) =>
      lateAnswers.map(([late, answer]) => [key, late, press, answer] as const),
    ),
  )(
    '%s abandons a sign-in still in the browser at once; its late answer (%s) is dropped and a new sign-in signs in',
    async (_key, _late, press, lateAnswer) => {
      const answers: ((value: unknown) => void)[] = [];
      shell.on('vk_password_login', () => new Promise((resolve) => answers.push(resolve)));
      shell.on('cancel_sign_in', () => null);
      const onNew = vi.fn();
      render(<AddAccountHost onNew={onNew} />);
      const password = () =>
        screen.getByRole('button', { name: 'Sign in with username and password' });
      fireEvent.click(password());
      await screen.findByText('Continue signing in in your browser…');
      expect((screen.getByRole('button', { name: 'Cancel' }) as HTMLButtonElement).disabled).toBe(
        false,
      );

      expect(shell.commandCalls('cancel_sign_in')).toEqual([]);
      press();
      await waitFor(() =>
        expect(screen.queryByRole('heading', { name: 'Add another account' })).toBeNull(),
      );
      // The shell stops waiting for the browser at once.
      expect(shell.commandCalls('cancel_sign_in')).toHaveLength(1);

      fireEvent.click(screen.getByRole('button', { name: 'Open the dialog again' }));
      await screen.findByRole('heading', { name: 'Add another account' });
      expect(screen.queryByText('Continue signing in in your browser…')).toBeNull();
      expect((password() as HTMLButtonElement).disabled).toBe(false);
      fireEvent.click(password());
      await waitFor(() => expect(answers).toHaveLength(2));

      await act(async () => answers[0](lateAnswer));
      expect(onNew).not.toHaveBeenCalled();
      expect(screen.queryAllByRole('alert').map((a) => a.textContent)).not.toContain(
        'Password sign-in failed: the sign-in was replaced by a newer sign-in',
      );
      expect(screen.getByText('Continue signing in in your browser…')).toBeTruthy();
      expect((password() as HTMLButtonElement).disabled).toBe(true);

      await act(async () => answers[1]({ success: true, data: { token: 'new', account_id: '2' } }));
      await waitFor(() => expect(onNew).toHaveBeenCalledOnce());
      expect(shell.commandCalls('cancel_sign_in')).toHaveLength(1);
      expect((onNew.mock.calls[0][0] as { data: CredentialSet }).data.accountId).toBe('2');
      await waitFor(() =>
        expect(screen.queryByRole('heading', { name: 'Add another account' })).toBeNull(),
      );
    },
  );

  it('drops the late answer of an abandoned sign-in when no other one was started', async () => {
    let answer: (value: unknown) => void = () => {};
    shell.on('vk_password_login', () => new Promise((resolve) => (answer = resolve)));
    const onNew = vi.fn();
    render(<AddAccountHost onNew={onNew} />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with username and password' }));
    await screen.findByText('Continue signing in in your browser…');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() =>
      expect(screen.queryByRole('heading', { name: 'Add another account' })).toBeNull(),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Open the dialog again' }));
    await screen.findByRole('heading', { name: 'Add another account' });
    await act(async () =>
      answer({ success: false, error: { detail: 'timed out waiting for the browser sign-in' } }),
    );
    expect(screen.queryAllByRole('alert').map((a) => a.textContent)).not.toContain(
      'timed out waiting for the browser sign-in',
    );
    expect(onNew).not.toHaveBeenCalled();
  });
});

describe('the notice that signing in has changed', () => {
  const signInChanged =
    'The way Vaskor Client signs in has changed, so you may need to sign in to your accounts again. Your local models are kept.';

  it.each([
    ['a fresh install', false, () => {}],
    ['only sign-ins of this version', false, () => storeWith(vaskorSet('40718825', 'alice'))],
    [
      'a dropped Microsoft sign-in of an earlier version',
      true,
      () =>
        localStorage.setItem(
          'VaskorCredentials',
          JSON.stringify({
            'microsoft.old': {
              type: 'microsoft',
              tokens: { id_token: unsignedJwt({ iss: 'https://login', sub: 's', email: 'a@x' }) },
            },
          }),
        ),
    ],
    [
      'a saved password sign-in of an earlier version',
      true,
      () =>
        storeWith(
          new CredentialSet({ type: 'password', account_id: '1', username: 'u', password: 'p' }),
        ),
    ],
  ])('with %s: shown %s', async (_c, shown, arrange) => {
    arrange();
    render(<AccountChooser open setOpen={() => {}} notice={undefined} onSelect={() => {}} />);
    if (screen.queryByRole('heading', { name: 'Add another account' }) === null)
      fireEvent.click(screen.getByRole('button', { name: 'Add another Account' }));
    await screen.findByRole('heading', { name: 'Add another account' });
    expect(screen.queryByText(signInChanged) !== null).toBe(shown);
  });
});
