// Answers read within bounds, and the one distinction both interfaces make:
// the service cannot be reached (no answer, its own failure, an answer that
// cannot be read) or it answered (a 401 among them).
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../../src/core/apiClient';
import { readAnswerText, tooLargeText, tooSlowText } from '../../src/core/boundedAnswer';
import { isRefusedSignIn, isUnreachable } from '../../src/core/serviceReach';
import { fakeFetch } from '../support/fakeFetch';

const base = 'https://api.test.example/v5';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// A body that never ends: `chunk` bytes at a time for as long as it is read,
// or nothing at all when `chunk` is 0. Counts the bytes it gave.
function endlessBody(chunk: number) {
  const given = { bytes: 0 };
  const stream = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (chunk === 0) return new Promise(() => {});
      given.bytes += chunk;
      controller.enqueue(new Uint8Array(chunk).fill(0x20));
    },
  });
  return { stream, given };
}

describe('readAnswerText', () => {
  it('reads a whole answer', async () => {
    expect(await readAnswerText(new Response('{"data": "Zeit °C"}'))).toBe('{"data": "Zeit °C"}');
    expect(await readAnswerText(new Response(null, { status: 204 }))).toBe('');
  });

  it.each([
    ['one that streams for ever', 64 * 1024, { bytes: 1024 * 1024 }, tooLargeText(1024 * 1024)],
    ['one that never ends', 0, { timeLimitMs: 50 }, tooSlowText(50)],
  ])(
    'fails %s with a clear error, reading no more than the limit',
    async (_, chunk, limits, text) => {
      const { stream, given } = endlessBody(chunk);
      const failure = await readAnswerText(new Response(stream), limits).catch((e: unknown) => e);
      expect((failure as Error).message).toBe(text);
      expect(isUnreachable(failure)).toBe(true);
      // the stream is let go: it is asked for nothing more
      const after = given.bytes;
      await new Promise((r) => setTimeout(r, 20));
      expect(given.bytes).toBe(after);
      expect(given.bytes).toBeLessThanOrEqual(1024 * 1024 + 2 * chunk);
    },
  );

  it('says the limits in words', () => {
    expect(tooLargeText(32 * 1024 * 1024)).toBe(
      "Vaskor's answer is larger than 32 MiB; it was not read.",
    );
    expect(tooSlowText(60_000)).toBe("Vaskor's answer did not arrive in full within 60 s.");
  });
});

describe('an answer of the API client that streams for ever', () => {
  it('fails GET /me with the clear error once 32 MiB have come', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { stream, given } = endlessBody(1024 * 1024);
    vi.stubGlobal('fetch', vi.fn().mockResolvedValue(new Response(stream)));
    const client = new ApiClient(undefined, { api_endpoint: base });
    await expect(client.me()).rejects.toThrow(tooLargeText(32 * 1024 * 1024));
    expect(given.bytes).toBeLessThanOrEqual(34 * 1024 * 1024);
    expect(client.reach.reach).toBe('unreachable');
    expect(client.reach.failure).toBe(tooLargeText(32 * 1024 * 1024));
  });
});

describe('the reach of the service', () => {
  const noAnswer = () => Promise.reject(new TypeError('Load failed'));
  it.each([
    ['no answer at all', noAnswer, 'unreachable', true, false],
    [
      'a 503',
      () => ({ status: 503, statusText: 'Service Unavailable', text: 'down' }),
      'unreachable',
      true,
      false,
    ],
    [
      'a 502 with an error document',
      () => ({ status: 502, body: { errors: [{ code: 'Gateway' }] } }),
      'unreachable',
      true,
      false,
    ],
    [
      'a 401',
      () => ({ status: 401, statusText: 'Unauthorized', body: { code: 'Expired' } }),
      'reachable',
      false,
      true,
    ],
    [
      'a 404',
      () => ({ status: 404, body: { errors: [{ code: 'NoSuchRun' }] } }),
      'reachable',
      false,
      false,
    ],
  ] as const)('after %s is %s', async (_, answer, reach, unreachable, refused) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    fakeFetch(answer as never);
    const client = new ApiClient(undefined, { api_endpoint: base });
    const told: string[] = [];
    client.reach.onChange(() => told.push(client.reach.reach));
    const failure = await client.me().catch((e: unknown) => e);
    expect(client.reach.reach).toBe(reach);
    expect(told).toEqual([reach]);
    expect(isUnreachable(failure)).toBe(unreachable);
    expect(isRefusedSignIn(failure)).toBe(refused);
  });

  it('turns back to reachable with the next answer', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    let away = true;
    fakeFetch(() =>
      away ? Promise.reject(new TypeError('Failed to fetch')) : { body: { data: {} } },
    );
    const client = new ApiClient(undefined, { api_endpoint: base });
    await client.me().catch(() => {});
    expect(client.reach.reach).toBe('unreachable');
    expect(client.reach.failure).toBe('Failed to fetch');
    away = false;
    await client.me();
    expect([client.reach.reach, client.reach.failure]).toEqual(['reachable', undefined]);
  });

  it('is not moved by a request the page itself ended', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const ended = new AbortController();
    ended.abort();
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new DOMException('aborted', 'AbortError')));
    const client = new ApiClient(undefined, { api_endpoint: base });
    await client.request('/me', { signal: ended.signal }).catch(() => {});
    expect(client.reach.reach).toBe('unknown');
  });
});
