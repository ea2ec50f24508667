// The analyser worker: loads the embedded module once and answers one
// request per input file.
import zarnexUrl from './generated/zarnex.wasm?url&inline';
import { loadAnalyserModule } from './analyserModule';
import type { AnalyserRequest } from './types';
import { createRequestHandler } from './workerRequests';

const scope = self as unknown as DedicatedWorkerGlobalScope;
const handle = createRequestHandler(loadAnalyserModule(zarnexUrl));

scope.addEventListener('message', (event: MessageEvent<AnalyserRequest>) => {
  void handle(event.data).then((reply) => scope.postMessage(reply));
});
