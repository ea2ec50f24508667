// The classic page's long actions, watched in its transaction list: an
// upload of a running run's results to storage, a submission of a local
// input file, and a download of stored results into the local folder.
import { getLocalModel } from '../../core/localModels';
import { downloadEnded, downloadStarted } from '../../core/runningDownloads';
import type { RunEntryWire } from '../../core/runRecord';
import { isErrorDocument } from '../../core/serviceErrors';
import { invoke, listen } from '../../core/shell';
import { downloadLineText } from './downloadLine';
import { Emitter, ProgressIndicator } from './emitter';
import { noStoredResultsText, type Model } from './model';
import type { RunningRep } from './representations';
import type { Session } from './session';

export type TransactionStatus = 'pending' | 'inprogress' | 'failed' | 'succeeded';
export type TransactionLocation = 'local' | 'remote';

export const instanceTypes = ['Cores1', 'Cores2', 'Cores4', 'Cores8', 'Cores16', 'Cores32'];

function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export function drawTransactionId(chid: string | undefined): string {
  return `${chid ?? 'x'}-${Math.round(Math.random() * 10000)}`;
}

export abstract class Transaction {
  readonly model: Model;
  readonly id: string;
  abstract readonly location: TransactionLocation;
  #status: TransactionStatus = 'pending';
  #progressLine = '';
  #notes = '';
  readonly begun: Emitter<Transaction>;
  readonly failure: Emitter<Transaction>;
  readonly success: Emitter<Transaction>;
  readonly updated: Emitter<Transaction>;

  constructor(model: Model, id: string) {
    this.model = model;
    this.id = id;
    this.begun = new Emitter<Transaction>(this);
    this.failure = new Emitter<Transaction>(this);
    this.success = new Emitter<Transaction>(this);
    this.updated = new Emitter<Transaction>(this);
    // Attached first, so that the status has changed when others hear of it.
    this.begun.attach(() => (this.status = 'inprogress'));
    this.failure.attach(() => (this.status = 'failed'));
    this.success.attach(() => (this.status = 'succeeded'));
  }

  // Each change of the status or of a text is told to the watchers.
  get status(): TransactionStatus {
    return this.#status;
  }

  set status(status: TransactionStatus) {
    this.#status = status;
    this.updated.notify();
  }

  get progressLine(): string {
    return this.#progressLine;
  }

  set progressLine(text: string) {
    this.#progressLine = text;
    this.updated.notify();
  }

  get notes(): string {
    return this.#notes;
  }

  set notes(text: string) {
    this.#notes = text;
    this.updated.notify();
  }

  get finished(): boolean {
    return this.status === 'failed' || this.status === 'succeeded';
  }

  // A finished transaction stays as it ended.
  protected markBegun(): void {
    if (!this.finished) this.begun.notify();
  }

  protected fail(): void {
    if (!this.finished) this.failure.notify();
  }

  protected succeed(): void {
    if (!this.finished) this.success.notify();
  }

  updateProgressLine(text: string): void {
    this.progressLine = text;
  }
}

export class UploadToStorageTransaction extends Transaction {
  readonly location = 'remote';
  readonly #pollMs: number;

  constructor(model: Model, id: string, pollMs: number) {
    super(model, id);
    this.#pollMs = pollMs;
  }

  async start(): Promise<void> {
    const rep = this.model.running;
    this.progressLine = 'Issuing command...';
    this.notes = '';
    let record;
    try {
      if (!rep) throw new Error(`${this.model.chid} has no running instance.`);
      record = await rep.uploadResults();
    } catch (error) {
      console.warn(`could not ask for the upload of ${this.model.chid}`, error);
      this.notes = errorText(error);
      this.fail();
      return;
    }
    this.notes = 'Uploading to storage...';
    this.markBegun();
    if (!record) {
      this.notes = 'The service gave no upload record.';
      this.fail();
      return;
    }
    this.updateProgressLine(record.status);
    const status = await this.#status(rep, record.id);
    if (!status) return;
    this.updateProgressLine(status.status);
    await this.#poll(rep, status.id, 0);
  }

