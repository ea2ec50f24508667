// The page side of the bridge to the native shell: commands, plug-in
// commands and events. Everything native goes through this one module, so
// tests put a stand-in in its place with setShellBridge.

export type Unlisten = () => void;

export interface ShellBridge {
  // Calls a command with one object of arguments; rejects with the shell's
  // error value (a text).
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  // Subscribes to an event of every source; resolves once the subscription
  // stands. The handler receives the event's payload.
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  // A callback that native code can send any number of messages to; the
  // answer is passed as a command argument.
  channel<T = unknown>(handler: (message: T) => void): unknown;
}

// What the runtime injects into every page before its scripts run.
interface InjectedApi {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(
    event: string,
    handler: (event: { payload: unknown }) => void,
  ): Promise<() => Promise<unknown>>;
  channel(handler: (message: unknown) => void): unknown;
}

function injected(): InjectedApi {
  const api = (globalThis as { __VASKOR__?: InjectedApi }).__VASKOR__;
  if (!api) throw new Error('the native shell is not available in this page');
  return api;
}

const injectedBridge: ShellBridge = {
  invoke<T>(command: string, args: Record<string, unknown> = {}) {
    return injected().invoke(command, args) as Promise<T>;
  },
  async listen<T>(event: string, handler: (payload: T) => void) {
    const unlisten = await injected().listen(event, (e) => handler(e.payload as T));
    // The handler is gone at once; a failure to tell the shell only costs
    // it an idle subscription.
    return () => {
      unlisten().catch((error: unknown) => console.warn(`could not unlisten ${event}`, error));
    };
  },
  channel<T>(handler: (message: T) => void) {
    return injected().channel(handler as (message: unknown) => void);
  },
};

let current: ShellBridge = injectedBridge;

export function setShellBridge(bridge: ShellBridge | undefined): void {
  current = bridge ?? injectedBridge;
}

// Whether the page runs inside the program, with a shell to call; the
// console also runs as a web site, where there is none.
export function shellAvailable(): boolean {
  return (
    current !== injectedBridge ||
    (globalThis as { __VASKOR__?: InjectedApi }).__VASKOR__ !== undefined
  );
}

export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  return current.invoke<T>(command, args);
}

export function listen<T = unknown>(
  event: string,
  handler: (payload: T) => void,
): Promise<Unlisten> {
  return current.listen<T>(event, handler);
}

export function channel<T = unknown>(handler: (message: T) => void): unknown {
  return current.channel<T>(handler);
}

// A plug-in command, named "plugin:<name>|<command>" as the permissions list it.
export function invokePlugin<T = unknown>(
  plugin: string,
  command: string,
  args?: Record<string, unknown>,
): Promise<T> {
  return current.invoke<T>(`plugin:${plugin}|${command}`, args);
}
