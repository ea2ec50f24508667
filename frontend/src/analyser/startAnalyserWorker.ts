import AnalyserWorker from './worker?worker&inline';

/**
 * Starts the analyser worker from the code embedded in the page: a module
 * worker from a Blob URL that the worker revokes as it starts (the page
 * revokes it on an error event), or from a data URL when Blob URLs cannot
 * be used.
 */
export function startAnalyserWorker(): Worker {
  return new AnalyserWorker({ name: 'zarnex' });
}
