import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { StatusBar } from './StatusBar';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('StatusBar', () => {
  it('hides the spend rate and the outstanding bill when they are not known', () => {
    render(
      <StatusBar
        resources={{ cores: 1, memory: 4 }}
        syncedAt={undefined}
        onSync={async () => {}}
      />,
    );
    expect(screen.getByRole('contentinfo').textContent).toBe('1 core14 GiB RAM4 GiBLast sync: ——');
  });

  it('passes Shift to the sync, spins and refuses clicks while it runs, and logs a failure', async () => {
    let fail: (error: Error) => void = () => {};
    const onSync = vi.fn((_hard: boolean) => new Promise<void>((_, reject) => (fail = reject)));
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<StatusBar resources={{ cores: 0, memory: 0 }} syncedAt={0} onSync={onSync} />);
    const button = screen.getByRole('button', { name: 'Sync now' });
    expect(button.title).toBe('Sync now (Shift-click for a full resync)');
    fireEvent.click(button, { shiftKey: true });
    expect(onSync).toHaveBeenCalledWith(true);
    expect(button.title).toBe('Syncing…');
    expect(button.hasAttribute('disabled')).toBe(true);
    await act(async () => fail(new Error('offline')));
    expect(errors).toHaveBeenCalledWith('Failed to sync runs', expect.any(Error));
    expect(button.hasAttribute('disabled')).toBe(false);
    fireEvent.click(button);
    expect(onSync).toHaveBeenLastCalledWith(false);
  });

  it('says that the sync it started failed, with the failure, until a sync ends well', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let outcome: Promise<void> = Promise.reject(new TypeError('Load failed'));
    outcome.catch(() => {});
    render(<StatusBar resources={{ cores: 0, memory: 0 }} syncedAt={0} onSync={() => outcome} />);
    const button = screen.getByRole('button', { name: 'Sync now' });
    await act(async () => fireEvent.click(button));
    const said = screen.getByRole('status');
    expect(said.textContent).toBe('Sync failed');
    expect(said.title).toBe('Load failed');
    outcome = Promise.resolve();
    await act(async () => fireEvent.click(button));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('stops saying that its sync failed once another sync has ended well', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = () => Promise.reject(new TypeError('Load failed'));
    const bar = (syncedAt: number) => (
      <StatusBar resources={{ cores: 0, memory: 0 }} syncedAt={syncedAt} onSync={failing} />
    );
    const { rerender } = render(bar(Date.now() - 60_000));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sync now' })));
    expect(screen.getByRole('status').textContent).toBe('Sync failed');
    rerender(bar(Date.now() + 1));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('moves its clock on every 30 s', () => {
    vi.useFakeTimers({ now: Date.UTC(2026, 0, 1, 12, 0, 30) });
    render(
      <StatusBar
        resources={{ cores: 0, memory: 0 }}
        syncedAt={Date.UTC(2026, 0, 1, 12)}
        onSync={async () => {}}
      />,
    );
    const bar = screen.getByRole('contentinfo');
    expect(bar.textContent).toContain('Last sync: just now');
    act(() => vi.advanceTimersByTime(30000));
    expect(bar.textContent).toContain('Last sync: 1 min ago');
  });
});
