// A project of the organisation, with its budget and use.

export type MoneyCentsCurrency = [string, number];

export interface ProjectWire {
  id: string;
  number: string;
  title?: string | null;
  creation_date?: string | null;
  soft_limit?: MoneyCentsCurrency | number | null;
  hard_limit?: MoneyCentsCurrency | number | null;
  spend?: MoneyCentsCurrency | null;
  storage?: { standard: number; archived: number } | null;
  [other: string]: unknown;
}

export class ProjectRecord {
  id: string;
  number: string;
  title: string | undefined;
  created: Date;
  softLimit: MoneyCentsCurrency | number | null;
  hardLimit: MoneyCentsCurrency | number | null;
  spend: MoneyCentsCurrency | null;
  storage: { standard: number; archived: number } | null;

  constructor(wire: ProjectWire) {
    this.id = wire.id;
    this.number = wire.number;
    this.title = wire.title ?? undefined;
    // Without a date the record's date is unknown (an invalid Date), not the epoch.
    this.created = new Date(wire.creation_date ?? Number.NaN);
    this.softLimit = wire.soft_limit ?? null;
    this.hardLimit = wire.hard_limit ?? null;
    this.spend = wire.spend ?? null;
    this.storage = wire.storage ?? null;
  }
}
