import { createAnalyserClient } from './analyserClient';
import { startAnalyserWorker } from './startAnalyserWorker';

const client = createAnalyserClient(startAnalyserWorker);

/** The page's analyser worker, started on first use. */
export const analyserWorker = client.analyserWorker;

/**
 * Analyses an FDS input file in the worker. Rejects with a MeshAnalysisError
 * when the analyser reports an error, with a plain Error when the worker fails.
 */
export const analyseInputFile = client.analyseInputFile;
