// A run as the pages hold it, and the wire form it writes back.
import type { PresenceProgressWire } from './runProgress';

export interface RunParamsWire {
  instance_type: string;
  model: string;
  fds_version: string;
  core_count: number;
  mem_gb: number;
  n_processes?: number | null;
  n_threads?: number | null;
}

export interface RunEntryWire {
  run_id: string;
  sim_id: { account_id: string; chid: string };
  open_time?: string | null;
  close_time?: string | null;
  update_time?: string | null;
  archived?: string | null;
  username?: string | null;
  project_id?: string | null;
  project_number?: string | null;
  title?: string | null;
  version: number;
  manual_upload: boolean;
  running: PresenceProgressWire;
  stored: PresenceProgressWire;
  no_archive?: boolean;
  deprecated?: string | false | null;
  run_params: RunParamsWire;
  [other: string]: unknown;
}

function optionalDate(text: string | null | undefined): Date | undefined {
  return text === undefined || text === null || text === '' ? undefined : new Date(text);
}

export class RunRecord {
  runId: string;
  accountId: string;
  chid: string;
  openTime: Date;
  closeTime: Date | undefined;
  archived: Date | undefined;
  updateTime: Date | undefined;
  username: string | null | undefined;
  projectId: string | null | undefined;
  project: string | null | undefined;
  title: string | null | undefined;
  version: number;
  manualUpload: boolean;
  running: PresenceProgressWire;
  stored: PresenceProgressWire;
  noArchive: boolean | undefined;
  deprecated: string | false;
  runParams: RunParamsWire;

  constructor(entry: RunEntryWire) {
    this.runId = entry.run_id;
    this.accountId = entry.sim_id.account_id;
    this.chid = entry.sim_id.chid;
    // null would make the epoch; like a missing time it gives an invalid date
    this.openTime = new Date(entry.open_time ?? NaN);
    this.closeTime = optionalDate(entry.close_time);
    this.archived = optionalDate(entry.archived);
    this.updateTime = optionalDate(entry.update_time);
    this.username = entry.username;
    this.projectId = entry.project_id;
    this.project = entry.project_number;
    this.title = entry.title;
    this.version = entry.version;
    this.manualUpload = entry.manual_upload;
    this.running = entry.running;
    this.stored = entry.stored;
    this.noArchive = entry.no_archive;
    this.deprecated = entry.deprecated ?? false;
    this.runParams = entry.run_params;
  }

  get isArchived(): boolean {
    return this.archived !== undefined;
  }

  get isOpen(): boolean {
    return this.closeTime === undefined;
  }

  get live(): boolean {
    return this.isOpen;
  }
}

// The row stored in the account database; a RunRecord built from it holds the
// same values. Throws a RangeError when one of the dates is invalid.
export function runEntry(run: RunRecord): RunEntryWire {
  return {
    run_id: run.runId,
    sim_id: { account_id: run.accountId, chid: run.chid },
    open_time: run.openTime.toISOString(),
    close_time: run.closeTime?.toISOString(),
    archived: run.archived?.toISOString(),
    update_time: run.updateTime?.toISOString(),
    username: run.username,
    project_id: run.projectId,
    project_number: run.project,
    version: run.version,
    manual_upload: run.manualUpload,
    running: run.running,
    stored: run.stored,
    no_archive: run.noArchive,
    deprecated: run.deprecated,
    run_params: run.runParams,
    title: run.title,
  };
}
