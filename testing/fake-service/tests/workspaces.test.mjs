import assert from 'node:assert/strict';
import { test } from 'node:test';
import { api, login, withService } from './helpers.mjs';

test('a simulation membership sent as its JSON text is kept as the membership', () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const workspace = service.state.workspaces[0];
    const path = `/orgs/${service.state.org.account_id}/workspaces/${workspace.id}/simulations/atrium_smoke_fill`;
    const answer = await call(path, { method: 'PUT', body: '"exclude"' });
    assert.equal(answer.status, 200);
    const { data } = await answer.json();
    assert.deepEqual(
      data.simulations.find((s) => s.chid === 'atrium_smoke_fill'),
      { membership: 'exclude', chid: 'atrium_smoke_fill' },
    );
  }));
