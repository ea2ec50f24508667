// A bare page for the browser check of the analyser: it offers one function
// that runs a text through the real worker, as the new-simulation page does
// with a chosen file.
import { analyseInputFile } from '../analyseInputFile';
import type { MeshAnalysis } from '../types';

type Outcome =
  | { analysis: MeshAnalysis }
  | { error: { name: string; message: string; line?: number; column?: number } };

async function analyseText(text: string, name: string): Promise<Outcome> {
  try {
    return { analysis: await analyseInputFile(new File([text], name)) };
  } catch (error) {
    const {
      name: errorName,
      message,
      line,
      column,
    } = error as Error & {
      line?: number;
      column?: number;
    };
    return { error: { name: errorName, message, line, column } };
  }
}

Object.assign(window, { analyseText });
document.body.dataset.ready = 'true';
