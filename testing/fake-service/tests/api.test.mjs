import assert from 'node:assert/strict';
import { test } from 'node:test';
import { PHASES } from '../src/seed.mjs';
import { api, login, withService } from './helpers.mjs';

async function allPages(call, first) {
  const seen = [];
  const pages = [];
  let next = first;
  while (next) {
    pages.push(next);
    const body = await (await call(next)).json();
    seen.push(...body.data);
    next = body.links?.next;
  }
  return { seen, pages };
}

test('runs are paged through links.next below the API base, every run once', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const { seen, pages } = await allPages(call, `/orgs/${acct}/runs?limit=20`);
    const ids = seen.map((r) => r.run_id);
    assert.equal(new Set(ids).size, ids.length);
    assert.equal(ids.length, service.state.runs.length);
    assert.equal(pages.length, Math.ceil(ids.length / 20));
    assert.ok(pages.slice(1).every((p) => p.startsWith(`/orgs/${acct}/runs?`)));
    for (const run of seen) assert.match(run.run_id, /^vkr-[0-9a-f]{16}$/);
  }));

test('runs are filtered by update time and CHID', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const since = Date.now() - 2 * 3600 * 1000;
    const { seen } = await allPages(call, `/orgs/${acct}/runs?from_time=${since}`);
    assert.ok(seen.length > 0 && seen.length < service.state.runs.length);
    assert.ok(seen.every((r) => Date.parse(r.update_time) >= since));
    const { seen: rooms } = await allPages(call, `/orgs/${acct}/runs?chid=atrium_smoke_fill`);
    assert.ok(rooms.length >= 2 && rooms.every((r) => r.sim_id.chid === 'atrium_smoke_fill'));
    assert.equal((await call(`/orgs/${acct}/runs?from_time=yesterday`)).status, 400);
  }));

test('a running run is listed again since the last mark once its progress has moved on', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const running = service.state.runs.find(
      (r) => r.phase === 'running' && r.account_id === acct,
    ).run_id;
    const { seen: first } = await allPages(call, `/orgs/${acct}/runs`);
    const mark = Math.max(...first.map((r) => Date.parse(r.update_time)));
    const before = first.find((r) => r.run_id === running);
    // Wait until the service answers something new about the run.
    let now = before;
    while (now.running.sim.last_time === before.running.sim.last_time) {
      await new Promise((r) => setTimeout(r, 50));
      now = (await (await call(`/runs/${running}`)).json()).data;
    }
    assert.ok(Date.parse(now.update_time) > Date.parse(before.update_time));
    const { seen: since } = await allPages(call, `/orgs/${acct}/runs?from_time=${mark}`);
    const again = since.find((r) => r.run_id === running);
    assert.ok(again, 'the running run is listed since the mark');
    assert.ok(again.running.sim.last_time > before.running.sim.last_time);
    assert.ok(Date.parse(again.update_time) > mark);
  }));

test('memory and disk logs are in bytes, CPU in per cent', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const run = service.state.runs.find((r) => r.phase === 'running');
    const log = async (kind) => (await (await call(`/runs/${run.run_id}/log/${kind}`)).json()).data;
    const gib = 1024 ** 3;
    for (const [kind, unit, low, high] of [
      ['mem', 'B', 0.5 * gib, 4 * 32 * gib],
      ['disk', 'B', 1 * gib, 200 * gib],
      ['cpu', '%', 0, 100],
    ]) {
      const series = await log(kind);
      assert.equal(series.y_units, unit, kind);
      assert.ok(
        series.values.every((v) => v.y >= low && v.y <= high),
        `${kind}: ${series.values.map((v) => v.y).slice(0, 3)}`,
      );
    }
  }));

test('the organisation has runs in every phase, each with the presence records of its phase', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    for (const run of service.state.runs) {
      const times = run.events.map((e) => Date.parse(e.time));
      assert.ok(
        times.every((t, i) => t <= Date.now() && (i === 0 || t >= times[i - 1])),
        `events of ${run.run_id} in order and past`,
      );
      assert.equal(run.events[0].event, 'created');
    }
    const phases = new Set(service.state.runs.map((r) => r.phase));
    assert.deepEqual([...phases].sort(), [...PHASES].sort());
    const byPhase = (phase) => service.state.runs.find((r) => r.phase === phase).run_id;
    const entry = async (phase) => (await (await call(`/runs/${byPhase(phase)}`)).json()).data;
    const running = await entry('running');
    assert.equal(running.close_time, null);
    assert.ok(
      running.running.sim.last_time > 0 &&
        running.running.sim.last_time < running.running.sim.end_time,
    );
    assert.deepEqual((await entry('queued')).running, { present: false });
    assert.deepEqual((await entry('starting')).running, { present: true });
    const stored = await entry('stored');
    assert.ok(stored.close_time && stored.stored.sim.last_time === stored.stored.sim.end_time);
    assert.ok((await entry('archived')).archived);
    assert.ok((await entry('deprecated')).deprecated);
    const events = (await (await call(`/runs/${byPhase('stored')}/events`)).json()).data.events.map(
      (e) => e.event,
    );
    assert.deepEqual(events, [
      'created',
      'input_uploaded',
      'pre_processed',
      'queued',
      'started',
      'stopped',
      'storage_started',
      'storage_ended',
    ]);
    const mem = (await (await call(`/runs/${byPhase('running')}/log/mem`)).json()).data;
    assert.ok(mem.values.length > 1 && !Number.isNaN(Date.parse(mem.values[0].x)));
    assert.equal((await (await call(`/runs/${byPhase('queued')}/log/cpu`)).json()).data, null);
  }));

