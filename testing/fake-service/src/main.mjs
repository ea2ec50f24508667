#!/usr/bin/env node
// Runs the fake Vaskor service on 127.0.0.1.
//   --port N | VASKOR_FAKE_PORT    port (default 8731; 0 lets the system choose)
//   VASKOR_FAKE_PASSWORD           the seeded users' password (default vaskor-demo)
//   VASKOR_FAKE_SNAPSHOT_BPS       limit snapshot transfers to this many bytes per second
//   VASKOR_FAKE_HOSTILE=1          play a hostile service (src/hostile.mjs)
//   --identity-port N | VASKOR_FAKE_IDENTITY_PORT
//                                  also serve the Microsoft sign-in's authorisation
//                                  endpoint there, over TLS (src/identity.mjs)
import { AUTHORIZE_PATH, startIdentityPlatform } from './identity.mjs';
import { startFakeService } from './service.mjs';

function option(name) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
}

const port = Number(option('--port') ?? process.env.VASKOR_FAKE_PORT ?? 8731);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`fake-service: bad port ${option('--port') ?? process.env.VASKOR_FAKE_PORT}`);
  process.exit(2);
}

let service;
try {
  service = await startFakeService({
    port,
    password: process.env.VASKOR_FAKE_PASSWORD || undefined,
    snapshotBytesPerSecond: Number(process.env.VASKOR_FAKE_SNAPSHOT_BPS ?? 0) || 0,
    hostile: process.env.VASKOR_FAKE_HOSTILE === '1',
    log: (line) => console.error(`fake-service: ${line}`),
  });
} catch (error) {
  // One line that says what to do, not a stack trace.
  console.error(
    error?.code === 'EADDRINUSE'
      ? `fake-service: port ${port} on 127.0.0.1 is already taken; choose another with VASKOR_FAKE_PORT=<port> (or --port <port>)`
      : `fake-service: cannot listen on 127.0.0.1:${port}: ${error?.message ?? error}`,
  );
  process.exit(1);
}
console.log(
  `fake-service listening on ${service.origin} (account ${service.state.org.account_id})`,
);
const identityPort = option('--identity-port') ?? process.env.VASKOR_FAKE_IDENTITY_PORT;
let identity;
if (identityPort !== undefined) {
  try {
    identity = await startIdentityPlatform({
      service,
      port: Number(identityPort),
      log: (line) => console.error(`fake-service: ${line}`),
    });
  } catch (error) {
    console.error(
      `fake-service: cannot serve the Microsoft sign-in on 127.0.0.1:${identityPort}: ${error?.message ?? error}`,
    );
    process.exit(1);
  }
  console.log(
    `fake-service: Microsoft sign-in at ${identity.origin}${AUTHORIZE_PATH} ` +
      `(a certificate of its own, SPKI SHA-256 ${identity.spkiHash})`,
  );
}
const stop = () => Promise.all([service.close(), identity?.close()]).then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
