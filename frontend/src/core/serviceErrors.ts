// The service's failed answers turned into errors whose message is the
// service's error code.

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

export async function processError(response: Response): Promise<Error> {
  const text = await response.text();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return new Error(`${response.status}: ${response.statusText}: ${text}`);
  }
  if (isErrorDocument(value)) {
    return new Error(value.errors[0]?.code ?? 'UnknownError', { cause: value });
  }
  return new Error(`${response.status}: ${response.statusText}: ${String(value)}`);
}
