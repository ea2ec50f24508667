// The runs new to the cache, written while a run sync still lists: each
// page's new runs in a short transaction of its own, started as the page
// arrives, and taken out again when the sync fails or is abandoned. Runs the
// cache already holds are left to the sync's last write, so that no reader
// sees a cached run change before the sync has succeeded.
import type { RunEntryWire } from '../../core/runRecord';
import { addNewRuns, deleteRunsOnceStarted, onRereadWritten } from './cache';

// Per account, the taking back of the runs failed syncs added, while it goes
// on: a later sync's last write waits for it, so that it is not undone.
const takingBack = new Map<string, Set<Promise<void>>>();

export async function takenBack(accountId: string): Promise<void> {
  await Promise.all(takingBack.get(accountId) ?? []);
}

export class NewRunWrites {
  readonly #accountId: string;
  // The page writes, in the order of the pages; each answers the rows of the
  // runs the cache held.
  readonly #writes: Promise<RunEntryWire[]>[] = [];
  // The runs added that nothing else has written since.
  readonly #added = new Set<string>();
  // The runs added that a read of the run alone wrote afterwards.
  readonly #rewritten = new Set<string>();
  #failure: { error: unknown } | undefined;
  #takeBack: Promise<void> | undefined;
  readonly #stopWatching: () => void;

  readonly #written: () => void;

  // `written` is called after each page's write has ended.
  constructor(accountId: string, written: () => void) {
    this.#accountId = accountId;
    this.#written = written;
    this.#stopWatching = onRereadWritten(accountId, (runId) => {
      if (this.#added.delete(runId)) this.#rewritten.add(runId);
    });
  }

  // Starts the write of one page's rows without waiting for the pages before.
  write(rows: RunEntryWire[]): void {
    if (rows.length === 0 || this.#takeBack !== undefined) return;
    this.#writes.push(
      addNewRuns(this.#accountId, rows).then(
        ({ added, held }) => {
          for (const runId of added) this.#added.add(runId);
          this.#written();
          return held;
        },
        (error: unknown) => {
          this.#failure ??= { error };
          return [];
        },
      ),
    );
  }

  // Throws the error of the first page write that failed, if one has.
  throwIfFailed(): void {
    if (this.#failure !== undefined) throw this.#failure.error;
  }

  // Once every page write has ended: the rows of the runs the cache held, in
  // the order listed; then the ids of runs added that a read of the run alone
  // wrote since (the sync writes them again, as it does the held ones).
  async held(): Promise<{ held: RunEntryWire[]; rewritten: string[] }> {
    const held = (await Promise.all(this.#writes)).flat();
    this.throwIfFailed();
    return { held, rewritten: [...this.#rewritten] };
  }

  // The sync has stored its rows: what it added stays.
  keep(): void {
    this.#stopWatching();
  }

  // Waits for the page writes under way, then deletes in one transaction every
  // run they added, except a run a read of the run alone wrote meanwhile. No
  // page is written after it started. Never fails: a failure is logged, and
  // the sync fails with its own error anyway.
  takeBack(): Promise<void> {
    if (this.#takeBack !== undefined) return this.#takeBack;
    const accountId = this.#accountId;
    const pending = takingBack.get(accountId) ?? new Set<Promise<void>>();
    takingBack.set(accountId, pending);
    const taking = this.#deleteAdded().finally(() => {
      pending.delete(taking);
      if (pending.size === 0 && takingBack.get(accountId) === pending) takingBack.delete(accountId);
    });
    pending.add(taking);
    this.#takeBack = taking;
    return taking;
  }

  async #deleteAdded(): Promise<void> {
    try {
      await Promise.all(this.#writes);
      if (this.#added.size > 0) await deleteRunsOnceStarted(this.#accountId, () => this.#added);
    } catch (error) {
      console.error('Could not take back the runs of a failed run sync', error);
    } finally {
      this.#stopWatching();
    }
  }
}