  // The upload's record; a failed request or an answer without a record
  // fails the transaction and answers none.
  async #status(rep: RunningRep, uploadId: string) {
    try {
      const record = await rep.uploadResultsProgress(rep.run_id, uploadId);
      if (record) return record;
      console.warn(`the service gave no upload record for ${this.model.chid}`);
      this.notes = 'The service gave no upload record.';
    } catch (error) {
      console.warn(`could not read the upload of ${this.model.chid}`, error);
      this.notes = errorText(error);
    }
    this.fail();
    return undefined;
  }

  async #poll(rep: RunningRep, uploadId: string, counter: number): Promise<void> {
    const record = await this.#status(rep, uploadId);
    if (!record) return;
    switch (record.status) {
      case 'running': {
        const next = (counter + 1) % 3;
        this.updateProgressLine(`In progress${'.'.repeat(next + 1)}`);
        setTimeout(() => void this.#poll(rep, uploadId, next), this.#pollMs);
        return;
      }
      case 'completed':
        this.notes = 'Uploaded to storage.';
        this.updateProgressLine('Completed.');
        this.succeed();
        return;
      case 'failed':
        this.updateProgressLine('Failed.');
        this.fail();
        return;
      default:
        this.updateProgressLine(String(record.status));
        this.fail();
    }
  }
}

export class Submission {
  readonly session: Session;
  model: Model;
  readonly project: string;
  readonly instanceType: string;
  readonly fdsVersion: string;
  launched = false;
  inputScript: string | undefined = undefined;

  constructor(
    session: Session,
    model: Model,
    project: string,
    instanceType: string,
    fdsVersion: string,
  ) {
    this.session = session;
    this.model = model;
    this.project = project;
    this.instanceType = instanceType;
    this.fdsVersion = fdsVersion;
  }

  async loadLocalInputFile(): Promise<void> {
    const text = await this.model.local?.inputFile.update();
    if (!text) throw new Error('no local input');
    this.inputScript = text;
  }

  async launch(): Promise<RunEntryWire | undefined> {
    if (this.launched) {
      console.error('submission already launched');
      return undefined;
    }
    this.launched = true;
    const project = this.project.trim();
    return this.session.apiClient.newRun(
      {
        chid: this.model.chid,
        fds_version: this.fdsVersion,
        instance_type: this.instanceType,
        ...(project === '' ? {} : { project }),
      },
      this.inputScript ?? '',
    );
  }
}

export class SubmissionTransaction extends Transaction {
  readonly location = 'local';
  readonly submission: Submission;

  constructor(model: Model, id: string, submission: Submission) {
    super(model, id);
    this.submission = submission;
  }

  async start(indicator: ProgressIndicator): Promise<void> {
    const { submission } = this;
    try {
      indicator.setMessage('Building submission...');
      submission.model = this.model;
      indicator.setMessage('Loading input file...');
      await submission.loadLocalInputFile();
      indicator.setMessage('Launching...');
      const run = await submission.launch();
      indicator.setMessage('Launched.');
      if (run?.run_id) this.notes = `Run Id.: ${run.run_id}`;
      this.succeed();
    } catch (failure) {
      console.warn(`the submission of ${this.model.chid} failed`, failure);
      if (!(failure instanceof Error)) {
        this.notes = 'An error occured';
      } else if (isErrorDocument(failure.cause)) {
        const first = failure.cause.errors[0];
        this.progressLine = first?.title ?? 'An error has occured';
        this.notes = first?.detail ?? '';
      }
      this.fail();
    }
  }
}

export class DownloadTransaction extends Transaction {
  readonly location = 'local';
  readonly session: Session;

