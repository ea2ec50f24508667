import assert from 'node:assert/strict';
import { test } from 'node:test';
import { request } from 'node:http';
import {
  AWAY_PATH,
  ENDLESS_PACKAGE_PATH,
  ERROR_FLOOD_BYTES,
  HOSTILE_CHID,
  HUGE_NOTES_BYTES,
  MANY_ENTRIES,
  SHORT_SNAPSHOT_BODY,
} from '../src/hostile.mjs';
import { api, login, tarEntries, withService } from './helpers.mjs';

async function archiveNames(call, run) {
  const latest = (await (await call(`/runs/${run.run_id}/snapshots/latest/id`)).json()).data;
  const response = await call(`/runs/${run.run_id}/snapshots/${latest}`);
  return tarEntries(Buffer.from(await response.arrayBuffer())).map((e) => e.name);
}

test('a hostile service lists a CHID that is a path ending in a NUL, with a stored run', () =>
  withService(
    async (service) => {
      const call = api(service, await login(service));
      const run = service.state.runs.find((r) => r.chid === HOSTILE_CHID);
      assert.ok(run);
      const record = (await (await call(`/runs/${run.run_id}`)).json()).data;
      assert.equal(record.sim_id.chid, '../../../../../../../../../../tmp/target\u0000');
      assert.ok((await archiveNames(call, run)).includes('.bashrc'));
    },
    { hostile: true },
  ));

test('a hostile service hides dotfiles beside the results of two runs and no others', () =>
  withService(
    async (service) => {
      const call = api(service, await login(service));
      const marked = service.state.runs.filter((r) => r.hostile);
      assert.equal(marked.length, 2);
      const model = marked.find((r) => r.chid !== HOSTILE_CHID);
      const names = await archiveNames(call, model);
      assert.ok(names.includes(`${model.chid}.out`));
      assert.ok(names.includes('.bashrc'));
      assert.ok(names.includes('.config/autostart/x.desktop'));
      const honest = service.state.runs.find(
        (r) => !r.hostile && r.snapshots.length > 0 && r.close_ms && !r.largeFileBytes,
      );
      assert.ok(!(await archiveNames(call, honest)).some((name) => name.startsWith('.')));
    },
    { hostile: true },
  ));

test('the page that tries to take the window exists only in hostile mode', async () => {
  await withService(
    async (service) => {
      const response = await fetch(`${service.origin}${AWAY_PATH}`);
      assert.equal(response.status, 200);
      const html = await response.text();
      assert.match(html, /window\.opener\.location = "http:\/\/127\.0\.0\.1:\d+\/hostile\/away"/);
      assert.match(html, /location\.href = 'vaskor:\/\/localhost\/console\.html'/);
    },
    { hostile: true },
  );
  await withService(async (service) => {
    assert.equal((await fetch(`${service.origin}${AWAY_PATH}`)).status, 404);
    assert.equal((await fetch(`${service.origin}${ENDLESS_PACKAGE_PATH}`)).status, 404);
    assert.ok(!service.state.runs.some((r) => r.chid === HOSTILE_CHID || r.hostile));
  });
});

test('a hostile service asked to ignore Range answers 200 and 48 bytes of its own', async () => {
  const setFaults = (service, faults) =>
    fetch(`${service.origin}/testing/faults`, { method: 'POST', body: JSON.stringify(faults) });
  const snapshotAnswer = async (service, range) => {
    const call = api(service, await login(service));
    const run = service.state.runs.find((r) => !r.hostile && r.snapshots.length > 0);
    const latest = (await (await call(`/runs/${run.run_id}/snapshots/latest/id`)).json()).data;
    const response = await call(`/runs/${run.run_id}/snapshots/${latest}`, {
      headers: { Range: range },
    });
    return [response.status, response.headers.get('content-range'), await response.text()];
  };
  assert.equal(Buffer.byteLength(SHORT_SNAPSHOT_BODY), 48);
  await withService(
    async (service) => {
      await setFaults(service, { snapshotIgnoresRange: true });
      assert.deepEqual(await snapshotAnswer(service, 'bytes=1000-'), [
        200,
        null,
        SHORT_SNAPSHOT_BODY,
      ]);
      assert.deepEqual(await snapshotAnswer(service, 'bytes=0-'), [200, null, SHORT_SNAPSHOT_BODY]);
      // Until the faults are set anew.
      await setFaults(service, {});
      const [status, range] = await snapshotAnswer(service, 'bytes=10-');
      assert.equal(status, 206);
      assert.match(range, /^bytes 10-\d+\/\d+$/);
    },
    { hostile: true },
  );
  await withService(async (service) => {
    await setFaults(service, { snapshotIgnoresRange: true });
    assert.equal((await snapshotAnswer(service, 'bytes=10-'))[0], 206);
  });
});

