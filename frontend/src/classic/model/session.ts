// One signed-in account of the classic page: its database, credential and
// service client, its models and transactions, the file cache, the core
// usage, the outstanding balance, the client-version check, the detection
// of an expired sign-in, and the service asked again while it cannot be
// reached.
import { valid as validVersion, lt as versionBefore } from 'semver';
import { apiBaseUrl } from '../../core/apiBase';
import { ApiClient } from '../../core/apiClient';
import { fetchAnswer, readAnswerJson } from '../../core/boundedAnswer';
import { tokenProviderFor, type CredentialSet } from '../../core/credentials';
import type { CredentialStore } from '../../core/credentialStore';
import { desktopAdapter, type DesktopAdapter } from '../../core/desktopAdapter';
import { requestResult, transactionDone } from '../../core/idbPromises';
import { resourcesInUse } from '../../core/resourcesInUse';
import { retryWhileUnreachable } from '../../core/reachRetry';
import { invokePlugin } from '../../core/shell';
import { Emitter } from './emitter';
import { ModelList } from './modelList';
import type { FileLocation, FileType } from './representations';
import { TransactionList } from './transactions';

export interface CachedFile {
  file_id: string;
  run_id: string;
  location: FileLocation;
  file_type: FileType;
  chid: string;
  text: string;
  etag: string | undefined;
  lastModified: string | undefined;
}

export interface Usage {
  used_cores: number;
  reserved_cores: number;
}

export interface VersionCheck {
  clientVersion: string;
  serverVersion: unknown;
  minClientVersion: unknown;
  outdated: boolean;
}

export interface SessionOptions {
  // The service's API base; the root of its host answers the version check.
  apiBase?: string;
  host?: DesktopAdapter;
  // Milliseconds between two looks at a running upload.
  uploadPollMs?: number;
}

export class SessionApiClient extends ApiClient {
  onMeUnauthorized: (() => void) | undefined;
  #signInCheck: Promise<void> | undefined;

  constructor(config: CredentialSet, apiBase: string, onMeUnauthorized?: () => void) {
    super(tokenProviderFor(config.credentials), { api_endpoint: apiBase });
    this.onMeUnauthorized = onMeUnauthorized;
  }

