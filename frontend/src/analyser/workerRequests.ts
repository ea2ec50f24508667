import { analyseMeshes } from './analyseMeshes';
import type { AnalyserModule } from './analyserModule';
import { FdsParseError } from './FdsParseError';
import type { AnalyserErrorReply, AnalyserReply, AnalyserRequest } from './types';

function errorReply(error: unknown): AnalyserErrorReply {
  if (error instanceof FdsParseError) {
    return { message: error.message, line: error.line, column: error.column };
  }
  if (error instanceof Error) return { message: error.message };
  return { message: String(error) };
}

/**
 * The worker's request handler. `module` is the one load that every request
 * awaits; a load that failed makes every request fail with its message.
 */
export function createRequestHandler(
  module: Promise<AnalyserModule>,
): (request: AnalyserRequest) => Promise<AnalyserReply> {
  // Keep a failed load from being reported as unhandled before a request comes.
  module.catch(() => undefined);
  return async ({ id, file }) => {
    try {
      const loaded = await module;
      const text = await file.text();
      return { id, analysis: analyseMeshes(loaded, text) };
    } catch (error) {
      return { id, error: errorReply(error) };
    }
  };
}
