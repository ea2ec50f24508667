// Starting the service for a test and talking to it.
import { startFakeService } from '../src/service.mjs';

export const password = 'test-password';

export async function withService(run, options = {}) {
  const service = await startFakeService({ password, ...options });
  try {
    return await run(service);
  } finally {
    await service.close();
  }
}

export async function login(service, username = 'alice') {
  const response = await fetch(`${service.origin}/v3/login3`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ accountid: service.state.org.account_id, username, password }),
  });
  return `pwd:${(await response.json()).jwt}`;
}

export function api(service, token) {
  return (path, init = {}) =>
    fetch(`${service.origin}/v5${path}`, {
      ...init,
      headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), ...(init.headers ?? {}) },
    });
}

// Names and sizes of the regular files in a ustar archive.
export function tarEntries(buffer) {
  const entries = [];
  let offset = 0;
  while (offset + 512 <= buffer.length) {
    const header = buffer.subarray(offset, offset + 512);
    if (header.every((b) => b === 0)) break;
    const text = (start, length) =>
      header
        .subarray(start, start + length)
        .toString('utf8')
        .replace(/\0.*$/s, '');
    const name = [text(345, 155), text(0, 100)].filter(Boolean).join('/');
    const size = parseInt(text(124, 12).trim(), 8);
    let sum = 0;
    for (let i = 0; i < 512; i++) sum += i >= 148 && i < 156 ? 32 : header[i];
    if (sum !== parseInt(text(148, 8).trim(), 8)) throw new Error(`bad checksum at ${offset}`);
    entries.push({
      name,
      size,
      type: text(156, 1),
      data: buffer.subarray(offset + 512, offset + 512 + size),
    });
    offset += 512 + Math.ceil(size / 512) * 512;
  }
  return entries;
}
