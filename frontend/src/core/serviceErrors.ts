// The service's failed answers turned into errors whose message is the
// service's error code, and which keep the answer's status.
import { readAnswerText } from './boundedAnswer';

export interface JsonApiErrorObject {
  id?: string;
  status?: string | number;
  code: string;
  title?: string;
  detail?: string;
}

export interface JsonApiErrorDocument {
  errors: JsonApiErrorObject[];
}

export function isErrorDocument(value: unknown): value is JsonApiErrorDocument {
  if (typeof value !== 'object' || value === null) return false;
  const errors = (value as { errors?: unknown }).errors;
  return (
    Array.isArray(errors) &&
    errors.every(
      (entry) =>
        typeof entry === 'object' &&
        entry !== null &&
        typeof (entry as { code?: unknown }).code === 'string',
    )
  );
}

export class AnswerError extends Error {
  readonly status: number;

  constructor(status: number, message: string, options?: ErrorOptions) {
    super(message, options);
    this.status = status;
  }
}

export async function processError(response: Response): Promise<Error> {
  const { status, statusText } = response;
  const text = await readAnswerText(response);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return new AnswerError(status, `${status}: ${statusText}: ${text}`);
  }
  if (isErrorDocument(value)) {
    return new AnswerError(status, value.errors[0]?.code ?? 'UnknownError', { cause: value });
  }
  return new AnswerError(status, `${status}: ${statusText}: ${String(value)}`);
}
