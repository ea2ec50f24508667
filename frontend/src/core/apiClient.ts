// The pages' client of the service's HTTP API.
import { apiBaseUrl } from './apiBase';
import { fetchAnswer, readAnswerJson, readAnswerText } from './boundedAnswer';
import { coreCountInstanceType } from './coreCount';
import { DistributionPager, ProjectPager, RunPager } from './pagers';
import { ProjectRecord, type ProjectWire } from './projectRecord';
import type { RunEntryWire } from './runRecord';
import { isErrorDocument, processError } from './serviceErrors';
import {
  isServiceFailureStatus,
  isUnreachable,
  markUnanswered,
  ServiceReach,
} from './serviceReach';
import type { TokenProvider } from './tokenProviders';
import {
  normaliseWorkspaceTabs,
  type WorkspaceTab,
  type WorkspaceTabsAnswer,
} from './workspaceTabs';

export interface RunsOptions {
  updatedSince?: Date | number;
  chid?: string;
  limit?: number;
  // Ends the listing's open request when aborted.
  signal?: AbortSignal;
}

export interface NewRunParameters {
  chid?: string;
  fds_version: string;
  instance_type: string | number;
  placement?: string;
  project?: string;
}

export interface CurrencyTotal {
  currency: string;
  total: number;
}

interface DataSeries {
  values: { x: unknown; y: unknown }[];
  [other: string]: unknown;
}

