// Each kind of transaction from its start to each of its ends, against the
// fake service with a stand-in shell.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { putLocalModel } from '../../core/localModels';
import { BearerTokenProvider } from '../../core/tokenProviders';
import {
  classicSession,
  expiredToken,
  runIn,
  startClassicService,
  type ClassicFixture,
  type ClassicService,
} from '../../../tests/support/classicSession';
import { ProgressIndicator } from './emitter';
import { ClassicRun, type Model } from './model';
import type { RunningRep, UploadRecord } from './representations';
import {
  startSubmission,
  Submission,
  type Transaction,
  type TransactionStatus,
} from './transactions';

let service: ClassicService;
let fixture: ClassicFixture;

beforeAll(async () => {
  service = await startClassicService();
});

afterAll(() => service.close());

beforeEach(async () => {
  fixture = await classicSession(service);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

// The statuses a transaction went through, and its end.
function watch(transaction: Transaction) {
  const statuses: TransactionStatus[] = [];
  const lines: string[] = [];
  let status = transaction.status;
  let line = transaction.progressLine;
  transaction.updated.attach(() => {
    if (transaction.status !== status) statuses.push((status = transaction.status));
    if (transaction.progressLine !== line) lines.push((line = transaction.progressLine));
  });
  const ended = new Promise<void>((resolve) => {
    transaction.failure.attach(() => resolve());
    transaction.success.attach(() => resolve());
  });
  return { statuses, lines, ended };
}

async function modelOf(chid: string): Promise<Model> {
  await fixture.session.mList.syncDbRemote();
  return (await fixture.session.mList.models()).get(chid)!;
}

describe('upload to storage', () => {
  it('polls the upload until it is completed', async () => {
    service.state.uploadPlan = { runningPolls: 2, outcome: 'completed' };
    const model = await modelOf(runIn(service, 'running').chid);
    const transaction = fixture.session.tList.addEC2ToS3(model);
    expect(transaction.location).toBe('remote');
    const seen = watch(transaction);
    await transaction.start();
    await seen.ended;
    expect(seen.statuses).toEqual(['inprogress', 'succeeded']);
    // the first status answer, then one poll at once and one after the pause
    expect(seen.lines).toEqual(['Issuing command...', 'running', 'In progress..', 'Completed.']);
    expect(transaction.notes).toBe('Uploaded to storage.');
  });

  it('from the Running panel, tells once the model has followed that the run still runs', async () => {
    service.state.uploadPlan = { runningPolls: 0, outcome: 'completed' };
    const model = await modelOf(runIn(service, 'running').chid);
    const follow = vi.spyOn(model, 'syncModel');
    model.ec2ToS3();
    const transaction = fixture.session.tList.transactions.at(-1)!;
    await vi.waitFor(() => expect(transaction.status).toBe('succeeded'));
    await vi.waitFor(() =>
      expect(transaction.notes).toBe(
        `Uploaded to storage. ${model.chid} is still running: the Storage pane follows once its results are stored.`,
      ),
    );
    expect(follow).toHaveBeenCalledOnce();
    expect(transaction.progressLine).toBe('Completed.');
  });

  it.each([
    ['failed', 'Failed.'],
    ['cancelled', 'cancelled'],
  ])('ends as failed when the upload ends %s', async (outcome, line) => {
    service.state.uploadPlan = { runningPolls: 0, outcome };
    const model = await modelOf(runIn(service, 'running').chid);
    const transaction = fixture.session.tList.addEC2ToS3(model);
    const seen = watch(transaction);
    await transaction.start();
    await seen.ended;
    expect(transaction.status).toBe('failed');
    expect(seen.lines).toContain('running');
    expect(transaction.progressLine).toBe(line);
  });

  it('fails at once for a model without a running instance', async () => {
    const model = await modelOf(runIn(service, 'killed').chid);
    const transaction = fixture.session.tList.addEC2ToS3(model);
    const seen = watch(transaction);
    await transaction.start();
    expect(seen.statuses).toEqual(['failed']);
    expect(transaction.notes).toBe(`${runIn(service, 'killed').chid} has no running instance.`);
  });

  it("fails at once with the service's reason when it refuses the upload", async () => {
    const model = await modelOf(runIn(service, 'running').chid);
    // the service refuses uploads of runs that are not running
    runIn(service, 'running').phase = 'stored';
    const transaction = fixture.session.tList.addEC2ToS3(model);
    const seen = watch(transaction);
    await transaction.start();
    const refused = runIn(service, 'stored');
    refused.phase = 'running';
    expect(seen.statuses).toEqual(['failed']);
    expect(transaction.notes).toBe(`Run ${refused.run_id} is not running.`);
  });

  it('fails when the sign-in expires while it polls, without marking the session', async () => {
    service.state.uploadPlan = { runningPolls: 5, outcome: 'completed' };
    const model = await modelOf(runIn(service, 'running').chid);
    const transaction = fixture.session.tList.addEC2ToS3(model);
    const seen = watch(transaction);
    transaction.updated.attach(() => {
      if (transaction.progressLine === 'In progress..') {
        fixture.session.apiClient.authProvider = new BearerTokenProvider(expiredToken(service));
      }
    });
    await transaction.start();
    await seen.ended;
    expect(transaction.status).toBe('failed');
    expect(transaction.progressLine).toBe('In progress..');
    expect(transaction.notes).toMatch(/expired/i);
    expect(fixture.session.unauthorized).toBe(false);
  });

  it('shows the dots in turn and keeps polling every 8 seconds while the upload runs', async () => {
    const { session } = await classicSession(service, { uploadPollMs: 8000 });
    const model = await modelOfSession(session);
    const progress = vi.fn(async (): Promise<UploadRecord> => ({ id: 'upl_1', status: 'running' }));
    const rep = {
      run_id: 'vkr-1',
      uploadResults: async () => ({ id: 'upl_1', status: 'running' }),
      uploadResultsProgress: progress,
    } as unknown as RunningRep;
    Object.defineProperty(model, 'running', { value: rep });
    const transaction = session.tList.addEC2ToS3(model);
    const seen = watch(transaction);
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    await transaction.start();
    expect(progress).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(7999);
    expect(progress).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(progress).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(8000 * 3);
    expect(progress).toHaveBeenCalledTimes(6);
    expect(seen.lines.slice(2)).toEqual([
      'In progress..',
      'In progress...',
      'In progress.',
      'In progress..',
      'In progress...',
    ]);
    expect(transaction.status).toBe('inprogress');
    expect(progress).toHaveBeenCalledWith('vkr-1', 'upl_1');
  });
});

async function modelOfSession(session: ClassicFixture['session']): Promise<Model> {
  await putLocalModel(session.db, session.host, 'stub_room', '/models/stub_room');
  return (await session.mList.models()).get('stub_room')!;
}

async function localModel(chid: string, dir: string): Promise<Model> {
  await putLocalModel(fixture.session.db, fixture.session.host, chid, dir);
  return modelOf(chid);
}

describe('submission', () => {
  const input = (chid: string) => `&HEAD CHID='${chid}', TITLE='New room' /\n&TAIL /\n`;

  it('sends the local input file and ends with the new run id', async () => {
    const model = await localModel('new_room', '/models/new_room');
    fixture.disk.files.set('/models/new_room/new_room.fds', input('new_room'));
    const calls: TransactionStatus[] = [];
    const submission = new Submission(fixture.session, model, '  10057 ', 'Cores4', '6.9.1');
    let seen!: ReturnType<typeof watch>;
    fixture.session.tList.updated.attach((list) => (seen = watch(list.transactions.at(-1)!)));
    const transaction = startSubmission(fixture.session, model, submission, () =>
      calls.push(transaction.status),
    );
    expect(transaction.notes).toBe('Building submission');
    expect(transaction.location).toBe('local');
    await seen.ended;
    const created = service.state.runs[0];
    expect(created.chid).toBe('new_room');
    expect(transaction.notes).toBe(`Run Id.: ${created.run_id}`);
    expect(seen.statuses).toEqual(['succeeded']);
    expect(seen.lines).toEqual([
      'Starting...',
      'Building submission...',
      'Loading input file...',
      'Launching...',
      'Launched.',
    ]);
    // the success callback hears of it once the status has changed
    expect(calls).toEqual(['succeeded']);
    const post = service.requests.find((r) => r.method === 'POST' && r.path.includes('/runs?'))!;
    const query = new URL(post.path, service.origin).searchParams;
    expect(Object.fromEntries(query)).toMatchObject({
      chid: 'new_room',
      fds_version: '6.9.1',
      instance_type: 'Cores4',
      project: '10057',
    });
    // a second launch sends nothing
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await submission.launch()).toBeUndefined();
    expect(error).toHaveBeenCalledWith('submission already launched');
  });

  it('leaves out a project of white space', async () => {
    const model = await localModel('blank_project', '/models/blank_project');
    fixture.disk.files.set('/models/blank_project/blank_project.fds', input('blank_project'));
    const submission = new Submission(fixture.session, model, '   ', 'Cores1', '6.9.1');
    const seen = watch(startSubmission(fixture.session, model, submission));
    await seen.ended;
    const post = service.requests.find((r) => r.path.includes('chid=blank_project'))!;
    expect(new URL(post.path, service.origin).searchParams.has('project')).toBe(false);
  });

  it("shows the service's first error title and detail when it refuses", async () => {
    const model = await localModel('big_room', '/models/big_room');
    fixture.disk.files.set('/models/big_room/big_room.fds', input('big_room'));
    const submission = new Submission(fixture.session, model, '10042', 'Cores64', '6.9.1');
    const transaction = startSubmission(fixture.session, model, submission);
    const seen = watch(transaction);
    await seen.ended;
    expect(seen.statuses).toEqual(['failed']);
    expect(transaction.progressLine).toBe('Invalid instance type');
    expect(transaction.notes).toBe('Unknown instance type Cores64.');
  });

  it('shows the title and detail of a refusal because the model is already running', async () => {
    const running = runIn(service, 'running');
    const model = await localModel(running.chid, `/models/${running.chid}`);
    fixture.disk.files.set(`/models/${running.chid}/${running.chid}.fds`, input(running.chid));
    const submission = new Submission(fixture.session, model, '10042', 'Cores4', '6.9.1');
    const transaction = startSubmission(fixture.session, model, submission);
    await watch(transaction).ended;
    expect(transaction.status).toBe('failed');
    expect(transaction.progressLine).toBe('Model already running');
    expect(transaction.notes).toBe(`${running.chid} is already running.`);
  });

  it('fails at the input file when the local folder has none', async () => {
    const model = await localModel('no_input', '/models/no_input');
    const submission = new Submission(fixture.session, model, '10042', 'Cores2', '6.9.1');
    const transaction = startSubmission(fixture.session, model, submission);
    const seen = watch(transaction);
    await seen.ended;
    expect(transaction.status).toBe('failed');
    expect(transaction.progressLine).toBe('Loading input file...');
    expect(transaction.notes).toBe('Building submission');
    expect(service.requests.some((r) => r.path.includes('chid=no_input'))).toBe(false);
  });

  it('shows the title of an expired sign-in', async () => {
    const model = await localModel('late_room', '/models/late_room');
    fixture.disk.files.set('/models/late_room/late_room.fds', input('late_room'));
    await fixture.session.apiClient.accountId();
    fixture.session.apiClient.authProvider = new BearerTokenProvider(expiredToken(service));
    const submission = new Submission(fixture.session, model, '10042', 'Cores2', '6.9.1');
    const transaction = startSubmission(fixture.session, model, submission);
    await watch(transaction).ended;
    expect(transaction.status).toBe('failed');
    expect(transaction.progressLine).toBe('Launching...');
  });
});

describe('download', () => {
  const stored = () => runIn(service, 'stored');

  function downloadInto(dir: string, events: (id: string) => unknown[], fail?: string) {
    fixture.shell.on('download', (args) => {
      const id = args.transactionId as string;
      for (const event of events(id)) fixture.shell.emit('download-progress', event);
      if (fail !== undefined) throw fail;
      fixture.disk.files.set(`${dir}/${stored().chid}.out`, 'downloaded');
      return null;
    });
  }

  it('downloads the latest run into the local folder, with its progress as the line', async () => {
    const dir = `/models/${stored().chid}`;
    const model = await localModel(stored().chid, dir);
    downloadInto(dir, (id) => [
      { SigCalc: { transaction_id: id } },
      { Download: { transaction_id: 'other-1', current_bytes: 1, total_bytes: 2 } },
      {
        Download: {
          transaction_id: id,
          current_bytes: 52428800,
          total_bytes: 104857600,
          rate_bytes: 8000000,
        },
      },
    ]);
    const transaction = model.s3ToLocal()!;
    expect(transaction.notes).toBe('Downloading from Storage to Local...');
    const seen = watch(transaction);
    await seen.ended;
    expect(seen.statuses).toEqual(['succeeded']);
    expect(seen.lines).toEqual([
      'Calculating signature...',
      'Downloading: 50.00% (52/105 MB) (8.0 Mbps)',
      'Download complete.',
    ]);
    // what was under way is over: only the outcome shows
    expect(transaction.notes).toBe('');
    const [call] = fixture.shell.commandCalls('download');
    expect(call.args).toEqual({
      runId: model.latestRun()!.runId,
      dir,
      transactionId: transaction.id,
    });
    expect(transaction.id).toMatch(new RegExp(`^${stored().chid}-\\d{1,5}$`));
    expect(fixture.disk.files.get(`${dir}/${stored().chid}.out`)).toBe('downloaded');
    // the notification is sent after the success
    await vi.waitFor(() =>
      expect(fixture.shell.commandCalls('plugin:notification|notify')[0]?.args).toEqual({
        options: { title: `${stored().chid} downloaded`, body: 'The download has completed' },
      }),
    );
    // the folder record is left as it was
    expect((await fixture.session.mList.local(stored().chid))?.dir).toBe(dir);
    expect(fixture.shell.listenerCount('download-progress')).toBe(0);
  });

  it.each([
    ['the shell refuses it', [], 'Service: NoFile: No such snapshot'],
    [
      'it stops half way',
      [{ Download: { current_bytes: 1000000, total_bytes: 4000000 } }],
      'Transport: connection closed before message completed',
    ],
  ])(
    "ends as failed with the shell's text when %s, keeping the folder record",
    async (_, events, text) => {
      const dir = `/models/${stored().chid}`;
      const model = await localModel(stored().chid, dir);
      downloadInto(
        dir,
        (id) => events.map((e) => ({ Download: { ...e.Download, transaction_id: id } })),
        text,
      );
      const transaction = model.s3ToLocal()!;
      await watch(transaction).ended;
      expect(transaction.status).toBe('failed');
      expect(transaction.progressLine).toBe(text);
      expect(transaction.notes).toBe('');
      expect((await fixture.session.mList.local(stored().chid))?.dir).toBe(dir);
    },
  );

  // The stored run's model with a newer run in the given phase added.
  async function withNewerRun(phase: string): Promise<Model> {
    const model = await localModel(stored().chid, `/models/${stored().chid}`);
    const newer = await fixture.session.apiClient.run(runIn(service, phase).run_id);
    model.addRun(
      new ClassicRun(fixture.session, {
        ...newer,
        sim_id: { ...newer.sim_id, chid: stored().chid },
        open_time: '2099-01-01T00:00:00Z',
      }),
    );
    expect(model.latestRun()!.runId).toBe(newer.run_id);
    return model;
  }

  // A newer run without its results stored: not yet (queued, running, or
  // still storing, with no snapshot yet), or never (killed, failed).
  it.each(['queued', 'running', 'storing', 'killed', 'failed'])(
    'downloads the newest run whose results are stored when a newer run is %s',
    async (phase) => {
      const model = await withNewerRun(phase);
      downloadInto(`/models/${stored().chid}`, () => []);
      await watch(model.s3ToLocal()!).ended;
      expect(fixture.shell.commandCalls('download')[0].args.runId).toBe(stored().run_id);
    },
  );

  it('says so, and asks nothing of the shell, while the only run with results is still storing them', async () => {
    const chid = 'only_storing';
    const model = await localModel(chid, `/models/${chid}`);
    const storing = await fixture.session.apiClient.run(runIn(service, 'storing').run_id);
    model.addRun(
      new ClassicRun(fixture.session, { ...storing, sim_id: { ...storing.sim_id, chid } }),
    );
    expect(model.hasStored).toBe(true);
    const transaction = model.s3ToLocal()!;
    await watch(transaction).ended;
    expect([transaction.status, transaction.progressLine]).toEqual([
      'failed',
      `${chid} has no stored results to download yet.`,
    ]);
    expect(fixture.shell.commandCalls('download')).toHaveLength(0);
  });

  it('refuses a second download of the same CHID while the first runs', async () => {
    const dir = `/models/${stored().chid}`;
    const model = await localModel(stored().chid, dir);
    let finish!: () => void;
    fixture.shell.on(
      'download',
      () => new Promise<null>((resolve) => (finish = () => resolve(null))),
    );
    const first = model.s3ToLocal()!;
    const firstEnded = watch(first).ended;
    // the second ends at once
    const second = model.s3ToLocal()!;
    expect(second).toMatchObject({
      status: 'failed',
      notes: 'Download already in progress',
      progressLine: 'Download not started',
    });
    expect(first.status).toBe('pending');
    await vi.waitFor(() => expect(fixture.shell.commandCalls('download')).toHaveLength(1));
    finish();
    await firstEnded;
    expect(first.status).toBe('succeeded');
    expect(second.status).toBe('failed');
    expect(first.id).not.toBe(second.id);
  });

  it('is refused while a submission of the CHID is still pending', async () => {
    const model = await localModel('busy_room', '/models/busy_room');
    fixture.session.tList.addSubmission(
      model,
      new Submission(fixture.session, model, '10042', 'Cores1', '6.9.1'),
    );
    const transaction = fixture.session.tList.addS3ToLocal(fixture.session, model);
    await transaction.start(new ProgressIndicator((t) => transaction.updateProgressLine(t)));
    expect(transaction).toMatchObject({
      status: 'failed',
      notes: 'Download already in progress',
    });
    expect(fixture.shell.commandCalls('download')).toHaveLength(0);
  });

  it('uses the older path of a folder record without a dir', async () => {
    const model = await modelOf(stored().chid);
    const tx = fixture.session.db.transaction('local', 'readwrite');
    tx.objectStore('local').put({ chid: stored().chid, path: 'D:\\old\\place' });
    await new Promise((resolve) => tx.addEventListener('complete', resolve));
    await model.syncFromDb();
    fixture.shell.on('download', () => null);
    await watch(model.s3ToLocal()!).ended;
    expect(fixture.shell.commandCalls('download')[0].args.dir).toBe('D:\\old\\place');
  });

  it('fails without starting when the folder record is gone', async () => {
    const dir = `/models/${stored().chid}`;
    const model = await localModel(stored().chid, dir);
    await fixture.session.mList.forgetLocal(stored().chid);
    const transaction = model.s3ToLocal()!;
    await watch(transaction).ended;
    expect(transaction).toMatchObject({ status: 'failed', progressLine: 'no local' });
    expect(fixture.shell.commandCalls('download')).toHaveLength(0);
  });

  it('is not created for a model without a local copy', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const model = await modelOf(stored().chid);
    expect(model.s3ToLocal()).toBeUndefined();
    expect(alert).toHaveBeenCalledWith('No local destination exists. Try adding a local version.');
    expect(fixture.session.tList.transactions).toHaveLength(0);
  });
});

