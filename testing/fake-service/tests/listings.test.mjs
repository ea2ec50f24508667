import assert from 'node:assert/strict';
import { test } from 'node:test';
import { api, login, withService } from './helpers.mjs';

const setFaults = (service, faults) =>
  fetch(`${service.origin}/testing/faults`, { method: 'POST', body: JSON.stringify(faults) });

const pageOne = (service) => `/orgs/${service.state.org.account_id}/runs?limit=10`;
const pageTwo = (service) => `/orgs/${service.state.org.account_id}/runs?limit=10&cursor=10`;

// What a client sees of an answer: its status and whether the body is JSON,
// or the failure of the transfer.
async function outcome(response) {
  try {
    const text = await response.text();
    try {
      JSON.parse(text);
      return `${response.status} json`;
    } catch {
      return `${response.status} not json`;
    }
  } catch {
    return 'cut';
  }
}

test('a listing fault hits the chosen page of its list once, then the list answers again', async () => {
  for (const [kind, expected] of [
    ['cut', 'cut'],
    ['malformed', '200 not json'],
    ['error', '500 json'],
  ]) {
    await withService(async (service) => {
      const call = api(service, await login(service));
      await setFaults(service, { listing: { list: 'runs', page: 2, kind } });
      assert.equal(await outcome(await call(pageOne(service))), '200 json', kind);
      assert.equal(await outcome(await call(pageTwo(service))), expected, kind);
      assert.equal(await outcome(await call(pageTwo(service))), '200 json', kind);
    });
  }
});

test('a listing fault of another list leaves the run listing alone', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    await setFaults(service, { listing: { list: 'project_details', page: 1, kind: 'error' } });
    assert.equal(await outcome(await call(pageOne(service))), '200 json');
    const projects = await call(`/orgs/${service.state.org.account_id}/project_details`);
    assert.equal(projects.status, 500);
  }));

test('a stalled page is never answered while others are, and ends when the service closes', async () => {
  let stalled;
  await withService(async (service) => {
    const call = api(service, await login(service));
    await setFaults(service, { listing: { list: 'runs', page: 1, kind: 'stall' } });
    let answered = false;
    stalled = call(pageOne(service)).then(
      () => (answered = true),
      () => 'failed',
    );
    assert.equal((await call(`/orgs/${service.state.org.account_id}/load`)).status, 200);
    assert.equal((await call('/me')).status, 200);
    assert.equal(answered, false);
  });
  assert.equal(await stalled, 'failed');
});

test('the size knob seeds that many distinct runs, all listed page by page', () =>
  withService(
    async (service) => {
      assert.equal(service.state.runs.length, 600);
      const call = api(service, await login(service));
      const ids = new Set();
      let next = `/orgs/${service.state.org.account_id}/runs?limit=100`;
      while (next) {
        const body = await (await call(next)).json();
        for (const run of body.data) ids.add(run.run_id);
        next = body.links?.next;
      }
      assert.equal(ids.size, 600);
    },
    { runCount: 600 },
  ));