function parsedOrUndefined(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function asDate(x: unknown): Date {
  return new Date(x as string | number);
}

// The account id a /me answer names: its own, else its organisation's.
function accountIdOf(data: Record<string, unknown> | undefined): string | undefined {
  const direct = data?.account_id;
  const viaOrg = (data?.org as Record<string, unknown> | undefined)?.account_id;
  return typeof direct === 'string' ? direct : typeof viaOrg === 'string' ? viaOrg : undefined;
}

// Told the path of a request that the service answered 401.
export type UnauthorizedListener = (path: string) => void;

export class ApiClient {
  api_endpoint: URL;
  #accountId: string | undefined;
  // GET /me on its way, shared by every caller that asks meanwhile; dropped
  // when it ends (so a failure is asked again) and when the credential changes.
  #meInFlight: Promise<Record<string, unknown> | undefined> | undefined;
  initialized = false;
  authProvider: TokenProvider | undefined;
  #unauthorizedListeners = new Set<UnauthorizedListener>();
  // Whether the service answered this client's last request.
  readonly reach = new ServiceReach();

  constructor(authProvider?: TokenProvider, options: { api_endpoint?: string } = {}) {
    this.api_endpoint = new URL(options.api_endpoint ?? apiBaseUrl);
    this.authProvider = authProvider;
  }

  // A web sign-in's session (a cookie) replaces the token the client was made
  // with: the token is never sent again, and the account is read afresh.
  forgetToken(): void {
    this.authProvider = undefined;
    this.#accountId = undefined;
    this.#meInFlight = undefined;
  }

  // The client itself does nothing more about a 401 than answer it; a page
  // that wants to know whether its sign-in still holds listens here.
  onUnauthorized(listener: UnauthorizedListener): () => void {
    this.#unauthorizedListeners.add(listener);
    return () => {
      this.#unauthorizedListeners.delete(listener);
    };
  }

  async init(): Promise<void> {
    if (this.authProvider) await this.authProvider.init();
    this.initialized = true;
  }

  url(path: string): URL {
    const rooted = path !== '' && !path.startsWith('/') ? `/${path}` : path;
    return new URL(`${this.api_endpoint.toString().replace(/\/$/, '')}${rooted}`);
  }

  async request(path: string, options: RequestInit = {}): Promise<Response> {
    const token = this.authProvider ? await this.authProvider.acquireToken() : undefined;
    const headers = new Headers(options.headers);
    if (options.method && options.body !== undefined && options.body !== null) {
      headers.append('Content-Type', 'application/json');
    }
    if (token !== undefined) headers.append('Authorization', `Bearer ${token}`);
    const url = this.url(path);
    let response: Response;
    try {
      response = await fetchAnswer(url, { ...options, headers, credentials: 'include' });
    } catch (failure) {
      console.warn(`Failed: apiRequest[${options.method}]: ${url}`);
      // A request the page itself ended is no news about the service.
      if (!options.signal?.aborted) {
        markUnanswered(failure);
        this.reach.notAnswered(failure);
      }
      throw failure;
    }
    if (isServiceFailureStatus(response.status))
      this.reach.notAnswered(`${response.status}: ${response.statusText}`);
    else this.reach.answered();
    if (response.status === 401)
      for (const listener of [...this.#unauthorizedListeners]) listener(path);
    return response;
  }

  processError(response: Response): Promise<Error> {
    return this.#reading(processError(response));
  }

  // An answer's body, read within the answer limits (boundedAnswer); a body
  // that cannot be had counts as no answer.
  answerJson(response: Response): Promise<unknown> {
    return this.#reading(readAnswerJson(response));
  }

  answerText(response: Response): Promise<string> {
    return this.#reading(readAnswerText(response));
  }

  async #reading<T>(read: Promise<T>): Promise<T> {
    try {
      return await read;
    } catch (failure) {
      if (isUnreachable(failure)) this.reach.notAnswered(failure);
      throw failure;
    }
  }

  async processResponseJsonApi<T = unknown>(response: Response): Promise<T> {
    if (!response.ok) throw await this.processError(response);
    return ((await this.answerJson(response)) as { data: T }).data;
  }

  async processResponseText(response: Response): Promise<string> {
    if (!response.ok) throw await this.processError(response);
    return this.answerText(response);
  }

  async processResponseBody(response: Response): Promise<ReadableStream<Uint8Array> | null> {
    if (!response.ok) throw await this.processError(response);
    return response.body;
  }

  async accountId(): Promise<string> {
    if (this.#accountId !== undefined) return this.#accountId;
    return (await this.signedInUser()).accountId;
  }

  // The /me answer together with the account id it names, which the client
  // keeps from then on.
  async signedInUser(): Promise<{ me: Record<string, unknown>; accountId: string }> {
    const data = await this.#askMe();
    const id = accountIdOf(data);
    if (id === undefined) throw new Error('no account id');
    if (id === '') {
      console.warn(data);
      throw new Error('no account id');
    }
    return { me: data ?? {}, accountId: id };
  }

  // The one GET /me of this credential on its way, or a new one. Its account
  // id is kept unless the credential changed while it was asked.
  #askMe(): Promise<Record<string, unknown> | undefined> {
    if (this.#meInFlight !== undefined) return this.#meInFlight;
    const asked: Promise<Record<string, unknown> | undefined> = this.getData<
      Record<string, unknown> | undefined
    >('/me').then(
      (data) => {
        if (this.#meInFlight !== asked) return data;
        this.#meInFlight = undefined;
        const id = accountIdOf(data);
        if (id !== undefined && id !== '') this.#accountId = id;
        return data;
      },
      (failure: unknown) => {
        if (this.#meInFlight === asked) this.#meInFlight = undefined;
        throw failure;
      },
    );
    this.#meInFlight = asked;
    return asked;
  }

  private async getData<T = unknown>(path: string): Promise<T> {
    return this.processResponseJsonApi<T>(await this.request(path));
  }

  private async sendData<T = unknown>(method: string, path: string, body?: BodyInit): Promise<T> {
    return this.processResponseJsonApi<T>(await this.request(path, { method, body }));
  }

  private async sendText(method: string, path: string, body?: BodyInit): Promise<string> {
    return this.processResponseText(await this.request(path, { method, body }));
  }

  private async pagerStart(): Promise<string> {
    if (!this.initialized) await this.init();
    return this.accountId();
  }

  private async currencyTotal(path: string): Promise<CurrencyTotal> {
    const data = await this.getData<[string, number]>(path);
    return { currency: data[0].toUpperCase(), total: data[1] };
  }

  private async logSeries(path: string): Promise<DataSeries | null> {
    const data = await this.getData<DataSeries | null>(path);
    if (data === null) return null;
    return { ...data, values: data.values.map((point) => ({ ...point, x: asDate(point.x) })) };
  }

  me<T = Record<string, unknown>>(): Promise<T> {
    return this.#askMe() as Promise<T>;
  }

  orgLogos(): Promise<{ light_url?: string; dark_url?: string }> {
    return this.getData('/me/logos');
  }

  async workspaceTabs(): Promise<WorkspaceTab[]> {
    return normaliseWorkspaceTabs(await this.getData<WorkspaceTabsAnswer>('/me/workspace_tabs'));
  }

  async setWorkspaceTabs(tabs: WorkspaceTab[]): Promise<WorkspaceTab[]> {
    const body = JSON.stringify({ tabs });
    return normaliseWorkspaceTabs(
      await this.sendData<WorkspaceTabsAnswer>('PUT', '/me/workspace_tabs', body),
    );
  }

  async runs(options: RunsOptions = {}): Promise<RunPager> {
    const acct = await this.pagerStart();
    const query = new URLSearchParams();
    if (options.updatedSince !== undefined)
      query.append('from_time', String(Number(options.updatedSince)));
    if (options.chid) query.append('chid', options.chid);
    if (options.limit !== undefined) query.append('limit', String(options.limit));
    const text = query.toString();
    return new RunPager(this, `/orgs/${acct}/runs${text ? `?${text}` : ''}`, options.signal);
  }

  async projects(options: { signal?: AbortSignal } = {}): Promise<ProjectPager> {
    const acct = await this.pagerStart();
    return new ProjectPager(this, `/orgs/${acct}/project_details`, options.signal);
  }

  async distributions(): Promise<DistributionPager> {
    const acct = await this.pagerStart();
    return new DistributionPager(this, `/orgs/${acct}/distributions`, acct);
  }

  async users<T = unknown>(): Promise<T> {
    return this.getData<T>(`/orgs/${await this.accountId()}/users`);
  }

  async load<T = unknown>(): Promise<T> {
    return this.getData<T>(`/orgs/${await this.accountId()}/load`);
  }

  async billingRate<T = unknown>(account?: string): Promise<T> {
    return this.getData<T>(`/orgs/${account ?? (await this.accountId())}/billing/rate`);
  }

  async outstandingTotal(): Promise<CurrencyTotal> {
    return this.currencyTotal(`/orgs/${await this.accountId()}/billing/outstanding/total`);
  }

  async couponsTotal(): Promise<CurrencyTotal> {
    return this.currencyTotal(`/orgs/${await this.accountId()}/billing/coupons`);
  }

  getInvoices<T = unknown>(account: string): Promise<T> {
    return this.getData<T>(`/orgs/${account}/invoices`);
  }

  invoiceLink(account: string, invoice: string, kind: string): string {
    return this.url(`/orgs/${account}/invoices/${invoice}/${kind}`).toString();
  }

  manageLink(account: string): string {
    return this.url(`/orgs/${account}/billing/manage`).toString();
  }

  run(runId: string): Promise<RunEntryWire> {
    return this.getData<RunEntryWire>(`/runs/${runId}`);
  }

  async events<T = unknown>(runId: string): Promise<T> {
    return (await this.getData<{ events: T }>(`/runs/${runId}/events`)).events;
  }

  progress<T = unknown>(runId: string): Promise<T> {
    return this.getData<T>(`/runs/${runId}/progress`);
  }

  takeSnapshot<T = unknown>(runId: string): Promise<T> {
    return this.sendData<T>('POST', `/runs/${runId}/uploads`);
  }

  latestSnapshot(runId: string): Promise<string | null> {
    return this.getData<string | null>(`/runs/${runId}/snapshots/latest/id`);
  }

  async snapshotContents<T = unknown>(runId: string, snapshotId: string): Promise<T> {
    return (await this.getData<{ files: T }>(`/runs/${runId}/snapshots/${snapshotId}/contents`))
      .files;
  }

  async snapshotFile(
    runId: string,
    snapshotId: string,
    file: string,
  ): Promise<ReadableStream<Uint8Array> | null> {
    const response = await this.request(`/runs/${runId}/snapshots/${snapshotId}/contents/${file}`);
    return this.processResponseBody(response);
  }

  // The log's text, whatever the status, unless the answer is the service's
  // failure (a 401, or an error document), which is thrown as any request's.
  async errText(runId: string, phase: string): Promise<string> {
    const query = new URLSearchParams({ phase });
    const response = await this.request(`/runs/${runId}/err?${query}`);
    if (response.ok) return this.answerText(response);
    const failure = response.clone();
    const text = await this.answerText(response);
    if (response.status === 401 || isErrorDocument(parsedOrUndefined(text)))
      throw await this.processError(failure);
    return text;
  }

  memLog(runId: string): Promise<DataSeries | null> {
    return this.logSeries(`/runs/${runId}/log/mem`);
  }

  cpuLog(runId: string): Promise<DataSeries | null> {
    return this.logSeries(`/runs/${runId}/log/cpu`);
  }

  diskLog(runId: string): Promise<DataSeries | null> {
    return this.logSeries(`/runs/${runId}/log/disk`);
  }

  data<T = unknown>(runId: string, phase: string, csvtype: string, value: string): Promise<T> {
    const query = new URLSearchParams({ phase, csvtype, value });
    return this.getData<T>(`/runs/${runId}/data?${query}`);
  }

  runData<T = unknown>(runId: string, phase?: string): Promise<T> {
    const query = phase !== undefined ? `?${new URLSearchParams({ phase })}` : '';
    return this.getData<T>(`/runs/${runId}/data/run${query}`);
  }

  async newRun(parameters: NewRunParameters, input: BodyInit): Promise<RunEntryWire> {
    if (!parameters.chid) throw new Error('no CHID provided');
    const instanceType =
      typeof parameters.instance_type === 'number'
        ? coreCountInstanceType(parameters.instance_type)
        : parameters.instance_type;
    const query = new URLSearchParams();
    query.append('chid', parameters.chid);
    query.append('fds_version', parameters.fds_version);
    query.append('instance_type', instanceType);
    if (parameters.placement !== undefined) query.append('placement', parameters.placement);
    if (parameters.project !== undefined) query.append('project', parameters.project);
    query.append('apply_mpi_transform', 'true');
    const response = await this.request(`/orgs/${await this.accountId()}/runs?${query}`, {
      method: 'POST',
      headers: {
        'Idempotency-Key': crypto.randomUUID(),
        'Content-Type': 'application/octet-stream',
      },
      body: input,
    });
    // A refusal (409 among them: the model is already running) carries the
    // service's error document, which the pages show.
    return this.processResponseJsonApi<RunEntryWire>(response);
  }

  stop(runId: string): Promise<string> {
    return this.sendText('PUT', `/runs/${runId}/stop`);
  }

  kill(runId: string): Promise<string> {
    return this.sendText('PUT', `/runs/${runId}/kill`);
  }

  deprecate(runId: string): Promise<string> {
    return this.sendText('PUT', `/runs/${runId}/deprecate`);
  }

  setRunProject(runId: string, project: string): Promise<string> {
    return this.sendText('PUT', `/runs/${runId}/project`, String(project));
  }

  async setSimulationTitle<T = unknown>(chid: string, title: string): Promise<T> {
    const acct = await this.accountId();
    return this.sendData<T>(
      'PUT',
      `/orgs/${acct}/simulations/${encodeURIComponent(chid)}/title`,
      title,
    );
  }

  async workspaces<T = unknown>(): Promise<T> {
    return this.getData<T>(`/orgs/${await this.accountId()}/workspaces`);
  }

  async createWorkspace<T = unknown>(body: BodyInit): Promise<T> {
    return this.sendData<T>('POST', `/orgs/${await this.accountId()}/workspaces`, body);
  }

  private async workspacePath(id: string): Promise<string> {
    return `/orgs/${await this.accountId()}/workspaces/${encodeURIComponent(id)}`;
  }

  async workspace<T = unknown>(id: string): Promise<T> {
    return this.getData<T>(await this.workspacePath(id));
  }

  async renameWorkspace<T = unknown>(id: string, name: string): Promise<T> {
    return this.sendData<T>('PUT', `${await this.workspacePath(id)}/name`, name);
  }

  async deleteWorkspace<T = unknown>(id: string): Promise<T> {
    return this.sendData<T>('DELETE', await this.workspacePath(id));
  }

  async setWorkspaceProject<T = unknown>(
    id: string,
    number: string,
    included: boolean,
  ): Promise<T> {
    const path = `${await this.workspacePath(id)}/projects/${encodeURIComponent(number)}`;
    return this.sendData<T>(included ? 'PUT' : 'DELETE', path);
  }

  async setWorkspaceSimulation<T = unknown>(id: string, chid: string, body?: BodyInit): Promise<T> {
    const path = `${await this.workspacePath(id)}/simulations/${encodeURIComponent(chid)}`;
    return body !== undefined
      ? this.sendData<T>('PUT', path, body)
      : this.sendData<T>('DELETE', path);
  }

  async createProject(project: {
    number: string;
    title: string;
    softLimit: unknown;
    hardLimit: unknown;
  }): Promise<ProjectRecord> {
    const body = JSON.stringify({
      number: project.number,
      title: project.title,
      soft_limit: project.softLimit,
      hard_limit: project.hardLimit,
    });
    const acct = await this.accountId();
    return new ProjectRecord(
      await this.sendData<ProjectWire>('POST', `/orgs/${acct}/projects`, body),
    );
  }

  async deleteProject<T = unknown>(number: string): Promise<T> {
    return this.sendData<T>('DELETE', `/orgs/${await this.accountId()}/projects/${number}`);
  }

  async setProjectTitle<T = unknown>(number: string, title: string): Promise<T> {
    return this.sendData<T>(
      'PUT',
      `/orgs/${await this.accountId()}/projects/${number}/title`,
      title,
    );
  }

  async setProjectProjectBudget<T = unknown>(
    number: string,
    budget: { softLimit: unknown; hardLimit: unknown },
  ): Promise<T> {
    const body = JSON.stringify({ soft_limit: budget.softLimit, hard_limit: budget.hardLimit });
    return this.sendData<T>(
      'PUT',
      `/orgs/${await this.accountId()}/projects/${number}/budget`,
      body,
    );
  }
}
