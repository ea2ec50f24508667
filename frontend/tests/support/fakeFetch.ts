// A fetch stand-in: answers from a test's table and records every request.
import { vi } from 'vitest';

export interface Recorded {
  url: string;
  method: string;
  headers: Headers;
  body: unknown;
  credentials: RequestCredentials | undefined;
}

type Answer = { status?: number; statusText?: string; body?: unknown; text?: string };
type Responder = (request: Recorded) => Answer | Promise<Answer>;

export function fakeFetch(respond: Responder) {
  const requests: Recorded[] = [];
  const fetchStub = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const request: Recorded = {
      url: String(input),
      method: init.method ?? 'GET',
      headers: new Headers(init.headers),
      body: init.body,
      credentials: init.credentials,
    };
    requests.push(request);
    const answer = await respond(request);
    const text = answer.text ?? (answer.body === undefined ? '' : JSON.stringify(answer.body));
    return new Response(text, {
      status: answer.status ?? 200,
      statusText: answer.statusText ?? '',
    });
  });
  vi.stubGlobal('fetch', fetchStub);
  return requests;
}
