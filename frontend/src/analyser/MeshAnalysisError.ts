/** The page-side form of an error that the analyser worker reported. */
export class MeshAnalysisError extends Error {
  readonly line: number | undefined;
  readonly column: number | undefined;

  constructor(message: string, line?: number, column?: number) {
    super(message);
    this.name = 'MeshAnalysisError';
    this.line = line;
    this.column = column;
  }
}
