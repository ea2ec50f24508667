import assert from 'node:assert/strict';
import { request } from 'node:http';
import { test } from 'node:test';
import { api, login, withService } from './helpers.mjs';

test('a paced transfer of a small archive goes out in small pieces and arrives whole', () =>
  withService(
    async (service) => {
      const token = await login(service);
      const call = api(service, token);
      const run = service.state.runs.find((r) => r.phase === 'stored' && !r.largeFileBytes);
      const latest = (await (await call(`/runs/${run.run_id}/snapshots/latest/id`)).json()).data;
      const path = `/v5/runs/${run.run_id}/snapshots/${latest}`;
      const chunks = await new Promise((resolve, reject) => {
        const received = [];
        const req = request(
          `${service.origin}${path}`,
          { headers: { Authorization: `Bearer ${token}` } },
          (res) => {
            res.on('data', (c) => received.push(c));
            res.on('end', () => resolve(received));
            res.on('error', reject);
          },
        );
        req.on('error', reject);
        req.end();
      });
      const whole = Buffer.concat(chunks);
      assert.ok(whole.length > 4 * 1024, `${whole.length} bytes`);
      // 10240 bytes a second: pieces of 1 KiB, a tenth of a second apart.
      assert.ok(chunks[0].length <= 1024, `first piece ${chunks[0].length}`);
      assert.ok(chunks.length >= 2);
      const direct = await fetch(`${service.origin}${path}`, {
        headers: { Authorization: `Bearer ${token}` },
      });
      assert.ok(Buffer.from(await direct.arrayBuffer()).equals(whole));
    },
    { snapshotBytesPerSecond: 10240 },
  ));
