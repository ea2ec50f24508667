import assert from 'node:assert/strict';
import { test } from 'node:test';
import { withService } from './helpers.mjs';

test('a share link shows its distribution, and an unknown one says so', () =>
  withService(async (service) => {
    const [first] = service.state.distributions;
    first.name = 'A <b>set</b>';
    const account = service.state.org.account_id;
    const open = (acct, key) => fetch(`${service.origin}/distribution/${acct}/${key}`);

    const shown = await open(account, first.key);
    assert.equal(shown.status, 200);
    const html = await shown.text();
    assert.match(html, /<h1>A &lt;b&gt;set&lt;\/b&gt;<\/h1>/);
    for (const model of first.models) assert.ok(html.includes(`<li>${model.chid}</li>`));

    for (const [acct, key] of [
      [account, 'nope'],
      [service.state.otherOrg.account_id, first.key],
    ]) {
      const missing = await open(acct, key);
      assert.equal(missing.status, 404);
      assert.match(await missing.text(), /This distribution link is not known\./);
    }
  }));