  // Only GET "/me" answering 401 means the sign-in itself has expired.
  override async request(path: string, options: RequestInit = {}): Promise<Response> {
    const response = await super.request(path, options);
    if (response.status === 401 && path.replace(/^\//, '') === 'me') this.onMeUnauthorized?.();
    return response;
  }

  // Another request answered 401: GET "/me" tells whether the sign-in has
  // expired. One look at a time; a look that fails is reported.
  checkSignIn(): void {
    if (this.#signInCheck) return;
    this.#signInCheck = this.request('/me')
      .then((response) => response.body?.cancel())
      .catch((error: unknown) => console.warn('could not check the sign-in', error))
      .finally(() => {
        this.#signInCheck = undefined;
      });
  }
}

function fileKey(runId: string, location: string, fileType: string): string {
  return `${runId}-${location}-${fileType}`;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function showErrorDialog(title: string, message: string): Promise<void> {
  return invokePlugin('dialog', 'message', { title, message, kind: 'error' });
}

export function chooseDirectory(host: DesktopAdapter = desktopAdapter) {
  return host.pickDirectory();
}

export class Session {
  readonly db: IDBDatabase;
  readonly config: CredentialSet;
  readonly credentials: CredentialStore;
  readonly apiClient: SessionApiClient;
  readonly mList: ModelList;
  readonly tList: TransactionList;
  readonly host: DesktopAdapter;
  readonly apiBase: string;
  readonly uploadPollMs: number;
  unauthorized = false;
  readonly unauthorizedChanged: Emitter<Session>;
  // The service answers again after it could not be reached.
  readonly answeredAgain: Emitter<Session>;
  outstanding: string | undefined = undefined;
  readonly #stopRetry: () => void;

  constructor(
    db: IDBDatabase,
    config: CredentialSet,
    credentials: CredentialStore,
    options: SessionOptions = {},
  ) {
    this.db = db;
    this.config = config;
    this.credentials = credentials;
    this.host = options.host ?? desktopAdapter;
    this.apiBase = options.apiBase ?? apiBaseUrl;
    this.uploadPollMs = options.uploadPollMs ?? 8000;
    this.mList = new ModelList(this);
    this.tList = new TransactionList();
    this.unauthorizedChanged = new Emitter<Session>(this);
    this.answeredAgain = new Emitter<Session>(this);
    this.apiClient = new SessionApiClient(config, this.apiBase, () => {
      if (this.unauthorized) return;
      this.unauthorized = true;
      this.unauthorizedChanged.notify();
    });
    this.#stopRetry = retryWhileUnreachable(this.apiClient, () => this.#answeredAgain());
    this.apiClient.init().catch((error: unknown) => {
      console.error('the session could not sign in', error);
      return showErrorDialog('An error has occured', messageOf(error)).catch((shown: unknown) =>
        console.error('could not show the error', shown),
      );
    });
  }

  get dbKey(): string {
    return this.config.dbKey;
  }

  close(): void {
    this.#stopRetry();
    this.db.close();
  }

  // The service answers again after it could not be reached: the runs are
  // fetched, and the model list read again, as after a background refresh;
  // the pages read their own figures again on answeredAgain.
  #answeredAgain(): void {
    this.answeredAgain.notify();
    this.mList
      .syncDb()
      .catch((error: unknown) => console.error('the synchronisation failed', error))
      .finally(() => this.mList.updated.notify());
  }

  async storeFile(
    runId: string,
    location: FileLocation,
    fileType: FileType,
    chid: string,
    text: string,
    etag: string | undefined,
    lastModified: string | undefined,
  ): Promise<void> {
    const row: CachedFile = {
      file_id: fileKey(runId, location, fileType),
      run_id: runId,
      location,
      file_type: fileType,
      chid,
      text,
      etag,
      lastModified,
    };
    const transaction = this.db.transaction('files', 'readwrite');
    transaction.objectStore('files').put(row);
    await transactionDone(transaction);
  }

  async getFile(
    runId: string,
    location: FileLocation,
    fileType: FileType,
  ): Promise<CachedFile | undefined> {
    const store = this.db.transaction('files', 'readonly').objectStore('files');
    return requestResult(
      store.get(fileKey(runId, location, fileType)) as IDBRequest<CachedFile | undefined>,
    );
  }

  get #usageKey(): string {
    return `${this.dbKey}.load`;
  }

  get usage(): Usage | undefined {
    const text = localStorage.getItem(this.#usageKey);
    if (text === null) return undefined;
    try {
      return JSON.parse(text) as Usage;
    } catch (error) {
      console.error(`the stored usage ${this.#usageKey} is not JSON`, error);
      return undefined;
    }
  }

  set usage(usage: Usage) {
    localStorage.setItem(this.#usageKey, JSON.stringify(usage));
  }

  async updateCurrentUsage(): Promise<Usage> {
    const { cores } = resourcesInUse((await this.mList.runs()).values());
    const usage = { used_cores: cores, reserved_cores: 0 };
    this.usage = usage;
    return usage;
  }

  async checkClientVersion(): Promise<VersionCheck> {
    const [clientVersion, response] = await Promise.all([
      invokePlugin<string>('app', 'version'),
      fetchAnswer(new URL('/', this.apiBase)),
    ]);
    if (!response.ok) {
      throw new Error(`server information: ${response.status} ${response.statusText}`);
    }
    const info = (await readAnswerJson(response)) as {
      version?: unknown;
      min_client_version?: unknown;
    };
    const minimum = info.min_client_version;
    let outdated = false;
    if (minimum !== undefined && minimum !== null) {
      if (typeof minimum === 'string' && validVersion(minimum) && validVersion(clientVersion)) {
        outdated = versionBefore(clientVersion, minimum);
      } else {
        console.warn(`cannot compare the versions ${clientVersion} and ${String(minimum)}`);
      }
    }
    return {
      clientVersion,
      serverVersion: info.version,
      minClientVersion: minimum,
      outdated,
    };
  }

  async updateOutstanding(): Promise<void> {
    try {
      const [outstanding, coupons] = await Promise.all([
        this.apiClient.outstandingTotal(),
        this.apiClient.couponsTotal(),
      ]);
      const cents = outstanding.total - (coupons?.total ?? 0);
      this.outstanding = `${outstanding.currency} ${(cents / 100).toFixed(2)}`;
    } catch (error) {
      console.debug('the outstanding balance was not refreshed', error);
    }
  }
}
