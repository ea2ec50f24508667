import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { lifeEvents } from '../src/runLifecycle.mjs';
import { api, login, tarEntries, withService } from './helpers.mjs';

function control(service, path, body = {}) {
  return fetch(`${service.origin}/testing/runs/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

async function openRun(service, body) {
  const answer = await control(service, 'lifecycle', body);
  assert.equal(answer.status, 200);
  return (await answer.json()).run_id;
}

test('a run steps through its life with its phase following', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const id = await openRun(service);
    const names = async () =>
      (await (await call(`/runs/${id}/events`)).json()).data.events.map((e) => e.event);
    const phase = async () => {
      const { data } = await (await call(`/runs/${id}`)).json();
      return [data.running.present, data.stored.present, data.close_time !== null];
    };
    assert.deepEqual(await names(), ['created']);
    assert.deepEqual(await phase(), [false, false, false]);

    assert.equal((await control(service, `${id}/advance`, { to: 'started' })).status, 200);
    assert.deepEqual(await names(), lifeEvents.slice(0, 5));
    assert.deepEqual(await phase(), [true, false, false]);

    assert.equal((await control(service, `${id}/advance`)).status, 200);
    assert.deepEqual(await names(), lifeEvents.slice(0, 6));
    assert.deepEqual(await phase(), [true, true, true]);

    assert.equal((await control(service, `${id}/advance`, { to: 'archive' })).status, 200);
    assert.deepEqual(await names(), lifeEvents);
    assert.deepEqual(await phase(), [false, true, true]);
  }));

test('stepping answers its errors', () =>
  withService(async (service) => {
    const id = await openRun(service);
    const cases = [
      ['no-such-run/advance', {}, 404],
      [`${id}/advance`, { to: 'exploded' }, 400],
      [`${id}/advance`, { to: 'created' }, 400],
    ];
    for (const [path, body, status] of cases) {
      const answer = await control(service, path, body);
      assert.equal(answer.status, status, path);
      assert.ok((await answer.json()).errors[0].detail);
    }
    await control(service, `${id}/advance`, { to: 'archive' });
    const atEnd = await control(service, `${id}/advance`);
    assert.equal(atEnd.status, 409);
    assert.equal((await atEnd.json()).errors[0].detail, `Run ${id} has no further stage.`);
    assert.equal((await control(service, 'lifecycle', { chid: 'no_such_model' })).status, 404);
  }));

test('a run with a step time moves on by itself', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const id = await openRun(service, { stepMs: 5 });
    let events = [];
    for (let i = 0; i < 400 && events.length < lifeEvents.length; i++) {
      await sleep(5);
      events = (await (await call(`/runs/${id}/events`)).json()).data.events;
    }
    assert.deepEqual(
      events.map((e) => e.event),
      lifeEvents,
    );
  }));

test('the events of a run fail as often as asked, then answer again', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const id = await openRun(service);
    await control(service, `${id}/events-fault`, { status: 503, count: 2 });
    for (let i = 0; i < 2; i++) {
      const answer = await call(`/runs/${id}/events`);
      assert.equal(answer.status, 503);
      assert.equal((await answer.json()).errors[0].detail, 'The run events could not be read.');
    }
    assert.equal((await call(`/runs/${id}/events`)).status, 200);
    assert.equal((await call('/runs/no-such-run/events')).status, 404);
  }));

test('a submitted run stepped to its stored stage has a snapshot holding the input it was sent', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const input = "&HEAD CHID='lift_lobby', TITLE='Lift lobby' /\n&MESH IJK=8,8,8 /\n&TAIL /\n";
    const query = 'chid=lift_lobby&fds_version=6.10.1&instance_type=Cores2';
    const created = await call(`/orgs/${acct}/runs?${query}`, { method: 'POST', body: input });
    assert.equal(created.status, 201);
    const id = (await created.json()).data.run_id;
    const latest = async () =>
      (await (await call(`/runs/${id}/snapshots/latest/id`)).json()).data;

    await control(service, `${id}/advance`, { to: 'storage_started' });
    assert.equal(await latest(), null);
    await control(service, `${id}/advance`);
    const snapshot = await latest();
    assert.match(snapshot, /^snap_[0-9A-HJKMNP-TV-Z]{26}$/);
    const archive = Buffer.from(
      await (await call(`/runs/${id}/snapshots/${snapshot}`)).arrayBuffer(),
    );
    const entries = tarEntries(archive);
    assert.equal(entries.find((e) => e.name === 'lift_lobby.fds').data.toString(), input);
    assert.ok(entries.some((e) => e.name === 'lift_lobby.smv'));
    assert.equal(await (await call(`/runs/${id}/input?phase=storage`)).text(), input);
  }));

test('runs that end without results: failed and killed ones have no stored copy; a kill is in the events', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const read = async (path) => (await (await call(path)).json()).data;
    const seeded = (phase) =>
      service.state.runs.find(
        (r) => r.phase === phase && r.account_id === service.state.org.account_id,
      );
    const ended = async (id) => {
      const run = await read(`/runs/${id}`);
      const snapshot = await read(`/runs/${id}/snapshots/latest/id`);
      const events = (await read(`/runs/${id}/events`)).events.map((e) => e.event);
      return [run.close_time !== null, run.stored.present, snapshot ?? null, events.slice(-2)];
    };
    const failed = seeded('failed');
    assert.deepEqual(await ended(failed.run_id), [true, false, null, ['started', 'stopped']]);
    const log = await (await call(`/runs/${failed.run_id}/err?phase=storage`)).text();
    assert.match(log.trimEnd().split('\n').at(-1), /^ ERROR: Numerical Instability - FDS stopped/);
    assert.deepEqual(await ended(seeded('killed').run_id), [true, false, null, ['killed', 'stopped']]);

    const id = await openRun(service);
    await control(service, `${id}/advance`, { to: 'started' });
    assert.equal((await call(`/runs/${id}/kill`, { method: 'PUT' })).status, 200);
    assert.deepEqual(await ended(id), [true, false, null, ['killed', 'stopped']]);
    const queued = await openRun(service);
    assert.equal((await call(`/runs/${queued}/stop`, { method: 'PUT' })).status, 200);
    assert.deepEqual(await ended(queued), [true, false, null, ['created', 'stopped']]);
  }));
