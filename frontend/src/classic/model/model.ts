// A simulation as the classic page shows it: every cached run of one CHID
// with its stored and running representations, and the local copy.
import { checkedChid } from '../../core/chid';
import { putInChunks } from '../../core/chunkedPuts';
import { requestResult, transactionDone } from '../../core/idbPromises';
import { getLocalModel, refreshLocalProgress } from '../../core/localModels';
import { RunProgress, type PresenceProgressWire } from '../../core/runProgress';
import { RunRecord, runEntry, type RunEntryWire } from '../../core/runRecord';
import { isComplete, runStatus, type RunEventName, type RunStatus } from '../../core/runStatus';
import { Emitter, ProgressIndicator } from './emitter';
import { LocalRep, RunningRep, StoredRep } from './representations';
import type { Session } from './session';
import type { DownloadTransaction } from './transactions';

export interface ChidRow {
  chid: string;
  deprecated: unknown;
}

function presenceProgress(presence: PresenceProgressWire | undefined): RunProgress | undefined {
  return presence?.sim ? new RunProgress(presence) : undefined;
}

export class ClassicRun extends RunRecord {
  readonly storedRep: StoredRep | undefined;
  readonly runningRep: RunningRep | undefined;

  // Throws for an entry that is not a run, and for a run whose CHID cannot
  // name the files of a local copy.
  constructor(session: Session, entry: RunEntryWire) {
    if (typeof entry?.run_id !== 'string' || typeof entry.sim_id?.chid !== 'string') {
      throw new TypeError('not a run entry');
    }
    checkedChid(entry.sim_id.chid);
    super(entry);
    // Only runs that can be cached are taken.
    checkCacheable(this);
    const { run_id: runId } = entry;
    const chid = this.chid;
    this.storedRep = entry.stored?.present
      ? new StoredRep(session, runId, chid, presenceProgress(entry.stored))
      : undefined;
    const running = entry.running?.present === true;
    this.runningRep =
      running || this.isOpen
        ? new RunningRep(
            session,
            runId,
            chid,
            entry.username,
            running ? presenceProgress(entry.running) : undefined,
          )
        : undefined;
  }
}

// The cached row of a run. A run without an open time is kept without one
// (the store's open_time index leaves it out); any other date that cannot be
// read throws a RangeError.
export function runRow(run: RunRecord): RunEntryWire {
  if (!Number.isNaN(run.openTime.getTime())) return runEntry(run);
  const timed = { ...run, openTime: new Date(0) } as RunRecord;
  return { ...runEntry(timed), open_time: undefined };
}

// Throws the RangeError that writing the run's row would throw: a date that
// cannot be read (but for a missing open time, see runRow).
function checkCacheable(run: RunRecord): void {
  checkTime(run.closeTime);
  checkTime(run.archived);
  checkTime(run.updateTime);
}

function checkTime(time: Date | undefined): void {
  if (time !== undefined && Number.isNaN(time.getTime()))
    throw new RangeError('Invalid time value');
}

// Builds the run of an entry, or warns and answers none.
export function classicRunOrSkip(
  session: Session,
  entry: RunEntryWire | RunRecord,
): ClassicRun | undefined {
  try {
    return new ClassicRun(session, entry instanceof RunRecord ? runRow(entry) : entry);
  } catch (error) {
    console.warn('skipping a run entry that cannot be read', error);
    return undefined;
  }
}

// A run's update time in milliseconds, or none.
export function runUpdateMs(run: RunRecord | RunEntryWire): number | undefined {
  const ms =
    run instanceof RunRecord ? run.updateTime?.getTime() : Date.parse(run.update_time ?? '');
  return ms === undefined || Number.isNaN(ms) ? undefined : ms;
}

// Stores the runs, leaving a cached row in place where it is newer than the
// run read (a listing asked later may have been stored first); answers the
// update time of the row the cache then holds for each run, where it has one.
export async function putNewerRunEntries(
  db: IDBDatabase,
  runs: Iterable<RunRecord>,
): Promise<Map<string, number>> {
  const kept = new Map<string, number>();
  const transaction = db.transaction('runs', 'readwrite');
  const done = transactionDone(transaction);
  const store = transaction.objectStore('runs');
  try {
    for (const run of runs) {
      const row = runRow(run);
      const read = store.get(run.runId) as IDBRequest<RunEntryWire | undefined>;
      read.onsuccess = () => {
        const heldMs = read.result === undefined ? undefined : runUpdateMs(read.result);
        const rowMs = runUpdateMs(run);
        const newerHeld = heldMs !== undefined && rowMs !== undefined && heldMs > rowMs;
        if (!newerHeld) store.put(row);
        const ms = newerHeld ? heldMs : rowMs;
        if (ms !== undefined) kept.set(run.runId, ms);
      };
    }
  } catch (error) {
    transaction.abort();
    await done.catch(() => {});
    throw error;
  }
  await done;
  return kept;
}

// How many rows are put at once, the page drawing between them.
const runsPutPerChunk = 500;

