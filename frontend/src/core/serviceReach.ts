// Whether the service can be reached, told apart once for both interfaces:
// a request that got no answer (the network failed, the connection dropped,
// the answer did not come in time), an answer of the service's own failure
// (5xx) or an answer that cannot be read means it cannot be reached; any
// other answer means it can. A 401 is an answer: the service is there and
// refuses the sign-in, which only the sign-in again mends.
import { ChangeListeners, type Listener } from './changeListeners';

export const unreachableNotice = 'Cannot reach Vaskor — showing what was saved; retrying';

// The failures of requests that got no usable answer.
const unanswered = new WeakSet<object>();

export function markUnanswered(failure: unknown): void {
  if (typeof failure === 'object' && failure !== null) unanswered.add(failure);
}

// An error made from a failed answer, with the answer's status.
export function statusOf(failure: unknown): number | undefined {
  const status = (failure as { status?: unknown } | null)?.status;
  return typeof status === 'number' ? status : undefined;
}

export const isServiceFailureStatus = (status: number) => status >= 500;

// The text of a fetch that got no answer, in Chromium, WebKit and Node.
const noAnswerText = /failed to fetch|load failed|fetch failed|network/i;

// Whether a failure means that the service could not be reached, rather than
// that it answered with a refusal.
export function isUnreachable(failure: unknown): boolean {
  if (typeof failure !== 'object' || failure === null) return false;
  if (unanswered.has(failure)) return true;
  const status = statusOf(failure);
  if (status !== undefined) return isServiceFailureStatus(status);
  return failure instanceof TypeError && noAnswerText.test(failure.message);
}

// Whether a failure is the service refusing the sign-in (401).
export const isRefusedSignIn = (failure: unknown) => statusOf(failure) === 401;

export type Reach = 'unknown' | 'reachable' | 'unreachable';

// What the requests of one client found: the service's reach and, while it
// cannot be reached, the last failure's text.
export class ServiceReach {
  #reach: Reach = 'unknown';
  #failure: string | undefined;
  readonly #listeners = new ChangeListeners();

  get reach(): Reach {
    return this.#reach;
  }

  get failure(): string | undefined {
    return this.#failure;
  }

  onChange(listener: Listener): () => void {
    return this.#listeners.subscribe(listener);
  }

  answered(): void {
    this.#set('reachable', undefined);
  }

  notAnswered(failure: unknown): void {
    this.#set('unreachable', failure instanceof Error ? failure.message : String(failure));
  }

  #set(reach: Reach, failure: string | undefined): void {
    if (this.#reach === reach && this.#failure === failure) return;
    this.#reach = reach;
    this.#failure = failure;
    this.#listeners.notify();
  }
}
