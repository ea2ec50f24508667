import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:net';
import { test } from 'node:test';

const main = new URL('../src/main.mjs', import.meta.url).pathname;

// The environment of this process without the service's own settings, plus `extra`.
function childEnv(extra = {}) {
  const env = Object.fromEntries(
    Object.entries(process.env).filter(([name]) => !name.startsWith('VASKOR_FAKE_')),
  );
  return { ...env, ...extra };
}

// Runs main.mjs until it exits; answers its status and its output.
async function runMain(args, env = {}) {
  const child = spawn(process.execPath, [main, ...args], {
    env: childEnv(env),
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const [status] = await once(child, 'close');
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

test('a free port is announced on standard output with the service origin', async () => {
  const child = spawn(process.execPath, [main, '--port', '0'], { env: childEnv() });
  try {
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
  } finally {
    const exited = once(child, 'exit');
    child.kill('SIGKILL');
    await exited;
  }
});
