// A stand-in for the native shell: commands answered by test handlers,
// events emitted by the test, every call recorded.
import type { ShellBridge, Unlisten } from '../../src/core/shell';

type Handler = (args: Record<string, unknown>) => unknown;

export class FakeShell implements ShellBridge {
  calls: { command: string; args: Record<string, unknown> }[] = [];
  handlers = new Map<string, Handler>();
  listeners = new Map<string, Set<(payload: unknown) => void>>();
  channels: ((message: unknown) => void)[] = [];

  on(command: string, handler: Handler): this {
    this.handlers.set(command, handler);
    return this;
  }

  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ command, args });
    const handler = this.handlers.get(command);
    if (!handler) throw `Command ${command} not found`;
    return (await handler(args)) as T;
  }

  async listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    const set = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, set);
    const wrapped = handler as (payload: unknown) => void;
    set.add(wrapped);
    return () => set.delete(wrapped);
  }

  channel<T>(handler: (message: T) => void): unknown {
    this.channels.push(handler as (message: unknown) => void);
    return { __channel: this.channels.length - 1 };
  }

  emit(event: string, payload: unknown): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  commandCalls(command: string) {
    return this.calls.filter((c) => c.command === command);
  }
}

// A JWT with the given claims; the pages read claims without verifying.
export function unsignedJwt(claims: Record<string, unknown>): string {
  const part = (value: unknown) =>
    btoa(JSON.stringify(value)).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
  return `${part({ alg: 'HS256', typ: 'JWT' })}.${part(claims)}.c2lnbmF0dXJl`;
}