test('a hostile service asked for an endless /me sends it for as long as it is read', async () => {
  await withService(
    async (service) => {
      const call = api(service, await login(service));
      await fetch(`${service.origin}/testing/faults`, {
        method: 'POST',
        body: JSON.stringify({ endlessMe: true }),
      });
      const response = await call('/me');
      assert.equal(response.status, 200);
      const reader = response.body.getReader();
      let read = 0;
      while (read < 8 * 1024 * 1024) read += (await reader.read()).value.length;
      await reader.cancel();
      // Until the faults are set anew.
      await fetch(`${service.origin}/testing/faults`, { method: 'POST', body: '{}' });
      assert.equal(typeof (await (await call('/me')).json()).data.id, 'string');
    },
    { hostile: true },
  );
});

// Reads `bytes` of a response body and lets the rest go.
async function readSome(response, bytes) {
  const reader = response.body.getReader();
  let read = 0;
  while (read < bytes) {
    const { done, value } = await reader.read();
    if (done) break;
    read += value.length;
  }
  await reader.cancel();
  return read;
}

test('a hostile service offers a release with 8 MB of notes and one with a garbage signature', () =>
  withService(
    async (service) => {
      const platform = 'linux-x86_64';
      const control = (body) =>
        fetch(`${service.origin}/testing/hostile-release`, {
          method: 'POST',
          body: JSON.stringify(body),
        });
      const check = () => fetch(`${service.origin}/client/releases/linux/x86_64/0.14.1`);

      const url = `${service.origin}/client/packages/p.tar.gz`;
      const huge = {
        kind: 'huge-notes',
        version: '0.15.0',
        platform,
        url,
        signature: 'c2ln',
      };
      assert.equal((await control(huge)).status, 200);
      const notes = (await (await check()).json()).notes;
      assert.equal(notes.length, HUGE_NOTES_BYTES);
      assert.equal(notes.split('\n').length > 100_000, true);
      assert.deepEqual((await (await check()).json()).platforms[platform], {
        url,
        signature: 'c2ln',
      });

      assert.equal(
        (
          await control({
            kind: 'garbage-signature',
            version: '0.16.0',
            platform,
          })
        ).status,
        200,
      );
      const garbage = (await (await check()).json()).platforms[platform];
      assert.equal(garbage.url, `${service.origin}${ENDLESS_PACKAGE_PATH}`);
      assert.equal(
        Buffer.from(garbage.signature, 'base64').toString(),
        'this is no signature at all, only garbage',
      );
      assert.equal((await control({ kind: 'unknown', version: '0.16.0', platform })).status, 400);
      assert.equal((await check()).status, 204);
    },
    { hostile: true },
  ));

test('the endless package goes on past any size, with or without a said length', () =>
  withService(
    async (service) => {
      const endless = await fetch(`${service.origin}${ENDLESS_PACKAGE_PATH}`);
      assert.equal(endless.headers.get('content-length'), null);
      assert.ok((await readSome(endless, 32 * 1024 * 1024)) >= 32 * 1024 * 1024);
      const said = await fetch(`${service.origin}${ENDLESS_PACKAGE_PATH}?said=1099511627776`);
      assert.equal(said.headers.get('content-length'), '1099511627776');
      assert.ok((await readSome(said, 1024 * 1024)) >= 1024 * 1024);
      assert.equal(service.state.endless.requests, 2);
      assert.ok(service.state.endless.bytesSent >= 33 * 1024 * 1024);
    },
    { hostile: true },
  ));

