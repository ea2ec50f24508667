// Paged lists of the service, followed through links.next one page at a time.
import type { ApiClient } from './apiClient';
import { DistributionRecord, type DistributionWire } from './distributionRecord';
import { ProjectRecord, type ProjectWire } from './projectRecord';
import { RunRecord, type RunEntryWire } from './runRecord';
import { AnswerError } from './serviceErrors';

interface Page {
  data?: unknown[];
  links?: { next?: string | null };
}

abstract class JsonApiPager<T> implements AsyncIterable<T> {
  nextUrl: string | undefined;
  client: ApiClient;
  // Passed to every page's request, so that a listing given up ends its
  // open request too.
  signal: AbortSignal | undefined;

  constructor(client: ApiClient, firstUrl: string, signal?: AbortSignal) {
    this.client = client;
    this.nextUrl = firstUrl;
    this.signal = signal;
  }

  protected abstract record(entry: unknown): T;

  // The items one page at a time, as each page arrives. With `ahead`, the
  // next page is asked for as soon as a page has arrived, while its reader
  // works on it; a failure of that request is thrown when the reader gets to
  // it. Without, a page is asked for only when the reader wants it.
  async *pages({ ahead = false }: { ahead?: boolean } = {}): AsyncGenerator<T[]> {
    let next = this.nextUrl === undefined ? undefined : this.#page(this.nextUrl);
    while (next !== undefined) {
      const page = await next;
      this.nextUrl = page.links?.next ?? undefined;
      next = undefined;
      if (ahead && this.nextUrl !== undefined) {
        next = this.#page(this.nextUrl);
        // A reader that stops early never gets to it.
        next.catch(() => {});
      }
      yield (page.data ?? []).map((entry) => this.record(entry));
      if (!ahead && this.nextUrl !== undefined) next = this.#page(this.nextUrl);
    }
  }

  async #page(url: string): Promise<Page> {
    const response = await this.client.request(url, { signal: this.signal });
    if (!response.ok) {
      // The pages show the value's text; a body that is not JSON throws the
      // JSON reader's error instead.
      const value = await this.client.answerJson(response);
      throw new AnswerError(response.status, value as string);
    }
    return (await this.client.answerJson(response)) as Page;
  }

  async *[Symbol.asyncIterator](): AsyncIterator<T> {
    for await (const page of this.pages()) yield* page;
  }
}

export class RunPager extends JsonApiPager<RunRecord> {
  protected record(entry: unknown): RunRecord {
    return new RunRecord(entry as RunEntryWire);
  }
}

export class ProjectPager extends JsonApiPager<ProjectRecord> {
  protected record(entry: unknown): ProjectRecord {
    return new ProjectRecord(entry as ProjectWire);
  }
}

export class DistributionPager extends JsonApiPager<DistributionRecord> {
  accountId: string;

  constructor(client: ApiClient, firstUrl: string, accountId: string) {
    super(client, firstUrl);
    this.accountId = accountId;
  }

  protected record(entry: unknown): DistributionRecord {
    return new DistributionRecord(this.accountId, entry as DistributionWire);
  }
}
