// Run files of the service cached per (run, location, type) with their
// entity tags, and local files read through the shell, against the fake
// service and a stand-in shell.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { BearerTokenProvider } from '../../core/tokenProviders';
import {
  classicSession,
  expiredToken,
  runIn,
  startClassicService,
  type ClassicFixture,
  type ClassicService,
  type ServiceRun,
} from '../../../tests/support/classicSession';
import { LocalRep, RunningFile, serviceFileBytes, StoredFile } from './representations';

let service: ClassicService;
let fixture: ClassicFixture;
let run: ServiceRun;

beforeAll(async () => {
  service = await startClassicService();
});

afterAll(() => service.close());

beforeEach(async () => {
  fixture = await classicSession(service);
  run = runIn(service, 'stored');
  run.fileTexts = { 'storage:out': 'first text\n' };
  service.requests.length = 0;
});

const fileRequests = () =>
  service.requests.filter((r) => r.path.startsWith(`/v5/runs/${run.run_id}/out`));

function storedOut() {
  return new StoredFile(fixture.session, run.run_id, run.chid, 'out');
}

describe('StoredFile', () => {
  it('caches the text with its tag and time, and sends the tag back in a header named ETag', async () => {
    const file = storedOut();
    expect(await file.getCurrentText()).toBeUndefined();
    expect(await file.update()).toBe('first text\n');
    const row = await fixture.session.getFile(run.run_id, 'storage', 'out');
    expect(row).toMatchObject({
      file_id: `${run.run_id}-storage-out`,
      run_id: run.run_id,
      location: 'storage',
      file_type: 'out',
      chid: run.chid,
      text: 'first text\n',
      etag: file.etag,
      lastModified: new Date(run.snapshots.at(-1)!.time_ms).toUTCString(),
    });
    expect(file.etag).toMatch(/^"[0-9a-f]+"$/);
    expect(fileRequests()[0].headers.etag).toBeUndefined();
    expect(fileRequests()[0].path).toBe(`/v5/runs/${run.run_id}/out?phase=storage`);

    expect(await file.update()).toBe('first text\n');
    expect(fileRequests()[1].headers.etag).toBe(file.etag);
    expect(await file.getCurrentText()).toBe('first text\n');
  });

  it('reads and caches no more than its limit of a huge file, and says so above the text', async () => {
    const line = 'x'.repeat(1023) + '\n';
    run.fileTexts = { 'storage:out': line.repeat(serviceFileBytes / 1024 + 100) };
    const text = await storedOut().update();
    const note = 'The file is larger than 10 MiB; only its beginning is shown.';
    expect(text?.length).toBe(note.length + 2 + serviceFileBytes);
    expect(text?.startsWith(`${note}\n\n${line}`)).toBe(true);
    expect((await fixture.session.getFile(run.run_id, 'storage', 'out'))?.text).toBe(text);
  }, 60_000);

  it('keeps and answers the cached text when the service answers 304', async () => {
    const file = storedOut();
    await file.update();
    const etag = file.etag;
    // 304 has an empty body: it must not replace the cached file
    expect(await file.update()).toBe('first text\n');
    expect((await fixture.session.getFile(run.run_id, 'storage', 'out'))?.text).toBe(
      'first text\n',
    );
    expect(file.etag).toBe(etag);
  });

  it('asks again in full when the service answers 304 and nothing is cached', async () => {
    const file = storedOut();
    await file.update();
    const tx = fixture.session.db.transaction('files', 'readwrite');
    tx.objectStore('files').clear();
    await new Promise((resolve) => tx.addEventListener('complete', resolve));
    expect(await file.update()).toBe('first text\n');
    expect(fileRequests().map((r) => r.headers.etag)).toEqual([undefined, file.etag, undefined]);
    expect((await fixture.session.getFile(run.run_id, 'storage', 'out'))?.text).toBe(
      'first text\n',
    );
  });

  it('takes a changed file with its new tag', async () => {
    const file = storedOut();
    await file.update();
    const first = file.etag;
    run.fileTexts!['storage:out'] = 'second text\n';
    expect(await file.update()).toBe('second text\n');
    expect(file.etag).not.toBe(first);
    expect(await fixture.session.getFile(run.run_id, 'storage', 'out')).toMatchObject({
      text: 'second text\n',
      etag: file.etag,
    });
  });

  it('keeps the old tag and cached text when a changed file is cut off mid-read', async () => {
    const file = storedOut();
    await file.update();
    const first = file.etag;
    run.fileTexts!['storage:out'] = 'second text, much longer than the first one\n';
    service.state.runFileFaults.cut = 1;
    await expect(file.update()).rejects.toThrow();
    expect(file.etag).toBe(first);
    expect((await fixture.session.getFile(run.run_id, 'storage', 'out'))?.text).toBe(
      'first text\n',
    );
    // the next look is not answered 304 against the half-read answer's tag
    expect(await file.update()).toBe('second text, much longer than the first one\n');
  });

  it.each([
    {
      answer: '401 of an expired sign-in',
      refuse: () => {
        fixture.session.apiClient.authProvider = new BearerTokenProvider(expiredToken(service));
      },
      reason: /^The sign-in has expired\.$/,
      expired: true,
    },
    {
      answer: '404 error document',
      refuse: () => {
        service.state.runs = service.state.runs.filter((r) => r.run_id !== run.run_id);
      },
      reason: /^There is no run \S+\.$/,
      expired: false,
    },
  ])(
    'fails on a $answer with its reason, and keeps the cached file',
    async ({ refuse, reason, expired }) => {
      const file = storedOut();
      await file.update();
      const etag = file.etag;
      refuse();
      run.fileTexts!['storage:out'] = 'second text\n';
      await expect(file.update()).rejects.toThrow(reason);
      expect(await fixture.session.getFile(run.run_id, 'storage', 'out')).toMatchObject({
        text: 'first text\n',
        etag,
      });
      expect(file.etag).toBe(etag);
      // a 401 has the session ask "/me", which tells the sign-in has expired
      await expect.poll(() => fixture.session.unauthorized, { timeout: 10_000 }).toBe(expired);
      const meLooks = service.requests.filter((r) => r.path === '/v5/me').length;
      expect(meLooks > 0).toBe(expired);
    },
  );
});

