// Every model of the session's account, built from the runs cached in the
// account database and the local copies, and the background sync of the
// account's runs into that database.
import { requestResult } from '../../core/idbPromises';
import {
  chooseLocalModel,
  forgetLocalModel,
  getLocalModel,
  listLocalModels,
  putLocalModel,
  refreshAllLocalProgress,
} from '../../core/localModels';
import type { RunEntryWire } from '../../core/runRecord';
import { readCachedRuns } from './cachedRuns';
import { Emitter } from './emitter';
import {
  applyChidRow,
  classicRunOrSkip,
  Model,
  putNewerRunEntries,
  putRunEntries,
  runUpdateMs,
  type ChidRow,
  type ClassicRun,
} from './model';
import { LocalRep } from './representations';
import type { Session } from './session';

export interface SyncOptions {
  force?: boolean;
}

const runsPerPage = 100;

interface BuiltRuns {
  runs: Map<string, ClassicRun>;
  // The newest update time among the runs.
  newest: number | undefined;
}

export class ModelList {
  readonly session: Session;
  readonly updated: Emitter<ModelList>;
  lastUpdate: number | undefined = undefined;
  // The runs read for one model, each with the update time of the row the
  // cache then holds: a listing asked before such a read may arrive after it,
  // and must not put an older row of the run back (a run that closed
  // meanwhile would show as open again).
  readAlone = new Map<string, number>();
  // The rows of the last read of the runs store, kept until this list next
  // writes to it (it is the store's only writer on this page): the opening's
  // model list and the first sync's bound then share one read.
  #rowsRead: Promise<RunEntryWire[]> | undefined = undefined;
  // The runs built from the last read, shared by every reader of that read
  // (the model pane and the core usage both read after a synchronisation);
  // dropped with the read when this list writes to the store.
  #built: { read: Promise<RunEntryWire[]>; building: Promise<BuiltRuns> } | undefined = undefined;

  constructor(session: Session) {
    this.session = session;
    this.updated = new Emitter<ModelList>(this);
  }

  async local(chid: string): Promise<LocalRep | undefined> {
    const row = await getLocalModel(this.session.db, chid);
    return row && LocalRep.fromRow(this.session, row);
  }

  // Each caller gets a map of its own; the runs in it are shared. The cached
  // runs are answered whether or not the service can be reached; the account
  // is asked of it all the same, as that is where an expired sign-in is
  // first noticed.
  async runs(): Promise<Map<string, ClassicRun>> {
    this.#askAccount();
    const { runs, newest } = await this.#builtRuns();
    this.#raise(newest);
    return new Map(runs);
  }

  #builtRuns(): Promise<BuiltRuns> {
    const read = this.#cachedRows();
    if (this.#built?.read === read) return this.#built.building;
    const building = read.then((rows) => this.#build(rows));
    this.#built = { read, building };
    return building;
  }

  #build(rows: RunEntryWire[]): BuiltRuns {
    const runs = new Map<string, ClassicRun>();
    let newest: number | undefined;
    for (const row of rows) {
      const run = classicRunOrSkip(this.session, row);
      if (!run) continue;
      runs.set(run.runId, run);
      const ms = runUpdateMs(run);
      if (ms !== undefined && (newest === undefined || ms > newest)) newest = ms;
    }
    return { runs, newest };
  }

  // Raises lastUpdate from the cached runs as `runs` does.
  async raiseFromCache(): Promise<void> {
    this.#askAccount();
    this.#raise((await this.#builtRuns()).newest);
  }

