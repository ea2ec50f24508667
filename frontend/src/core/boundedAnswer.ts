// Reading the service's answers: at most a given size, within a given time,
// or a clear failure. An answer that never ends (a hostile or broken
// service) costs no more memory than the limit and no more time than the
// time limit.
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
