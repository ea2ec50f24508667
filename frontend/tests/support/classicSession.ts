// A classic session against the fake service on 127.0.0.1, with the shell's
// commands answered by a stand-in: files of a local folder, their progress,
// the app-data file, dialogs, notifications and the download command.
import {
  startFakeService,
  type FakeRun,
  type FakeUser,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import type { IncomingMessage } from 'node:http';
import { openDatabase } from '../../src/core/accountDb';
import { CredentialSet } from '../../src/core/credentials';
import { CredentialStore } from '../../src/core/credentialStore';
import { desktopAdapter } from '../../src/core/desktopAdapter';
import type { OutFileInfo } from '../../src/core/runProgress';
import { setShellBridge } from '../../src/core/shell';
import { Session, type SessionOptions } from '../../src/classic/model/session';
import { FakeShell } from './fakeShell';

export interface ServiceRun extends FakeRun {
  phase: string;
  cores: number;
  open_ms: number;
  close_ms?: number;
  update_ms: number;
  fileTexts?: Record<string, string>;
}

export interface ClassicService extends Omit<RunningFakeService, 'state'> {
  state: Omit<RunningFakeService['state'], 'runs'> & {
    runs: ServiceRun[];
    minClientVersion: string;
    runFileFaults: { cut: number };
    uploadPlan: { runningPolls: number; outcome: string };
    billing?: unknown;
  };
  tokens: { sign(claims: Record<string, unknown>, lifetimeSeconds?: number): string };
  requests: { method: string; path: string; headers: IncomingMessage['headers'] }[];
}

export async function startClassicService(
  options: { runCount?: number; clock?: () => number } = {},
): Promise<ClassicService> {
  const requests: ClassicService['requests'] = [];
  const service = (await startFakeService({
    password: 'classic-test',
    onRequest: (req, url) =>
      requests.push({
        method: req.method ?? '',
        path: url.pathname + url.search,
        headers: req.headers,
      }),
    ...options,
  } as Parameters<typeof startFakeService>[0])) as ClassicService;
  service.requests = requests;
  return service;
}

// A clock that stands still: a running run's progress, and so its update time,
// moves with the service's clock, and a test that compares one listing with
// another needs them to hold.
export function stillClock(at = Date.now()): () => number {
  return () => at;
}

export function expiredToken(service: ClassicService): string {
  const user = service.state.users[0];
  return service.tokens.sign({ sub: user.id, account_id: user.account_id }, -60);
}

// Local files and .out progress by path; a missing file is refused as the
// shell refuses it.
export class LocalDisk {
  files = new Map<string, string>();
  progress = new Map<string, OutFileInfo>();
  appData = new Map<string, string>();
}

export function classicShell(disk: LocalDisk): FakeShell {
  const shell = new FakeShell()
    .on('get_file', ({ path }) => {
      const text = disk.files.get(path as string);
      if (text === undefined) throw `No such file or directory (os error 2): ${String(path)}`;
      return text;
    })
    .on('get_local_progress', ({ outPath }) => {
      const info = disk.progress.get(outPath as string);
      if (info === undefined) throw 'the .out file could not be read';
      return info;
    })
    .on('plugin:fs|read_text_file', ({ path }) => {
      const text = disk.appData.get(path as string);
      if (text === undefined) throw 'not found';
      return text;
    })
    .on('plugin:fs|write_text_file', ({ path, data }) => {
      disk.appData.set(path as string, data as string);
      return null;
    })
    .on('plugin:app|version', () => '0.14.1')
    .on('plugin:dialog|message', () => 'Ok')
    .on('plugin:notification|is_permission_granted', () => true)
    .on('plugin:notification|notify', () => null);
  setShellBridge(shell);
  return shell;
}

let databases = 0;

export interface ClassicFixture {
  session: Session;
  shell: FakeShell;
  disk: LocalDisk;
  user: FakeUser;
}

export async function classicSession(
  service: ClassicService,
  options: SessionOptions & { token?: string } = {},
): Promise<ClassicFixture> {
  const disk = new LocalDisk();
  const shell = classicShell(disk);
  const user = service.state.users[0];
  databases += 1;
  const db = await openDatabase(`vaskor.classic-${databases}`);
  const config = new CredentialSet({
    type: 'vaskor',
    account_id: service.state.org.account_id,
    token: options.token ?? service.issueToken(user),
  });
  const session = new Session(db, config, new CredentialStore(), {
    apiBase: `${service.origin}/v5`,
    host: desktopAdapter,
    uploadPollMs: 0,
    ...options,
  });
  return { session, shell, disk, user };
}

export function runIn(service: ClassicService, phase: string): ServiceRun {
  const run = service.state.runs.find((r) => r.phase === phase);
  if (!run) throw new Error(`the service has no ${phase} run`);
  return run;
}
