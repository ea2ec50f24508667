import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { test } from 'node:test';
import { withService } from './helpers.mjs';

const put = (service, name, data, query = '') =>
  fetch(`${service.origin}/testing/packages/${name}${query}`, { method: 'PUT', body: data });
const status = async (service, name) =>
  (await fetch(`${service.origin}/testing/packages/${name}`)).json();

// Reads a response body until at least `count` bytes came.
async function readAtLeast(reader, count) {
  const chunks = [];
  let size = 0;
  while (size < count) {
    const { value, done } = await reader.read();
    if (done) break;
    chunks.push(value);
    size += value.length;
  }
  return Buffer.concat(chunks);
}

test('a package put by a test is served whole, and an unknown one is not found', () =>
  withService(async (service) => {
    const data = randomBytes(300_000);
    const put1 = await put(service, 'vaskor-client-0.15.0.tar.gz', data);
    assert.equal(put1.status, 200);
    assert.deepEqual(await put1.json(), {
      name: 'vaskor-client-0.15.0.tar.gz',
      size: data.length,
      holdAfter: null,
      downloads: 0,
      held: 0,
    });
    const got = await fetch(`${service.origin}/client/packages/vaskor-client-0.15.0.tar.gz`);
    assert.equal(got.status, 200);
    assert.equal(got.headers.get('content-type'), 'application/octet-stream');
    assert.equal(got.headers.get('content-length'), String(data.length));
    assert.ok(Buffer.from(await got.arrayBuffer()).equals(data));
    assert.equal((await status(service, 'vaskor-client-0.15.0.tar.gz')).downloads, 1);
    for (const path of ['/client/packages/other.tar.gz', '/testing/packages/other.tar.gz']) {
      assert.equal((await fetch(`${service.origin}${path}`)).status, 404, path);
    }
  }));

test('a held download stops after the given bytes until the test lets it go on', () =>
  withService(async (service) => {
    const data = randomBytes(200_000);
    const holdAfter = 123_457;
    await put(service, 'p.tar.gz', data, `?holdAfter=${holdAfter}`);
    const response = await fetch(`${service.origin}/client/packages/p.tar.gz`);
    assert.equal(response.headers.get('content-length'), String(data.length));
    const reader = response.body.getReader();
    const first = await readAtLeast(reader, holdAfter);
    assert.ok(first.equals(data.subarray(0, holdAfter)));
    assert.deepEqual(await status(service, 'p.tar.gz'), {
      name: 'p.tar.gz',
      size: data.length,
      holdAfter,
      downloads: 1,
      held: 1,
    });
    const resumed = await fetch(`${service.origin}/testing/packages/p.tar.gz/continue`, {
      method: 'POST',
    });
    assert.equal((await resumed.json()).resumed, 1);
    const rest = await readAtLeast(reader, Infinity);
    assert.ok(Buffer.concat([first, rest]).equals(data));
    assert.equal((await status(service, 'p.tar.gz')).held, 0);

    // A download still held when the service closes is finished, so the
    // close does not wait for it forever.
    const second = await fetch(`${service.origin}/client/packages/p.tar.gz`);
    const secondReader = second.body.getReader();
    await readAtLeast(secondReader, holdAfter);
    assert.equal((await status(service, 'p.tar.gz')).held, 1);
    const closing = service.close();
    assert.equal((await readAtLeast(secondReader, Infinity)).length, data.length - holdAfter);
    await closing;
  }));