describe('RunningFile', () => {
  it('never sends a tag, caches under "running" and keeps no modification time', async () => {
    const running = runIn(service, 'running');
    const file = new RunningFile(fixture.session, running.run_id, running.chid, 'input');
    const text = await file.update();
    expect(text).toContain(`&HEAD CHID='${running.chid}'`);
    await file.update();
    const sent = service.requests.filter((r) => r.path.includes(`${running.run_id}/input`));
    expect(sent.map((r) => [r.path, r.headers.etag])).toEqual([
      [`/v5/runs/${running.run_id}/input?phase=running`, undefined],
      [`/v5/runs/${running.run_id}/input?phase=running`, undefined],
    ]);
    expect(file.lastModified).toBeUndefined();
    expect(await fixture.session.getFile(running.run_id, 'running', 'input')).toMatchObject({
      text,
      lastModified: undefined,
    });
  });
});

describe('local files', () => {
  it.each([
    ['a folder with "/"', '/models/room', '/models/room/room.out'],
    ['a Windows folder', 'C:\\models\\room', 'C:\\models\\room/room.out'],
  ])('are read through the shell below %s', async (_, dir, path) => {
    const rep = new LocalRep(fixture.session, 'room', dir);
    fixture.disk.files.set(path, 'out text');
    expect(rep.outFile.filepath).toBe(path);
    expect(await rep.outFile.getCurrentText()).toBe('out text');
  });

  it('a file of a vanished folder reads as none, and its HRR read fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const rep = new LocalRep(fixture.session, 'room', '/gone');
    expect(await rep.errFile.update()).toBeUndefined();
    await expect(rep.getHRR()).rejects.toMatch(/No such file/);
    warn.mockRestore();
  });

  it("reads the HRR column of the folder's _hrr.csv", async () => {
    const rep = new LocalRep(fixture.session, 'room', '/models/room');
    fixture.disk.files.set('/models/room/room_hrr.csv', 's,kW\nTime,HRR\n0.0,0.0\n1.5,12.5\n');
    expect(await rep.getHRR()).toEqual({
      values: [
        { x: 0, y: 0 },
        { x: 1.5, y: 12.5 },
      ],
      x_units: 's',
      x_name: 'Time',
      y_units: 'kW',
      y_name: 'HRR',
    });
    fixture.disk.files.set('/models/room/room_hrr.csv', '');
    expect(await rep.getHRR()).toBeUndefined();
  });
});