// Puts every run's row in one transaction; a row that cannot be put aborts it
// (nothing is written) and fails the call with its own error.
export async function putRunEntries(db: IDBDatabase, runs: Iterable<RunRecord>): Promise<void> {
  const transaction = db.transaction('runs', 'readwrite');
  const done = transactionDone(transaction);
  const store = transaction.objectStore('runs');
  const puts = putInChunks(transaction, [...runs], runsPutPerChunk, (run) =>
    store.put(runRow(run)),
  );
  try {
    await done;
  } catch (error) {
    const failure = puts.failure();
    throw failure === undefined ? error : failure.error;
  }
}

export function applyChidRow(model: Model, row: ChidRow | undefined): void {
  if (typeof row?.deprecated === 'boolean') model.deprecatedOverride = row.deprecated;
}

export async function putChidRow(db: IDBDatabase, chid: string, deprecated: boolean) {
  const transaction = db.transaction('chids', 'readwrite');
  transaction.objectStore('chids').put({ chid, deprecated });
  await transactionDone(transaction);
}

function orderTime(time: Date): number {
  const ms = time.getTime();
  return Number.isNaN(ms) ? -Infinity : ms;
}

export function noStoredResultsText(chid: string): string {
  return `${chid} has no stored results to download yet.`;
}

export class Model {
  readonly chid: string;
  readonly session: Session;
  readonly runs = new Map<string, ClassicRun>();
  // (run id, open time) ascending; runs without an open time first.
  readonly runOrder: { runId: string; openTime: number }[] = [];
  local: LocalRep | undefined = undefined;
  deprecatedOverride: boolean | undefined = undefined;
  // The events of the latest run, once read (only for a run that closed
  // without results: they tell whether it was killed).
  latestEvents: { runId: string; events: readonly RunEventName[] } | undefined = undefined;
  readonly updated: Emitter<Model>;

  constructor(session: Session, chid: string) {
    this.session = session;
    this.chid = chid;
    this.updated = new Emitter<Model>(this);
  }

  latestRun(): ClassicRun | undefined {
    const last = this.runOrder.at(-1);
    return last && this.runs.get(last.runId);
  }

  // What the latest run is now (its events, where read, tell a kill).
  get latestStatus(): RunStatus | undefined {
    const run = this.latestRun();
    if (run === undefined) return undefined;
    const known = this.latestEvents?.runId === run.runId ? this.latestEvents.events : undefined;
    return runStatus(run, run.isOpen ? undefined : known);
  }

  // Reads the events of the latest run when it closed without results and
  // they are not known yet, so that a kill is told as one.
  async learnHowLatestEnded(): Promise<void> {
    const run = this.latestRun();
    if (run === undefined || run.isOpen || run.storedRep !== undefined) return;
    if (this.latestEvents?.runId === run.runId) return;
    const events = await this.session.apiClient.events<RunEventName[]>(run.runId);
    this.latestEvents = { runId: run.runId, events: Array.isArray(events) ? events : [] };
    this.updated.notify();
  }

  get archived(): boolean {
    return this.latestRun()?.isArchived ?? false;
  }

  get deprecated(): boolean {
    if (this.deprecatedOverride !== undefined) return this.deprecatedOverride;
    return Boolean(this.latestRun()?.deprecated);
  }

