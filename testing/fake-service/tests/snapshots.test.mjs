import assert from 'node:assert/strict';
import { request } from 'node:http';
import { test } from 'node:test';
import { api, login, tarEntries, withService } from './helpers.mjs';

async function snapshotOf(service, call, run) {
  const latest = (await (await call(`/runs/${run.run_id}/snapshots/latest/id`)).json()).data;
  return `/runs/${run.run_id}/snapshots/${latest}`;
}

test('a stored run has a latest snapshot that is a tar archive of its model files', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const run = service.state.runs.find((r) => r.phase === 'stored' && !r.largeFileBytes);
    const path = await snapshotOf(service, call, run);
    assert.match(path, /snap_[0-9A-HJKMNP-TV-Z]{26}$/);
    const response = await call(path);
    assert.equal(response.headers.get('content-type'), 'application/x-tar');
    const archive = Buffer.from(await response.arrayBuffer());
    assert.equal(Number(response.headers.get('content-length')), archive.length);
    const entries = tarEntries(archive);
    assert.deepEqual(
      entries.map((e) => e.name).sort(),
      ['.fds', '.out', '.smv', '_devc.csv', '_hrr.csv'].map((s) => run.chid + s).sort(),
    );
    const out = entries.find((e) => e.name.endsWith('.out')).data.toString();
    assert.match(out, /Simulation End Time \(s\)\s+\d+\.000/);
    assert.match(out, /Time Step\s+\d+\s+\w+ +\d+, \d{4}  \d\d:\d\d:\d\d/);
    const listed = (await (await call(`${path}/contents`)).json()).data.files;
    assert.deepEqual(listed.map((f) => f.path).sort(), entries.map((e) => e.name).sort());
  }));

test('a run without snapshots answers null', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const run = service.state.runs.find((r) => r.phase === 'queued');
    assert.deepEqual(await (await call(`/runs/${run.run_id}/snapshots/latest/id`)).json(), {
      data: null,
    });
  }));

test('ranges continue a transfer; a range past the end is unsatisfiable', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const run = service.state.runs.find((r) => r.largeFileBytes);
    const path = await snapshotOf(service, call, run);
    const whole = Buffer.from(await (await call(path)).arrayBuffer());
    assert.ok(whole.length > 12 * 1024 * 1024);
    assert.ok(tarEntries(whole).some((e) => e.type === '5' && e.name === 'slices/'));
    const cases = [
      ['bytes=1000-', 206, `bytes 1000-${whole.length - 1}/${whole.length}`, whole.subarray(1000)],
      ['bytes=0-99', 206, `bytes 0-99/${whole.length}`, whole.subarray(0, 100)],
      [`bytes=${whole.length}-`, 416, `bytes */${whole.length}`, Buffer.alloc(0)],
      ['bytes=5-1', 416, `bytes */${whole.length}`, Buffer.alloc(0)],
      ['items=0-5', 200, null, whole],
    ];
    for (const [range, status, contentRange, body] of cases) {
      const response = await call(path, { headers: { Range: range } });
      assert.equal(response.status, status, range);
      assert.equal(response.headers.get('content-range'), contentRange, range);
      assert.ok(Buffer.from(await response.arrayBuffer()).equals(body), range);
    }
  }));

test('a transfer cut on purpose ends early, and the rest follows with a range', () =>
  withService(async (service) => {
    const token = await login(service);
    const call = api(service, token);
    const run = service.state.runs.find((r) => r.phase === 'archived');
    const path = await snapshotOf(service, call, run);
    const whole = Buffer.from(await (await call(path)).arrayBuffer());
    await fetch(`${service.origin}/testing/faults`, {
      method: 'POST',
      body: JSON.stringify({ cutSnapshotAfterBytes: 5000 }),
    });
    const partial = await new Promise((resolve) => {
      const chunks = [];
      const req = request(
        `${service.origin}/v5${path}`,
        { headers: { Authorization: `Bearer ${token}` } },
        (res) => {
          res.on('data', (c) => chunks.push(c));
          res.on('error', () => resolve(Buffer.concat(chunks)));
          res.on('close', () => resolve(Buffer.concat(chunks)));
        },
      );
      req.on('error', () => resolve(Buffer.concat(chunks)));
      req.end();
    });
    assert.equal(partial.length, 5000);
    const rest = await call(path, { headers: { Range: `bytes=${partial.length}-` } });
    assert.ok(Buffer.concat([partial, Buffer.from(await rest.arrayBuffer())]).equals(whole));
  }));

test('a transfer slowed while the service runs goes on at full speed once the limit is lifted', () =>
  withService(async (service) => {
    const token = await login(service);
    const call = api(service, token);
    const run = service.state.runs.find((r) => r.largeFileBytes);
    const path = await snapshotOf(service, call, run);
    const whole = Buffer.from(await (await call(path)).arrayBuffer());
    const speed = (body) =>
      fetch(`${service.origin}/testing/snapshot-speed`, {
        method: 'POST',
        body: JSON.stringify(body),
      });
    for (const bad of [{}, { bytesPerSecond: -1 }, { bytesPerSecond: '5' }]) {
      assert.equal((await speed(bad)).status, 400, JSON.stringify(bad));
    }
    const slow = await speed({ bytesPerSecond: 16 * 1024 });
    assert.deepEqual(await slow.json(), { bytesPerSecond: 16 * 1024 });
    const chunks = [];
    let firstSeen;
    const firstData = new Promise((resolve) => (firstSeen = resolve));
    const received = new Promise((resolve, reject) => {
      const req = request(
        `${service.origin}/v5${path}`,
        { headers: { Authorization: `Bearer ${token}` } },
        (res) => {
          res.on('data', (c) => {
            chunks.push(c);
            firstSeen(Buffer.concat(chunks).length);
          });
          res.on('end', () => resolve(Buffer.concat(chunks)));
          res.on('error', reject);
        },
      );
      req.on('error', reject);
      req.end();
    });
    // One 64 KiB piece goes out, then the next waits four seconds.
    assert.ok((await firstData) <= 64 * 1024);
    assert.deepEqual(await (await speed({ bytesPerSecond: 0 })).json(), { bytesPerSecond: 0 });
    assert.ok((await received).equals(whole));
  }));
