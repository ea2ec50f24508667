// The three representations of a model (the local folder, the service's
// storage, the running instance) and their file accessors.
import { readAnswerJson, readAnswerText } from '../../core/boundedAnswer';
import { readBoundedText } from '../../core/boundedText';
import { checkedChid } from '../../core/chid';
import type { LocalModel } from '../../core/localModels';
import { isErrorDocument } from '../../core/serviceErrors';
import type { RunProgress } from '../../core/runProgress';
import { invoke } from '../../core/shell';
import { readHrrCsv, type HrrSeries } from './hrr';
import type { Session } from './session';

export type FileType = 'err' | 'input' | 'out';
export type FileLocation = 'storage' | 'running';

export interface UploadRecord {
  id: string;
  status: string;
}

export abstract class RunFile {
  readonly chid: string;
  readonly file_type: FileType;
  lastModified: string | undefined = undefined;

  constructor(chid: string, fileType: FileType) {
    this.chid = chid;
    this.file_type = fileType;
  }

  abstract getCurrentText(): Promise<string | undefined>;
  abstract update(): Promise<string | undefined>;
}

export class LocalFile extends RunFile {
  readonly filepath: string;
  readonly #session: Session;

  constructor(session: Session, chid: string, fileType: FileType, filepath: string) {
    super(chid, fileType);
    this.#session = session;
    this.filepath = filepath;
  }

  getCurrentText(): Promise<string | undefined> {
    return this.update();
  }

  // A file that cannot be read (gone, unreadable) is reported and gives none.
  update(): Promise<string | undefined> {
    return this.#session.host.readTextFile(this.filepath);
  }
}

// The most of a service file that is read, shown and cached; a longer file
// keeps its beginning under a line that says so.
export const serviceFileBytes = 10 * 1024 * 1024;

async function boundedBodyText(response: Response): Promise<string> {
  if (response.body === null) return '';
  const { text, notes } = await readBoundedText(response.body, serviceFileBytes);
  return notes.length === 0 ? text : `${notes.join('\n')}\n\n${text}`;
}

// A run file kept by the service, cached per (run, location, file type).
abstract class ServiceFile extends RunFile {
  readonly session: Session;
  readonly run_id: string;
  etag: string | undefined = undefined;
  protected abstract readonly location: FileLocation;
  // Whether the held etag goes back to the service with the request.
  protected abstract readonly sendsEtag: boolean;

  constructor(session: Session, runId: string, chid: string, fileType: FileType) {
    super(chid, fileType);
    this.session = session;
    this.run_id = runId;
  }

  async getCurrentText(): Promise<string | undefined> {
    return (await this.session.getFile(this.run_id, this.location, this.file_type))?.text;
  }

  #fetch(etag: string | undefined): Promise<Response> {
    const path = `/runs/${this.run_id}/${this.file_type}?phase=${this.location}`;
    const headers: Record<string, string> = {};
    if (etag !== undefined && this.sendsEtag) headers.ETag = etag;
    return this.session.apiClient.request(path, { headers });
  }

  // Fetches the file and caches it. "Not modified" answers the cached text;
  // without a cached copy the file is asked for again in full. The etag
  // and modification time are taken only once the whole text is read and
  // cached. An error answer fails with the service's reason and leaves the
  // cache alone; a 401 also has the session look whether its sign-in has
  // expired.
  async update(): Promise<string | undefined> {
    let response = await this.#fetch(this.etag);
    if (response.status === 304) {
      const cached = await this.session.getFile(this.run_id, this.location, this.file_type);
      if (cached !== undefined) return cached.text;
      this.etag = undefined;
      response = await this.#fetch(undefined);
    }
    if (!response.ok) {
      if (response.status === 401) this.session.apiClient.checkSignIn();
      throw await refusal(response);
    }
    const text = await boundedBodyText(response);
    const etag = response.headers.get('ETag') ?? this.etag;
    const lastModified = this.modificationTime(response);
    await this.session.storeFile(
      this.run_id,
      this.location,
      this.file_type,
      this.chid,
      text,
      etag,
      lastModified,
    );
    this.etag = etag;
    this.lastModified = lastModified;
    return text;
  }

  protected abstract modificationTime(response: Response): string | undefined;
}

export class StoredFile extends ServiceFile {
  protected readonly location = 'storage';
  protected readonly sendsEtag = true;

  protected modificationTime(response: Response): string | undefined {
    return response.headers.get('last-modified') ?? this.lastModified;
  }
}

export class RunningFile extends ServiceFile {
  protected readonly location = 'running';
  protected readonly sendsEtag = false;

  protected modificationTime(): string | undefined {
    return undefined;
  }
}

export abstract class Representation {
  readonly chid: string;
  progress: RunProgress | undefined;
  abstract readonly errFile: RunFile;
  abstract readonly inputFile: RunFile;
  abstract readonly outFile: RunFile;

  constructor(chid: string, progress: RunProgress | undefined) {
    this.chid = chid;
    this.progress = progress;
  }
}

// Local paths are joined with "/" whatever the folder's separator.
function localPath(dir: string, name: string): string {
  return dir.endsWith('/') || dir.endsWith('\\') ? dir + name : `${dir}/${name}`;
}

