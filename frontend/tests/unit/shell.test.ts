import { afterEach, describe, expect, it, vi } from 'vitest';
import { channel, invoke, invokePlugin, listen } from '../../src/core/shell';

// The runtime's page API as the native side injects it.
function injectApi() {
  const handlers = new Map<
    string,
    (event: { event: string; id: number; payload: unknown }) => void
  >();
  const api = {
    invoke: vi.fn(async (command: string, args: unknown) => ({ command, args })),
    listen: vi.fn(
      async (
        event: string,
        handler: (e: { event: string; id: number; payload: unknown }) => void,
      ) => {
        handlers.set(event, handler);
        return vi.fn(async () => {
          handlers.delete(event);
          throw 'window closed';
        });
      },
    ),
    channel: vi.fn((cb: unknown) => ({ __channel: 3, cb })),
  };
  (globalThis as Record<string, unknown>).__VASKOR__ = api;
  return { api, handlers };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__VASKOR__;
  vi.restoreAllMocks();
});

describe('the page side of the bridge', () => {
  it('calls commands with an object of arguments and plug-in commands by their full name', async () => {
    const { api } = injectApi();
    expect(await invoke('get_local_hrr')).toEqual({ command: 'get_local_hrr', args: {} });
    await invokePlugin('fs', 'read_text_file', { path: 'localReps.json' });
    expect(api.invoke).toHaveBeenLastCalledWith('plugin:fs|read_text_file', {
      path: 'localReps.json',
    });
  });

  it('hands listeners the payload and swallows a failed unlisten with a warning', async () => {
    const { api, handlers } = injectApi();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const seen: unknown[] = [];
    const unlisten = await listen('download-progress', (payload) => seen.push(payload));
    handlers.get('download-progress')!({
      event: 'download-progress',
      id: 1,
      payload: { SigCalc: {} },
    });
    expect(seen).toEqual([{ SigCalc: {} }]);
    unlisten();
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith('could not unlisten download-progress', 'window closed'),
    );
    expect(api.listen).toHaveBeenCalledTimes(1);
  });

  it('passes channels through', () => {
    injectApi();
    const handler = () => {};
    expect(channel(handler)).toEqual({ __channel: 3, cb: handler });
  });

  it('fails plainly outside the program', () => {
    expect(() => invoke('print', { msg: 'x' })).toThrow(
      'the native shell is not available in this page',
    );
  });
});
