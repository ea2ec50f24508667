import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:net';
import { test } from 'node:test';

const main = new URL('../src/main.mjs', import.meta.url).pathname;

// Runs main.mjs until it exits; answers its status and its output.
async function runMain(args, env = {}) {
  const child = spawn(process.execPath, [main, ...args], {
    env: { ...process.env, VASKOR_FAKE_PORT: '', ...env },
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const [status] = await once(child, 'exit');
  return { status, stdout, stderr };
}

test('a port that is taken ends the service with one line that names the port and how to choose another', async () => {
  const holder = createServer();
  holder.listen(0, '127.0.0.1');
  await once(holder, 'listening');
  const { port } = holder.address();
  try {
    const line = `fake-service: port ${port} on 127.0.0.1 is already taken; choose another with VASKOR_FAKE_PORT=<port> (or --port <port>)\n`;
    for (const [args, env] of [
      [['--port', String(port)], {}],
      [[], { VASKOR_FAKE_PORT: String(port) }],
    ]) {
      assert.deepEqual(await runMain(args, env), { status: 1, stdout: '', stderr: line });
    }
  } finally {
    holder.close();
  }
});

test('a free port is announced on standard output and the service stops on SIGTERM', async () => {
  const child = spawn(process.execPath, [main, '--port', '0']);
  let stdout = '';
  child.stdout.setEncoding('utf8');
  for await (const chunk of child.stdout) {
    stdout += chunk;
    if (stdout.includes('\n')) break;
  }
  assert.match(
    stdout,
    /^fake-service listening on http:\/\/127\.0\.0\.1:\d+ \(account 40718825\)\n$/,
  );
  const exited = once(child, 'exit');
  child.kill('SIGTERM');
  assert.deepEqual(await exited, [0, null]);
});
