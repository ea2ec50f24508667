// A shared distribution of results; anyone with its link can open it.
import { webSiteOrigin } from './config';

export interface DistributionWire {
  key: string;
  name?: string;
  org_id?: string;
  project?: string | null;
  creation_date?: string | null;
  models?: unknown;
  [other: string]: unknown;
}

export class DistributionRecord {
  accountId: string;
  key: string;
  name: string | undefined;
  org_id: string | undefined;
  project: string | null | undefined;
  created: Date;
  models: unknown;
  // Whether the service gave a creation date; without one `created` is the
  // moment the record was built, which lists must not order by.
  dated: boolean;

  constructor(accountId: string, wire: DistributionWire) {
    this.accountId = accountId;
    this.key = wire.key;
    this.name = wire.name;
    this.org_id = wire.org_id;
    this.project = wire.project;
    const date = wire.creation_date;
    this.dated = !(date === undefined || date === null || date === '');
    this.created = this.dated ? new Date(date as string) : new Date();
    this.models = wire.models;
  }

  get id(): string {
    return this.key;
  }

  get public(): boolean {
    return true;
  }

  get shareToken(): string {
    return this.key;
  }

  get shareUrl(): string {
    return `${webSiteOrigin}/distribution/${this.accountId}/${this.shareToken}`;
  }
}