  *#newestFirst(): Generator<ClassicRun> {
    for (let i = this.runOrder.length - 1; i >= 0; i--) {
      const run = this.runs.get(this.runOrder[i].runId);
      if (run) yield run;
    }
  }

  // The newest run that has results in storage: a newer run that has none
  // yet (queued, running, killed) does not hide them.
  get stored(): StoredRep | undefined {
    for (const run of this.#newestFirst()) if (run.storedRep) return run.storedRep;
    return undefined;
  }

  // The newest run whose results can be downloaded: closed with them in
  // storage, and a snapshot of them taken. A run still storing its results
  // is closed with them present but has no snapshot yet, which only the
  // service can tell.
  async downloadableRun(): Promise<ClassicRun | undefined> {
    for (const run of this.#newestFirst()) {
      if (!isComplete(run)) continue;
      const snapshot: unknown = await this.session.apiClient.latestSnapshot(run.runId);
      if (typeof snapshot === 'string' && snapshot !== '') return run;
    }
    return undefined;
  }

  get running(): RunningRep | undefined {
    return this.latestRun()?.runningRep;
  }

  getRep(kind: string): LocalRep | StoredRep | RunningRep | undefined {
    if (kind === 'local') return this.local;
    if (kind === 'stored') return this.stored;
    if (kind === 'running') return this.running;
    return undefined;
  }

  get hasLocal(): boolean {
    return this.local !== undefined;
  }

  get hasStored(): boolean {
    return this.stored !== undefined;
  }

  get hasRunning(): boolean {
    return this.running !== undefined || this.latestRun()?.isOpen === true;
  }

  addRun(run: ClassicRun): void {
    if (run.chid !== this.chid) throw new Error(`Incorrect CHID, ${this.chid} !== ${run.chid}`);
    const order = this.runOrder;
    if (this.runs.has(run.runId)) {
      order.splice(
        order.findIndex((pair) => pair.runId === run.runId),
        1,
      );
    }
    this.runs.set(run.runId, run);
    const openTime = orderTime(run.openTime);
    // After every pair of an earlier or the same open time: the first pair
    // that opened later, found by halving (the order is sorted).
    let low = 0;
    let high = order.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (order[middle].openTime > openTime) high = middle;
      else low = middle + 1;
    }
    order.splice(low, 0, { runId: run.runId, openTime });
  }

  // Takes what a fresh reading of this CHID holds (runs, local copy, mark),
  // so that whoever shows this object follows the model as it is now.
  refreshFrom(fresh: Model): void {
    this.runs.clear();
    for (const [runId, run] of fresh.runs) this.runs.set(runId, run);
    this.runOrder.splice(0, this.runOrder.length, ...fresh.runOrder);
    this.local = fresh.local;
    if (fresh.deprecatedOverride !== undefined) this.deprecatedOverride = fresh.deprecatedOverride;
    this.updated.notify();
  }

  async forgetLocal(): Promise<void> {
    await this.session.mList.forgetLocal(this.chid);
    this.local = undefined;
    this.updated.notify();
    this.session.mList.updated.notify();
  }

  // The panes follow the run once the upload has ended, whatever its end; a
  // finished upload then tells where the run stands.
  ec2ToS3(): void {
    const transaction = this.session.tList.addEC2ToS3(this);
    transaction.success.attach(() => {
      void this.#follow().then(() => {
        const run = this.latestRun();
        if (run?.isOpen)
          transaction.notes = `Uploaded to storage. ${this.chid} is still running: the Storage pane follows once its results are stored.`;
        else if (run?.storedRep !== undefined)
          transaction.notes = 'Uploaded to storage: the results are stored.';
      });
    });
    transaction.failure.attach(() => void this.#follow());
    void transaction.start();
  }

  // Stops or kills the running instance, when the user agrees; answers the
  // outcome to show (the service's reason for a refusal included), or none
  // when the user said no. The model then follows the run's new state.
  async commandRunning(action: 'stop' | 'kill'): Promise<string | undefined> {
    const rep = this.running;
    if (!rep) return undefined;
    let outcome: string;
    try {
      if (!(await rep[action]())) return undefined;
      outcome =
        action === 'stop'
          ? `The running instance for ${this.chid} is stopping.`
          : `The running instance for ${this.chid} was killed.`;
    } catch (error) {
      const reason = error instanceof Error ? error.message : String(error);
      outcome = `Could not ${action} the running instance for ${this.chid}: ${reason}`;
    }
    await this.#follow();
    return outcome;
  }

  async #follow(): Promise<void> {
    try {
      await this.syncModel();
    } catch (error) {
      console.warn(`could not refresh ${this.chid}`, error);
    }
  }

  s3ToLocal(): DownloadTransaction | undefined {
    if (!this.local) {
      window.alert('No local destination exists. Try adding a local version.');
      return undefined;
    }
    const transaction = this.session.tList.addS3ToLocal(this.session, this);
    transaction.notes = 'Downloading from Storage to Local...';
    transaction.progressLine = 'Starting...';
    void transaction.start(new ProgressIndicator((text) => transaction.updateProgressLine(text)));
    return transaction;
  }

  // Marked at once; the service is told of every run together and the mark
  // is kept in the database only when each of them answered well.
  async deprecate(): Promise<void> {
    this.deprecatedOverride = true;
    const api = this.session.apiClient;
    await Promise.all([...this.runs.keys()].map((runId) => api.deprecate(runId)));
    await putChidRow(this.session.db, this.chid, true);
  }

  async undeprecate(): Promise<void> {
    this.deprecatedOverride = false;
    await putChidRow(this.session.db, this.chid, false);
  }

  async syncFromDb(): Promise<void> {
    const db = this.session.db;
    const row = await getLocalModel(db, this.chid);
    if (row) this.local = LocalRep.fromRow(this.session, row);
    const chidStore = db.transaction('chids', 'readonly').objectStore('chids');
    applyChidRow(this, await requestResult(chidStore.get(this.chid) as IDBRequest<ChidRow>));
  }

  async syncModel(): Promise<void> {
    const { session } = this;
    let pager;
    try {
      pager = await session.apiClient.runs({ chid: this.chid });
    } catch (error) {
      console.warn(`could not list the runs of ${this.chid}`, error);
    }
    if (pager) {
      const added: ClassicRun[] = [];
      for await (const record of pager) {
        const run = classicRunOrSkip(session, record);
        if (!run) continue;
        this.addRun(run);
        added.push(run);
      }
      await session.mList.storeModelRuns(added);
    }
    if (this.local) {
      const refreshed = await refreshLocalProgress(session.db, session.host, this.local.row);
      this.local.progress = refreshed.progress;
    }
    this.updated.notify();
  }
}