export class LocalRep extends Representation {
  readonly dir: string;
  readonly errFile: LocalFile;
  readonly inputFile: LocalFile;
  readonly outFile: LocalFile;

  constructor(session: Session, chid: string, dir: string, progress?: RunProgress) {
    super(checkedChid(chid), progress);
    this.dir = dir;
    this.errFile = new LocalFile(session, chid, 'err', localPath(dir, `${chid}.err`));
    this.inputFile = new LocalFile(session, chid, 'input', localPath(dir, `${chid}.fds`));
    this.outFile = new LocalFile(session, chid, 'out', localPath(dir, `${chid}.out`));
  }

  static fromRow(session: Session, row: LocalModel): LocalRep {
    return new LocalRep(session, row.chid, row.dir, row.progress);
  }

  get row(): LocalModel {
    return { chid: this.chid, dir: this.dir, progress: this.progress };
  }

  // The HRR series of the folder's _hrr.csv; a failed read fails.
  async getHRR(): Promise<HrrSeries | undefined> {
    const text = await invoke<string>('get_file', {
      path: localPath(this.dir, `${this.chid}_hrr.csv`),
    });
    if (!text) return undefined;
    return readHrrCsv(text).HRR;
  }
}

// The representation of a run that the service keeps. Its files are made
// when first asked for (the page holds every cached run, and opens few), and
// each then lives as long as the representation.
abstract class ServiceRep<F extends ServiceFile> extends Representation {
  readonly run_id: string;
  #files: Partial<Record<FileType, F>> | undefined = undefined;

  constructor(runId: string, chid: string, progress: RunProgress | undefined) {
    super(chid, progress);
    this.run_id = runId;
  }

  protected abstract makeFile(fileType: FileType): F;

  #file(fileType: FileType): F {
    this.#files ??= {};
    return (this.#files[fileType] ??= this.makeFile(fileType));
  }

  get errFile(): F {
    return this.#file('err');
  }

  get inputFile(): F {
    return this.#file('input');
  }

  get outFile(): F {
    return this.#file('out');
  }

  get runId(): string {
    return this.run_id;
  }
}

export class StoredRep extends ServiceRep<StoredFile> {
  readonly session: Session;

  constructor(session: Session, runId: string, chid: string, progress?: RunProgress) {
    super(runId, chid, progress);
    this.session = session;
  }

  protected makeFile(fileType: FileType): StoredFile {
    return new StoredFile(this.session, this.run_id, this.chid, fileType);
  }
}

function nonEmpty(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

// The reason the service gave for refusing a command, as its error document
// (or the error body of a 401) tells it, else the status and the body.
export async function refusal(response: Response): Promise<Error> {
  const body = await readAnswerText(response);
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    value = undefined;
  }
  const error = (isErrorDocument(value) ? value.errors[0] : value) as
    { title?: unknown; detail?: unknown } | undefined;
  const reason =
    nonEmpty(error?.detail) ??
    nonEmpty(error?.title) ??
    `${response.status}: ${response.statusText}: ${body}`;
  return new Error(reason, { cause: value });
}

async function answerData<T>(response: Response): Promise<T | undefined> {
  if (!response.ok) throw await refusal(response);
  return ((await readAnswerJson(response)) as { data?: T } | null)?.data;
}

export class RunningRep extends ServiceRep<RunningFile> {
  readonly session: Session | undefined;
  readonly user: string | undefined;

  constructor(
    session: Session,
    runId: string,
    chid: string,
    user: string | null | undefined,
    progress?: RunProgress,
  ) {
    super(runId, chid, progress);
    this.session = session;
    this.user = user ?? undefined;
  }

  protected makeFile(fileType: FileType): RunningFile {
    // Every running representation is made with its session.
    return new RunningFile(this.session as Session, this.run_id, this.chid, fileType);
  }

  #client() {
    if (!this.session) throw new Error('No session');
    return this.session.apiClient;
  }

  // Answers whether the command was sent; a refusal fails with its reason.
  async #command(question: string, action: 'stop' | 'kill'): Promise<boolean> {
    if (!window.confirm(question)) return false;
    const response = await this.#client().request(`/runs/${this.run_id}/${action}`, {
      method: 'PUT',
    });
    if (!response.ok) throw await refusal(response);
    await response.body?.cancel();
    return true;
  }

  stop(): Promise<boolean> {
    return this.#command(`Stop the running instance for ${this.chid}?`, 'stop');
  }

  kill(): Promise<boolean> {
    return this.#command(`Kill the running instance for ${this.chid}?`, 'kill');
  }

  async uploadResults(): Promise<UploadRecord | undefined> {
    const response = await this.#client().request(`/runs/${this.run_id}/uploads`, {
      method: 'POST',
    });
    return answerData<UploadRecord>(response);
  }

  async uploadResultsProgress(runId: string, uploadId: string): Promise<UploadRecord | undefined> {
    const response = await this.#client().request(`/runs/${runId}/uploads/${uploadId}`);
    return answerData<UploadRecord>(response);
  }
}
