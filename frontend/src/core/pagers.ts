// Paged lists of the service, followed through links.next one page at a time.
import type { ApiClient } from './apiClient';
import { DistributionRecord, type DistributionWire } from './distributionRecord';
import { ProjectRecord, type ProjectWire } from './projectRecord';
import { RunRecord, type RunEntryWire } from './runRecord';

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

  // The items one page at a time, as each page arrives.
  async *pages(): AsyncGenerator<T[]> {
    while (this.nextUrl !== undefined) {
      const response = await this.client.request(this.nextUrl, { signal: this.signal });
      if (!response.ok) {
        // The pages show the value's text; a body that is not JSON throws the
        // JSON reader's error instead.
        throw new Error((await response.json()) as string);
      }
      const page = (await response.json()) as Page;
      this.nextUrl = page.links?.next ?? undefined;
      yield (page.data ?? []).map((entry) => this.record(entry));
    }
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
