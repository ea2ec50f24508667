/** An error that the analyser module reported for its input. */
export class FdsParseError extends Error {
  readonly line: number | undefined;
  readonly column: number | undefined;

  constructor(message: string, line?: number, column?: number) {
    super(message);
    this.name = 'FdsParseError';
    this.line = line;
    this.column = column;
  }
}
