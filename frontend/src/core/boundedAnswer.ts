// Asking the service and reading its answers: at most a given size, within
// a given time, or a clear failure. An answer that never begins or never
// ends (a hostile or broken service) costs no more memory than the limit and
// no more time than the time limit.
import { readBoundedBytes, TimeLimitError } from './boundedText';
import { markUnanswered } from './serviceReach';

export const answerLimitBytes = 32 * 1024 * 1024;
export const answerTimeLimitMs = 60_000;

export interface AnswerLimits {
  bytes?: number;
  timeLimitMs?: number;
}

function sizeText(bytes: number): string {
  const mib = bytes / (1024 * 1024);
  return Number.isInteger(mib) ? `${mib} MiB` : `${bytes} bytes`;
}

export const tooLargeText = (bytes: number) =>
  `Vaskor's answer is larger than ${sizeText(bytes)}; it was not read.`;
export const tooSlowText = (ms: number) =>
  `Vaskor's answer did not arrive in full within ${ms / 1000} s.`;

export const notAnsweredText = (ms: number) => `Vaskor did not answer within ${ms / 1000} s.`;

// A request to the service. One that sends nothing (a read, a delete) fails
// when the answer has not begun within the time limit, so that a service
// that takes a request and never answers does not keep the page waiting; one
// with a body waits as long as sending it takes (an input file on a slow
// link). The page's own signal still ends it at any time.
export async function fetchAnswer(
  input: URL | string,
  init: RequestInit = {},
  timeLimitMs = answerTimeLimitMs,
): Promise<Response> {
  if (init.body !== undefined && init.body !== null) return fetch(input, init);
  const late = new AbortController();
  const signal = init.signal ? AbortSignal.any([init.signal, late.signal]) : late.signal;
  const timer = setTimeout(() => late.abort(), timeLimitMs);
  try {
    return await fetch(input, { ...init, signal });
  } catch (failure) {
    if (!late.signal.aborted || init.signal?.aborted) throw failure;
    const unanswered = new Error(notAnsweredText(timeLimitMs), { cause: failure });
    markUnanswered(unanswered);
    throw unanswered;
  } finally {
    clearTimeout(timer);
  }
}

// The whole text of an answer's body, decoded as UTF-8.
export async function readAnswerText(response: Response, limits: AnswerLimits = {}) {
  const bytes = limits.bytes ?? answerLimitBytes;
  const timeLimitMs = limits.timeLimitMs ?? answerTimeLimitMs;
  if (response.body === null) return '';
  let read;
  try {
    read = await readBoundedBytes(response.body, bytes, timeLimitMs);
  } catch (failure) {
    if (!(failure instanceof TimeLimitError)) {
      // The connection ended before the answer did.
      markUnanswered(failure);
      throw failure;
    }
    const late = new Error(tooSlowText(timeLimitMs), { cause: failure });
    markUnanswered(late);
    throw late;
  }
  if (read.cut) {
    const large = new Error(tooLargeText(bytes));
    markUnanswered(large);
    throw large;
  }
  return new TextDecoder().decode(read.bytes);
}

export async function readAnswerJson(response: Response, limits?: AnswerLimits) {
  return JSON.parse(await readAnswerText(response, limits)) as unknown;
}