test('failures are JSON:API error documents with the service codes', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const cases = [
      ['/runs/vkr-0000000000000000', 404, 'NoSuchRun'],
      [`/orgs/${service.state.otherOrg.account_id}/runs`, 403, 'UnknownForbidden'],
      ['/no/such/endpoint', 404, 'UnknownNotFound'],
    ];
    for (const [path, status, code] of cases) {
      const response = await call(path);
      assert.equal(response.status, status, path);
      const { errors } = await response.json();
      assert.equal(errors.length, 1);
      assert.deepEqual(Object.keys(errors[0]), ['id', 'status', 'code', 'title', 'detail']);
      assert.equal(errors[0].code, code);
      assert.equal(errors[0].status, String(status));
    }
  }));

test('a new run is refused while its CHID runs, and an idempotency key answers the same run', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const post = (query, key) =>
      call(`/orgs/${acct}/runs?${query}&apply_mpi_transform=true`, {
        method: 'POST',
        headers: {
          'Idempotency-Key': key,
          'Content-Type': 'application/octet-stream, application/json',
        },
        body: "&HEAD CHID='new_model', TITLE='New' /",
      });
    const running = service.state.runs.find((r) => r.phase === 'running').chid;
    const conflict = await post(`chid=${running}&fds_version=6.9.1&instance_type=Cores8`, 'k0');
    assert.equal(conflict.status, 409);
    assert.equal((await conflict.json()).errors[0].code, 'ModelAlreadyRunning');
    assert.equal(
      (await post('chid=new_model&fds_version=6.9.1&instance_type=Cores33', 'k1')).status,
      400,
    );
    const first = await (
      await post('chid=new_model&fds_version=6.9.1&instance_type=Cores8', 'k2')
    ).json();
    const again = await (
      await post('chid=new_model&fds_version=6.9.1&instance_type=Cores8', 'k2')
    ).json();
    assert.equal(first.data.run_id, again.data.run_id);
    assert.equal(first.data.run_params.instance_type, 'Cores8');
    assert.equal(first.data.title, 'New');
  }));

test('projects and distributions are paged; budgets and workspace tabs are kept', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const { seen: projects, pages } = await allPages(call, `/orgs/${acct}/project_details`);
    assert.equal(projects.length, service.state.projects.length);
    assert.ok(pages.length > 1);
    assert.ok(projects.every((p) => Array.isArray(p.spend) && p.storage));
    const { seen: distributions } = await allPages(call, `/orgs/${acct}/distributions`);
    assert.equal(distributions.length, service.state.distributions.length);
    const budget = await call(`/orgs/${acct}/projects/${projects[1].number}/budget`, {
      method: 'PUT',
      body: JSON.stringify({ soft_limit: 500, hard_limit: null }),
    });
    assert.deepEqual(
      [(await budget.json()).data.soft_limit, service.state.projects[1].hard_limit],
      [500, null],
    );
    const tabs = [{ kind: 'workspace', id: service.state.workspaces[0].id }];
    await call('/me/workspace_tabs', { method: 'PUT', body: JSON.stringify({ tabs }) });
    assert.deepEqual((await (await call('/me/workspace_tabs')).json()).data, { tabs });
    const root = await (await fetch(`${service.origin}/`)).json();
    assert.deepEqual(Object.keys(root), ['version', 'min_client_version']);
  }));

test('CORS admits the program pages and loopback pages with credentials, nobody else', () =>
  withService(async (service) => {
    const preflight = (origin) =>
      fetch(`${service.origin}/v5/me`, {
        method: 'OPTIONS',
        headers: {
          Origin: origin,
          'Access-Control-Request-Method': 'GET',
          'Access-Control-Request-Headers': 'authorization',
        },
      });
    for (const origin of ['vaskor://localhost', 'http://127.0.0.1:5173', 'http://localhost:1420']) {
      const response = await preflight(origin);
      assert.equal(response.status, 204);
      assert.equal(response.headers.get('access-control-allow-origin'), origin);
      assert.equal(response.headers.get('access-control-allow-credentials'), 'true');
      assert.equal(response.headers.get('access-control-allow-headers'), 'authorization');
    }
    for (const origin of ['https://evil.example', 'http://127.0.0.2:80', 'vaskor://elsewhere']) {
      assert.equal(
        (await preflight(origin)).headers.get('access-control-allow-origin'),
        null,
        origin,
      );
    }
  }));

test('the release endpoint offers nothing until a release is set, and notes the account header', () =>
  withService(async (service) => {
    const check = (headers = {}) =>
      fetch(`${service.origin}/client/releases/linux/x86_64/0.14.1`, { headers });
    assert.equal((await check({ 'X-Vaskor-Account': '40718825' })).status, 204);
    const release = { version: '0.15.0', notes: 'Faster downloads', platforms: {} };
    await fetch(`${service.origin}/testing/release`, {
      method: 'POST',
      body: JSON.stringify(release),
    });
    const offered = await check();
    assert.equal(offered.status, 200);
    assert.deepEqual(await offered.json(), release);
    assert.deepEqual(
      service.state.updateChecks.map((c) => [c.target, c.arch, c.version, c.account]),
      [
        ['linux', 'x86_64', '0.14.1', '40718825'],
        ['linux', 'x86_64', '0.14.1', null],
      ],
    );
  }));
