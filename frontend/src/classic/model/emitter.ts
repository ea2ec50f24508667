// Change notifications of the classic page's watched objects, and the
// message sink of a long action.

export type EmitterListener<S> = (sender: S) => void;

export class Emitter<S> {
  readonly sender: S;
  #listeners = new Map<number, EmitterListener<S>>();
  #next = 0;

  constructor(sender: S) {
    this.sender = sender;
  }

  // Answers the function that detaches this listener again.
  attach(listener: EmitterListener<S>): () => void {
    const key = this.#next;
    this.#next += 1;
    this.#listeners.set(key, listener);
    return () => {
      this.#listeners.delete(key);
    };
  }

  // Calls every listener in order of attachment; the event has no payload.
  notify(): void {
    for (const listener of [...this.#listeners.values()]) listener(this.sender);
  }
}

export class ProgressIndicator {
  readonly #callback: (text: string) => void;

  constructor(callback?: (text: string) => void) {
    this.#callback = callback ?? ((text) => console.log(text));
  }

  setMessage(text: string): void {
    this.#callback(text);
  }

  set message(text: string) {
    this.#callback(text);
  }
}
