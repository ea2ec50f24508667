// The parts of the fake service's module that the end-to-end tests use.
declare module '*/fake-service/src/service.mjs' {
  import type { IncomingMessage } from 'node:http';

  export interface FakeRun {
    run_id: string;
    account_id: string;
    chid: string;
    end_time: number;
    snapshots: { id: string; time_ms: number }[];
    // Set on the one run whose snapshot holds a large slice file.
    largeFileBytes?: number;
    extraFiles?: { path: string; data: string }[];
    // Set (hostile service) on the runs whose archives hold dotfiles.
    hostile?: boolean;
    phase: string;
    title: string;
    project_number: string;
    project_id: string;
    open_ms?: number;
    close_ms?: number;
    deprecated_ms?: number;
    cores: number;
    update_ms: number;
  }

  export interface FakeUser {
    id: string;
    username: string;
    name: string;
    email: string;
    password: string;
    account_id: string;
  }

  export interface RunningFakeService {
    port: number;
    origin: string;
    state: {
      org: { account_id: string; name: string };
      runs: FakeRun[];
      projects: { id: string; number: string; title: string | null }[];
      users: FakeUser[];
      workspaces: {
        id: string;
        name: string;
        projects: string[];
        simulations: { chid: string; membership?: string }[];
      }[];
      invoices: { number: string; created: string; total: [string, number]; paid: boolean }[];
      // The organisation's coupon credit: currency and cents.
      coupons: [string, number];
      msProfile: { enabled: boolean };
      // The client version below which the pages ask for an update.
      minClientVersion: string;
      // Requests of the hostile endless update package, and the bytes it sent.
      endless: { requests: number; bytesSent: number };
      // Every check of the updater's release endpoint.
      updateChecks: { target: string; arch: string; version: string; account: string | null }[];
      // Organisations made through the console's sign-up.
      signups?: { company: string; username: string; email: string }[];
      // Loads of the stand-in reCAPTCHA script.
      recaptchaLoads?: number;
    };
    issueToken(user: FakeUser): string;
    // Signs service tokens; a negative lifetime makes one already expired.
    tokens: { sign(claims: Record<string, unknown>, lifetimeSeconds?: number): string };
    // The service going away (connections dropped, new ones refused) and
    // coming back on the same port with the same records.
    outage: { goAway(): Promise<void>; comeBack(): Promise<void>; readonly away: boolean };
    // The faults set through /testing/faults; each is null once it has struck.
    faults: {
      cutSnapshotAfterBytes: number | null;
      awayAfterSnapshotBytes: number | null;
      listing: unknown;
    };
    close(): Promise<void>;
  }

  export function startFakeService(options?: {
    port?: number;
    password?: string;
    snapshotBytesPerSecond?: number;
    // Play a hostile service (src/hostile.mjs).
    hostile?: boolean;
    onRequest?: (req: IncomingMessage, url: URL) => void;
    // What the service takes as the time, in milliseconds (default Date.now).
    clock?: () => number;
    // Older finished runs are added to the seed up to this many runs in all.
    runCount?: number;
  }): Promise<RunningFakeService>;
}

declare module '*/fake-service/src/seed.mjs' {
  import type { FakeRun } from '*/fake-service/src/service.mjs';

  // The update time the service answers for a run at a given time: a running
  // run's moves with its progress.
  export function updateMs(run: FakeRun, now: number): number;
}

declare module '*/fake-service/src/hostile.mjs' {
  // A CHID that is a path climbing out of any folder and ending in a NUL.
  export const HOSTILE_CHID: string;
  // A page that tries to take the program's window.
  export const AWAY_PATH: string;
  // An update package that never ends.
  export const ENDLESS_PACKAGE_PATH: string;
}
