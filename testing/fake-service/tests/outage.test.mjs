import assert from 'node:assert/strict';
import { request } from 'node:http';
import { test } from 'node:test';
import { api, login, tarEntries, withService } from './helpers.mjs';

const setFaults = (service, faults) =>
  fetch(`${service.origin}/testing/faults`, { method: 'POST', body: JSON.stringify(faults) });

// Reads a path below /v5 to its end, however it ends: the bytes received and
// whether the transfer ended early.
function transfer(service, token, path) {
  return new Promise((resolve) => {
    const chunks = [];
    const done = (cut) => resolve({ body: Buffer.concat(chunks), cut });
    const req = request(
      `${service.origin}/v5${path}`,
      { headers: { Authorization: `Bearer ${token}` } },
      (res) => {
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => done(false));
        res.on('aborted', () => done(true));
        res.on('error', () => done(true));
      },
    );
    req.on('error', () => done(true));
    req.end();
  });
}

const refused = (promise) =>
  promise.then(
    () => 'answered',
    (error) => error.cause?.code ?? String(error),
  );

test('the service goes away and comes back on the same port with its records and sign-ins', () =>
  withService(async (service) => {
    const token = await login(service);
    const call = api(service, token);
    const acct = service.state.org.account_id;
    const rename = await call(`/orgs/${acct}/simulations/${service.state.runs[0].chid}/title`, {
      method: 'PUT',
      body: 'Renamed before the outage',
    });
    assert.equal(rename.status, 200);
    // A request in flight while the service goes away ends without an answer.
    await setFaults(service, { listing: { list: 'runs', page: 1, kind: 'stall' } });
    const inFlight = call(`/orgs/${acct}/runs`).then(
      (r) => `answered ${r.status}`,
      () => 'ended',
    );
    while (service.faults.listing !== null) await new Promise((r) => setTimeout(r, 5));
    await service.outage.goAway();
    assert.equal(service.outage.away, true);
    assert.equal(await inFlight, 'ended');
    assert.equal(await refused(call('/me')), 'ECONNREFUSED');
    // Going away twice is going away once.
    await service.outage.goAway();

    await service.outage.comeBack();
    assert.equal(service.outage.away, false);
    const run = await (await call(`/runs/${service.state.runs[0].run_id}`)).json();
    assert.equal(run.data.title, 'Renamed before the outage');
    const listed = await (await call(`/orgs/${acct}/runs?limit=100`)).json();
    assert.equal(listed.data.length, service.state.runs.length);
    await service.outage.comeBack();
    assert.equal((await call('/me')).status, 200);
  }));

test('a snapshot transfer can take the service away after some bytes; a range then brings the rest', () =>
  withService(async (service) => {
    const token = await login(service);
    const call = api(service, token);
    const run = service.state.runs.find((r) => r.largeFileBytes);
    const latest = (await (await call(`/runs/${run.run_id}/snapshots/latest/id`)).json()).data;
    const path = `/runs/${run.run_id}/snapshots/${latest}`;
    const whole = Buffer.from(await (await call(path)).arrayBuffer());

    assert.equal((await setFaults(service, { awayAfterSnapshotBytes: 300_000 })).status, 200);
    const first = await transfer(service, token, path);
    assert.deepEqual([first.body.length, first.cut], [300_000, true]);
    assert.equal(service.outage.away, true);
    assert.equal(await refused(call(path)), 'ECONNREFUSED');

    await service.outage.comeBack();
    // The fault was used up by the first transfer.
    assert.equal(service.faults.awayAfterSnapshotBytes, null);
    const rest = await call(path, { headers: { Range: `bytes=${first.body.length}-` } });
    assert.equal(rest.status, 206);
    const joined = Buffer.concat([first.body, Buffer.from(await rest.arrayBuffer())]);
    assert.ok(joined.equals(whole));
    assert.ok(tarEntries(joined).some((e) => e.name === `slices/${run.chid}_1_1.sf`));
  }));
