// CHIDs that may name local files. A CHID the service sends is outside
// input: it becomes a file name in a local model's folder, the key of the
// local-model store, a run's input file and Smokeview's file, so a text that
// could leave that folder, be cut short by the native side or read as
// another name is refused before any of that.
//
// The service's own rules: at most 50 bytes of UTF-8, no "." and no space.
// A file name also needs at least one character and no path separator or
// control character.

export const maxChidBytes = 50;

// The bytes of one character in UTF-8; a lone surrogate is written as the
// replacement character U+FFFD (three bytes), as TextEncoder writes it.
function utf8Bytes(code: number): number {
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code < 0x10000) return 3;
  return 4;
}

function shown(character: string): string {
  const code = character.codePointAt(0) ?? 0;
  if (code < 0x20 || code === 0x7f) return `U+${code.toString(16).toUpperCase().padStart(4, '0')}`;
  return character;
}

// Why the text is no valid CHID, or none when it is one.
export function chidError(chid: unknown): string | undefined {
  if (typeof chid !== 'string') return 'A CHID must be a text';
  if (chid === '') return 'CHID is empty';
  // Every run the page reads is checked: one pass, without encoding the text.
  let bytes = 0;
  let invalid: string | undefined;
  for (const character of chid) {
    const code = character.codePointAt(0) ?? 0;
    if (
      invalid === undefined &&
      (character === '.' ||
        character === ' ' ||
        character === '/' ||
        character === '\\' ||
        code < 0x20 ||
        code === 0x7f)
    ) {
      invalid = `Invalid character ${shown(character)} at position ${bytes}`;
    }
    bytes += utf8Bytes(code);
  }
  if (bytes > maxChidBytes) return 'CHID too long';
  return invalid;
}

export function isValidChid(chid: unknown): chid is string {
  return chidError(chid) === undefined;
}

// The CHID as given; throws with the reason when it cannot name local files.
export function checkedChid(chid: unknown): string {
  const error = chidError(chid);
  if (error !== undefined) throw new InvalidChidError(chid, error);
  return chid as string;
}

export class InvalidChidError extends Error {
  constructor(chid: unknown, reason: string) {
    super(`${JSON.stringify(String(chid))} is not a valid CHID (${reason}).`);
    this.name = 'InvalidChidError';
  }
}
