import { MeshAnalysisError } from './MeshAnalysisError';
import type { AnalyserReply, MeshAnalysis } from './types';

interface Pending {
  resolve(analysis: MeshAnalysis): void;
  reject(error: Error): void;
}

export interface AnalyserClient {
  analyserWorker(): Worker;
  analyseInputFile(file: Blob): Promise<MeshAnalysis>;
}

/**
 * The page side of the analyser: one worker, started on first use and
 * replaced after it fails, and a table of pending requests by id.
 */
export function createAnalyserClient(startWorker: () => Worker): AnalyserClient {
  let worker: Worker | undefined;
  let nextId = 0;
  const pending = new Map<number, Pending>();

  function onMessage(event: MessageEvent<AnalyserReply>): void {
    const reply = event.data;
    const entry = pending.get(reply.id);
    if (!entry) return;
    pending.delete(reply.id);
    if ('analysis' in reply) {
      entry.resolve(reply.analysis);
    } else {
      const { message, line, column } = reply.error;
      entry.reject(new MeshAnalysisError(message, line, column));
    }
  }

  function onError(failed: Worker, event: ErrorEvent | Event): void {
    const message = 'message' in event && event.message ? event.message : 'worker error';
    const error = new Error(`zarnex failed: ${message}`);
    const waiting = [...pending.values()];
    pending.clear();
    failed.terminate();
    if (worker === failed) worker = undefined;
    for (const entry of waiting) entry.reject(error);
  }

  function analyserWorker(): Worker {
    if (!worker) {
      const started = startWorker();
      started.addEventListener('message', onMessage);
      started.addEventListener('error', (event) => onError(started, event));
      worker = started;
    }
    return worker;
  }

  function analyseInputFile(file: Blob): Promise<MeshAnalysis> {
    const id = nextId;
    nextId += 1;
    return new Promise<MeshAnalysis>((resolve, reject) => {
      pending.set(id, { resolve, reject });
      try {
        analyserWorker().postMessage({ id, file });
      } catch (error) {
        pending.delete(id);
        throw error;
      }
    });
  }

  return { analyserWorker, analyseInputFile };
}