describe('the transaction list', () => {
  it('tells of each new transaction and removes one by id without telling', async () => {
    const model = await localModel('listed_room', '/models/listed_room');
    const heard: unknown[] = [];
    const { tList } = fixture.session;
    tList.updated.attach((sender) => heard.push(sender));
    const a = tList.addEC2ToS3(model);
    const b = tList.addS3ToLocal(fixture.session, model);
    expect(heard).toEqual([tList, tList]);
    expect(tList.transactions).toEqual([a, b]);
    expect([a.status, b.status]).toEqual(['pending', 'pending']);
    tList.remove(a.id);
    tList.remove('no-such-id');
    expect(tList.transactions).toEqual([b]);
    expect(heard).toHaveLength(2);
  });
});

describe('a transaction tells of every change of its texts', () => {
  it.each([
    ['status', 'failed'],
    ['progressLine', 'Half way'],
    ['notes', 'The reason'],
  ] as const)('setting %s notifies updated', async (field, value) => {
    const model = await localModel('told_room', '/models/told_room');
    const transaction = fixture.session.tList.addEC2ToS3(model);
    const seen: string[] = [];
    transaction.updated.attach((sender) => seen.push(String(sender[field])));
    (transaction as unknown as Record<string, string>)[field] = value;
    expect(seen).toEqual([value]);
  });
});
