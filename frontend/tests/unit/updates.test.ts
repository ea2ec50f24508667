import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setShellBridge } from '../../src/core/shell';
import type { UpdateOffer } from '../../src/core/updates';
import { FakeShell } from '../support/fakeShell';

let shell: FakeShell;

const offer: UpdateOffer = {
  rid: 7,
  version: '0.15.0',
  currentVersion: '0.14.1',
  date: '2026-12-01T00:00:00Z',
  body: 'Faster downloads',
  rawJson: {},
};

// Each page load starts with no versions offered: a fresh module per test.
async function updates() {
  vi.resetModules();
  const shellModule = await import('../../src/core/shell');
  shellModule.setShellBridge(shell);
  return import('../../src/core/updates');
}

beforeEach(() => {
  shell = new FakeShell();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  setShellBridge(undefined);
  vi.restoreAllMocks();
  document.getElementById('update-status')?.remove();
});

describe('checkForUpdate', () => {
  it.each([
    ['with an account id', '12345678', { 'X-Vaskor-Account': '12345678' }],
    ['without one', undefined, {}],
  ])('sends the account header only %s', async (_, accountId, headers) => {
    const { checkForUpdate } = await updates();
    shell.on('plugin:updater|check', () => null);
    expect(await checkForUpdate(accountId)).toBeUndefined();
    expect(shell.calls[0].args).toEqual({ headers });
  });
});

describe('installUpdate', () => {
  function installWith(events: object[]) {
    shell.on('plugin:updater|download_and_install', (args) => {
      const index = (args.onEvent as { __channel: number }).__channel;
      for (const event of events) shell.channels[index](event);
      return null;
    });
    shell.on('plugin:process|restart', () => null);
  }

  it('reports fractions of a known length, then restarts', async () => {
    const { installUpdate } = await updates();
    installWith([
      { event: 'Started', data: { contentLength: 200 } },
      { event: 'Progress', data: { chunkLength: 50 } },
      { event: 'Progress', data: { chunkLength: 150 } },
      { event: 'Finished' },
    ]);
    const fractions: unknown[] = [];
    await installUpdate(offer, (f) => fractions.push(f));
    expect(fractions).toEqual([0, 0.25, 1, 1]);
    expect(vi.mocked(console.log).mock.calls).toEqual([
      ['started downloading 200 bytes'],
      ['downloaded 50 from 200'],
      ['downloaded 200 from 200'],
      ['download finished'],
    ]);
    expect(shell.calls.map((c) => c.command)).toEqual([
      'plugin:updater|download_and_install',
      'plugin:process|restart',
    ]);
    expect(shell.calls[0].args.rid).toBe(7);
  });

  it('reports "unknown" until it finishes when no length is announced', async () => {
    const { installUpdate } = await updates();
    installWith([
      { event: 'Started', data: { contentLength: null } },
      { event: 'Progress', data: { chunkLength: 10 } },
      { event: 'Finished' },
    ]);
    const fractions: unknown[] = [];
    await installUpdate(offer, (f) => fractions.push(f));
    expect(fractions).toEqual(['unknown', 'unknown', 1]);
  });

  it('restarts nothing when installing fails', async () => {
    const { installUpdate } = await updates();
    shell.on('plugin:updater|download_and_install', () => Promise.reject('signature mismatch'));
    shell.on('plugin:process|restart', () => null);
    await expect(installUpdate(offer)).rejects.toBe('signature mismatch');
    expect(shell.commandCalls('plugin:process|restart')).toHaveLength(0);
  });
});