// Chooses how `run`'s download misbehaves; answers the status.
async function misbehave(service, run, kind) {
  const response = await fetch(`${service.origin}/testing/hostile-download`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ runId: run?.run_id, kind }),
  });
  return response.status;
}

const storedRuns = (service) =>
  service.state.runs.filter(
    (r) => !r.hostile && r.snapshots.length > 0 && r.close_ms && !r.largeFileBytes,
  );

// The head of a GET and how much of its body came before `enough` bytes had
// arrived (or it ended); the request is then dropped.
function headAndStart(url, token, enough) {
  return new Promise((resolve, reject) => {
    const req = request(url, { headers: { Authorization: `Bearer ${token}` } }, (res) => {
      let got = 0;
      const done = () => resolve({ status: res.statusCode, headers: res.headers, got });
      res.on('data', (chunk) => {
        got += chunk.length;
        if (got >= enough) {
          done();
          req.destroy();
        }
      });
      res.on('end', done);
    });
    req.on('error', reject);
    req.end();
  });
}

test("a hostile service sends a chosen run's snapshot without a length and without end", () =>
  withService(
    async (service) => {
      const token = await login(service);
      const call = api(service, token);
      const [run, other] = storedRuns(service);
      assert.equal(await misbehave(service, run, 'endless'), 200);
      const latest = run.snapshots.at(-1).id;
      const path = `/v5/runs/${run.run_id}/snapshots/${latest}`;
      const start = await headAndStart(`${service.origin}${path}`, token, 20 << 20);
      assert.equal(start.status, 200);
      assert.equal(start.headers['content-length'], undefined);
      assert.ok(start.got >= 20 << 20);
      // Only that run's.
      const honest = await call(`/runs/${other.run_id}/snapshots/${other.snapshots.at(-1).id}`);
      assert.equal(
        honest.headers.get('content-length'),
        String((await honest.arrayBuffer()).byteLength),
      );
      assert.equal(await misbehave(service, null, null), 200);
      const again = await call(`/runs/${run.run_id}/snapshots/${latest}`);
      assert.equal(
        again.headers.get('content-length'),
        String((await again.arrayBuffer()).byteLength),
      );
    },
    { hostile: true },
  ));

test('a hostile service leaves a run lookup unanswered, floods an error, sends 100,000 entries', () =>
  withService(
    async (service) => {
      const call = api(service, await login(service));
      const [run] = storedRuns(service);
      const snapshot = `/runs/${run.run_id}/snapshots/${run.snapshots.at(-1).id}`;

      await misbehave(service, run, 'silentLookup');
      const lookup = await Promise.race([
        call(`/runs/${run.run_id}`).then(() => 'answered'),
        new Promise((resolve) => setTimeout(() => resolve('silent'), 500)),
      ]);
      assert.equal(lookup, 'silent');

      await misbehave(service, run, 'errorFlood');
      const flood = await call(snapshot);
      assert.equal(flood.status, 500);
      assert.equal((await flood.arrayBuffer()).byteLength, ERROR_FLOOD_BYTES);

      await misbehave(service, run, 'manyEntries');
      const entries = tarEntries(Buffer.from(await (await call(snapshot)).arrayBuffer()));
      assert.equal(entries.length, MANY_ENTRIES);
      assert.ok(entries.every((e) => e.size === 0 && e.name.startsWith(`${run.chid}_`)));
      const resumed = await call(snapshot, { headers: { Range: 'bytes=512-' } });
      assert.equal(resumed.status, 206);
      await resumed.arrayBuffer();
    },
    { hostile: true },
  ));

test('downloads misbehave only in hostile mode', () =>
  withService(async (service) => {
    assert.equal(await misbehave(service, storedRuns(service)[0], 'endless'), 404);
  }));
