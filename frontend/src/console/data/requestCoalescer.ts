// Collapses bursts of requests for the same work: at most one runs and at
// most one waits; every caller that arrives while one waits shares it, and
// the waiting one is full when any of its callers asked for full.

export type CoalescedStart = (full: boolean) => Promise<void>;

interface QueuedRequest {
  full: boolean;
  start: CoalescedStart;
  promise: Promise<void>;
}

export class RequestCoalescer {
  #inFlight: Promise<void> | undefined;
  #queued: QueuedRequest | undefined;

  request(full: boolean, start: CoalescedStart): Promise<void> {
    const queued = this.#queued;
    if (queued !== undefined) {
      queued.full ||= full;
      queued.start = start;
      return queued.promise;
    }
    const inFlight = this.#inFlight;
    if (inFlight === undefined) return this.#run(full, start);
    const waiting: QueuedRequest = {
      full,
      start,
      promise: inFlight
        .catch(() => undefined)
        .then(() => {
          this.#queued = undefined;
          return this.#run(waiting.full, waiting.start);
        }),
    };
    this.#queued = waiting;
    return waiting.promise;
  }

  #run(full: boolean, start: CoalescedStart): Promise<void> {
    const promise = start(full);
    this.#inFlight = promise;
    const clear = () => {
      if (this.#inFlight === promise) this.#inFlight = undefined;
    };
    promise.then(clear, clear);
    return promise;
  }
}

// The coalescer of `key` in `map`, created on first use.
export function coalescerOf(map: Map<string, RequestCoalescer>, key: string): RequestCoalescer {
  let coalescer = map.get(key);
  if (coalescer === undefined) {
    coalescer = new RequestCoalescer();
    map.set(key, coalescer);
  }
  return coalescer;
}