describe('offerUpdate', () => {
  it('asks once per version per page load, also after "No"', async () => {
    const { offerUpdate } = await updates();
    shell.on('plugin:updater|check', () => offer);
    shell.on('plugin:dialog|message', () => 'No');
    await offerUpdate('12345678');
    await offerUpdate('12345678');
    const asked = shell.commandCalls('plugin:dialog|message');
    expect(asked).toHaveLength(1);
    expect(asked[0].args).toMatchObject({
      title: 'Update to 0.15.0 Available',
      kind: 'info',
      message:
        'An update to 0.15.0 is available. Would you like to install it?\n\nThe changes are as follows:\n    - Faster downloads\n',
    });
    expect(shell.commandCalls('plugin:updater|download_and_install')).toHaveLength(0);
    shell.on('plugin:updater|check', () => ({ ...offer, version: '0.15.1' }));
    await offerUpdate();
    expect(shell.commandCalls('plugin:dialog|message')).toHaveLength(2);
  });

  it('installs on "Yes" and offers the same version again after a new page load', async () => {
    let { offerUpdate } = await updates();
    shell.on('plugin:updater|check', () => offer);
    shell.on('plugin:dialog|message', () => 'Yes');
    shell.on('plugin:updater|download_and_install', () => null);
    shell.on('plugin:process|restart', () => null);
    await offerUpdate();
    expect(shell.commandCalls('plugin:process|restart')).toHaveLength(1);
    ({ offerUpdate } = await updates());
    await offerUpdate();
    expect(shell.commandCalls('plugin:dialog|message')).toHaveLength(2);
  });

  it('does not offer a version again after its installation failed', async () => {
    const { offerUpdate } = await updates();
    shell.on('plugin:updater|check', () => offer);
    shell.on('plugin:dialog|message', () => 'Yes');
    shell.on('plugin:updater|download_and_install', () =>
      Promise.reject('the update signature does not match the downloaded file'),
    );
    shell.on('plugin:process|restart', () => null);
    await expect(offerUpdate()).rejects.toBe(
      'the update signature does not match the downloaded file',
    );
    await offerUpdate();
    expect(shell.commandCalls('plugin:dialog|message')).toHaveLength(1);
    expect(shell.commandCalls('plugin:process|restart')).toHaveLength(0);
  });

  it('asks nothing without an update', async () => {
    const { offerUpdate } = await updates();
    shell.on('plugin:updater|check', () => null);
    await offerUpdate();
    expect(shell.commandCalls('plugin:dialog|message')).toHaveLength(0);
  });

  // The offer dialog's message for notes of the given text.
  async function offeredMessage(body: string): Promise<string> {
    const { offerUpdate } = await updates();
    shell.on('plugin:updater|check', () => ({ ...offer, body }));
    shell.on('plugin:dialog|message', () => 'No');
    await offerUpdate();
    return shell.commandCalls('plugin:dialog|message')[0].args.message as string;
  }
  const head =
    'An update to 0.15.0 is available. Would you like to install it?\n\nThe changes are as follows:\n    - ';
  const leftOut = '[The rest of the release notes is left out.]';

  it.each([
    ['8 MB on one line', 'x'.repeat(8 * 1024 * 1024), `${'x'.repeat(4000)}\n${leftOut}`],
    [
      'a hundred thousand short lines',
      'change\n'.repeat(100_000),
      `${'change\n'.repeat(39)}change\n${leftOut}`,
    ],
    [
      'a character of two halves at the cut',
      `${'y'.repeat(3999)}\u{1F525}and more`,
      `${'y'.repeat(3999)}\n${leftOut}`,
    ],
    ['exactly as long as is shown', 'z'.repeat(4000), 'z'.repeat(4000)],
    ['forty lines', 'line\n'.repeat(39) + 'line', 'line\n'.repeat(39) + 'line'],
  ])('shows the beginning of long notes: %s', async (_, body, shown) => {
    expect(await offeredMessage(body)).toBe(`${head}${shown}\n`);
  });

  // What the status line says after each of the updater's events.
  async function acceptWith(events: object[], outcome: 'installed' | string) {
    const { offerUpdate } = await updates();
    const shownAfter: (string | null)[] = [];
    const status = () => document.getElementById('update-status');
    shell.on('plugin:updater|check', () => offer);
    shell.on('plugin:dialog|message', () => {
      shownAfter.push(status()?.textContent ?? null);
      return 'Yes';
    });
    shell.on('plugin:updater|download_and_install', (args) => {
      const index = (args.onEvent as { __channel: number }).__channel;
      for (const event of events) {
        shell.channels[index](event);
        shownAfter.push(status()?.textContent ?? null);
      }
      return outcome === 'installed' ? null : Promise.reject(outcome);
    });
    shell.on('plugin:process|restart', () => null);
    const done = offerUpdate().then(
      () => 'installed',
      (error: unknown) => error,
    );
    expect(await done).toBe(outcome);
    return { shownAfter, line: status() };
  }

  it('shows how much of an accepted update has arrived', async () => {
    const { shownAfter, line } = await acceptWith(
      [
        { event: 'Started', data: { contentLength: 3 * 1024 * 1024 } },
        { event: 'Progress', data: { chunkLength: 1024 * 1024 } },
        { event: 'Progress', data: { chunkLength: 2 * 1024 * 1024 } },
        { event: 'Finished' },
      ],
      'installed',
    );
    expect(shownAfter).toEqual([
      null,
      'Downloading the update to 0.15.0: 0.0 MiB of 3.0 MiB',
      'Downloading the update to 0.15.0: 1.0 MiB of 3.0 MiB',
      'Downloading the update to 0.15.0: 3.0 MiB of 3.0 MiB',
      'Installing the update to 0.15.0...',
    ]);
    expect(line?.getAttribute('role')).toBe('status');
  });

  it('shows the bytes of a package without a length, and why it failed', async () => {
    const limit = 'the update package is larger than the limit of 268435456 bytes';
    const { shownAfter, line } = await acceptWith(
      [
        { event: 'Started', data: { contentLength: null } },
        { event: 'Progress', data: { chunkLength: 1536 * 1024 } },
      ],
      limit,
    );
    expect(shownAfter).toEqual([
      null,
      'Downloading the update to 0.15.0: 0.0 MiB',
      'Downloading the update to 0.15.0: 1.5 MiB',
    ]);
    expect(line?.getAttribute('role')).toBe('alert');
    expect(line?.firstElementChild?.textContent).toBe(`The update to 0.15.0 failed: ${limit}`);
    expect(shell.commandCalls('plugin:process|restart')).toHaveLength(0);
    const close = line?.querySelector('button');
    expect(close?.textContent).toBe('Close');
    close?.click();
    expect(document.getElementById('update-status')).toBeNull();
  });
});