  constructor(model: Model, id: string, session: Session) {
    super(model, id);
    this.session = session;
  }

  async start(indicator: ProgressIndicator): Promise<void> {
    const { chid } = this.model;
    indicator.setMessage('Locating in storage...');
    const busy = this.session.tList.transactions.some(
      (other) =>
        other !== this &&
        other.model.chid === chid &&
        (other.status === 'pending' || other.status === 'inprogress'),
    );
    if (busy) {
      console.warn(`${chid} is busy with another transaction; the download is not started`);
      this.notes = 'Download already in progress';
      this.progressLine = 'Download not started';
      this.fail();
      return;
    }
    if (!this.model.local) {
      this.notes = `Error: ${chid} has no local copy`;
      this.fail();
      return;
    }
    try {
      await this.#job();
    } catch (failure) {
      this.#end(indicator, errorText(failure));
      this.fail();
      return;
    }
    this.#end(indicator, 'Download complete.');
    this.succeed();
    try {
      await this.session.host.notify(`${chid} downloaded`, 'The download has completed');
    } catch (error) {
      console.warn('could not notify', error);
    }
  }

  // The notes tell what is under way; once it is over the outcome alone
  // shows.
  #end(indicator: ProgressIndicator, outcome: string): void {
    this.notes = '';
    indicator.setMessage(outcome);
  }

  async #job(): Promise<void> {
    const { chid } = this.model;
    const row = await getLocalModel(this.session.db, chid);
    if (!row) throw new Error('no local');
    const run = await this.model.downloadableRun();
    if (!run) throw new Error(noStoredResultsText(chid));
    // Events that follow the command's answer are not shown: the outcome is.
    const unlisten = await listen('download-progress', (payload) => {
      const line = downloadLineText(payload);
      if (line?.transactionId === this.id && !this.finished) this.updateProgressLine(line.text);
    });
    downloadStarted();
    try {
      await invoke('download', { runId: run.runId, dir: row.dir, transactionId: this.id });
    } finally {
      downloadEnded();
      unlisten();
    }
  }
}

export class TransactionList {
  readonly transactions: Transaction[] = [];
  readonly updated: Emitter<TransactionList>;

  constructor() {
    this.updated = new Emitter<TransactionList>(this);
  }

  // An id that no transaction of the list has, so that the download events
  // of one transaction never reach another.
  #newId(chid: string): string {
    let id = drawTransactionId(chid);
    for (let i = 0; i < 100 && this.transactions.some((t) => t.id === id); i++) {
      id = drawTransactionId(chid);
    }
    return id;
  }

  #add<T extends Transaction>(transaction: T): T {
    this.transactions.push(transaction);
    this.updated.notify();
    return transaction;
  }

  addEC2ToS3(model: Model): UploadToStorageTransaction {
    return this.#add(
      new UploadToStorageTransaction(model, this.#newId(model.chid), model.session.uploadPollMs),
    );
  }

  addSubmission(model: Model, submission: Submission): SubmissionTransaction {
    return this.#add(new SubmissionTransaction(model, this.#newId(model.chid), submission));
  }

  addS3ToLocal(session: Session, model: Model): DownloadTransaction {
    return this.#add(new DownloadTransaction(model, this.#newId(model.chid), session));
  }

  remove(id: string): void {
    const at = this.transactions.findIndex((t) => t.id === id);
    if (at >= 0) this.transactions.splice(at, 1);
  }
}

export function startSubmission(
  session: Session,
  model: Model,
  submission: Submission,
  onSuccess?: () => void,
): SubmissionTransaction {
  const transaction = session.tList.addSubmission(model, submission);
  transaction.notes = 'Building submission';
  transaction.progressLine = 'Starting...';
  const indicator = new ProgressIndicator((text) => transaction.updateProgressLine(text));
  if (onSuccess) transaction.success.attach(() => onSuccess());
  void transaction.start(indicator);
  return transaction;
}
