// The text shown for a request that failed, or none.
import { isErrorDocument } from '../../core/serviceErrors';

export const unreachableText = "Couldn't reach Vaskor. Check your connection and try again.";

// "502: Bad Gateway: <html>…" as made from a failed answer with an HTML body.
const statusLineWithPage = /^(\d{3}: [^:]*):\s*</;

export function requestErrorText(error: unknown): string | undefined {
  if (!(error instanceof Error)) return undefined;
  const cause: unknown = error.cause;
  if (isErrorDocument(cause)) {
    const first = cause.errors[0];
    if (first?.detail) return first.detail;
    if (first?.title) return first.title;
  }
  const message = error.message;
  if (error instanceof TypeError && /fetch|network|load failed/i.test(message)) {
    return unreachableText;
  }
  const statusLine = statusLineWithPage.exec(message);
  if (statusLine) return statusLine[1];
  if (message === '' || message === '[object Object]') return undefined;
  return message;
}