  #askAccount(): void {
    this.session.apiClient
      .accountId()
      .catch((error: unknown) => console.warn('could not ask for the account', error));
  }

  // A read of the whole runs store begun before this list was made (the page
  // asks for the cached runs of the account it opens as soon as it knows the
  // account): the list takes it as its last read. Nothing has written to the
  // store on this page before the list, its only writer, was made.
  takeRead(rows: Promise<RunEntryWire[]>): void {
    if (this.#rowsRead !== undefined) return;
    this.#keepRead(rows);
  }

  #raise(ms: number | undefined): void {
    if (ms !== undefined && (this.lastUpdate === undefined || ms > this.lastUpdate)) {
      this.lastUpdate = ms;
    }
  }

  // A read begun before a write answers what a read begun then would have:
  // the database runs transactions on one store in the order they were made.
  #cachedRows(): Promise<RunEntryWire[]> {
    return this.#rowsRead ?? this.#keepRead(readCachedRuns(this.session.db));
  }

  // A read that fails is not kept: the next reader reads again.
  #keepRead(read: Promise<RunEntryWire[]>): Promise<RunEntryWire[]> {
    this.#rowsRead = read;
    read.catch(() => {
      if (this.#rowsRead === read) this.#rowsRead = undefined;
    });
    return read;
  }

  // Every write to the runs store goes through here, before its transaction
  // is made.
  #writingRuns(): void {
    this.#rowsRead = undefined;
    this.#built = undefined;
  }

  async locals(): Promise<LocalRep[]> {
    const rows = await listLocalModels(this.session.db);
    return rows.map((row) => LocalRep.fromRow(this.session, row));
  }

  async models(): Promise<Map<string, Model>> {
    const models = new Map<string, Model>();
    const modelOf = (chid: string) => {
      let model = models.get(chid);
      if (!model) {
        model = new Model(this.session, chid);
        models.set(chid, model);
      }
      return model;
    };
    // The three stores are read at once; what was read is applied in order.
    const chidStore = this.session.db.transaction('chids', 'readonly').objectStore('chids');
    const [runs, locals, chidRows] = await Promise.all([
      this.runs(),
      this.locals(),
      requestResult(chidStore.getAll() as IDBRequest<ChidRow[]>),
    ]);
    for (const run of runs.values()) modelOf(run.chid).addRun(run);
    for (const local of locals) {
      if (local.dir) modelOf(local.chid).local = local;
    }
    for (const row of chidRows) {
      const model = models.get(row.chid);
      if (model) applyChidRow(model, row);
    }
    return models;
  }

  async updateRemote(): Promise<number | undefined> {
    this.lastUpdate = await this.syncDbRemote();
    return this.lastUpdate;
  }

  async syncDb(options: SyncOptions = {}): Promise<void> {
    await this.syncDbRemote(options);
    await refreshAllLocalProgress(this.session.db, this.session.host);
  }

  // One batch of runs into the database, in one transaction, but for the runs
  // whose row a read of their model stored later.
  writeBatch(batch: ClassicRun[]): Promise<void> {
    const kept = batch.filter((run) => {
      const alone = this.readAlone.get(run.runId);
      const ms = runUpdateMs(run);
      return alone === undefined || ms === undefined || ms >= alone;
    });
    if (kept.length > 0) this.#writingRuns();
    return putRunEntries(this.session.db, kept);
  }

  // The runs of one model, read for it alone, into the database.
  async storeModelRuns(runs: ClassicRun[]): Promise<void> {
    this.#writingRuns();
    const kept = await putNewerRunEntries(this.session.db, runs);
    for (const [runId, ms] of kept) {
      this.readAlone.set(runId, Math.max(ms, this.readAlone.get(runId) ?? ms));
    }
  }

  async syncDbRemote(options: SyncOptions = {}): Promise<number | undefined> {
    const pager = await this.session.apiClient.runs({
      limit: runsPerPage,
      updatedSince: options.force ? undefined : this.lastUpdate,
    });
    let count = 0;
    const chids = new Set<string>();
    // A run listed twice is written as its last row.
    const listed = new Map<string, ClassicRun>();
    let newest: number | undefined;
    for await (const record of pager) {
      const run = classicRunOrSkip(this.session, record);
      if (!run) continue;
      count += 1;
      chids.add(run.chid);
      listed.delete(run.runId);
      listed.set(run.runId, run);
      const ms = runUpdateMs(run);
      if (ms !== undefined && (newest === undefined || ms > newest)) newest = ms;
    }
    // Written only once the whole listing is in: the bound of the next sync is
    // raised from the newest cached run, and runs of a listing cut part-way
    // (the newest first) would raise it past runs never fetched.
    await this.writeBatch([...listed.values()]);
    console.log(`fetched ${count} runs of ${chids.size} models`);
    return newest;
  }

  async forgetLocal(chid: string): Promise<void> {
    await forgetLocalModel(this.session.db, this.session.host, chid);
    this.updated.notify();
  }

  async addLocalFromDir(chid: string, dir: string): Promise<void> {
    await putLocalModel(this.session.db, this.session.host, chid, dir);
    this.updated.notify();
  }

  async chooseLocal(): Promise<boolean> {
    const result = await chooseLocalModel(this.session.db, this.session.host);
    if (result === undefined) return false;
    if (!result.ok) {
      window.alert(['The model was not added.', ...result.errors].join('\n'));
      return false;
    }
    // The new copy is one of the list's models now.
    this.updated.notify();
    return true;
  }
}
