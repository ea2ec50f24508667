// The release notes that an update offer shows. A release document's notes
// are outside input of any length; laid out whole in a native dialog they
// would hold the window for minutes, so only their beginning is shown.

// At most this many characters and lines of the notes are shown.
export const shownNotesChars = 4000;
export const shownNotesLines = 40;

export const notesLeftOut = '[The rest of the release notes is left out.]';

// The notes as shown: whole when short, else their beginning (never half a
// character) followed by a line saying that the rest is left out.
export function shownReleaseNotes(notes: string): string {
  let end = Math.min(notes.length, shownNotesChars);
  let lineBreaks = 0;
  for (let at = notes.indexOf('\n'); at !== -1 && at < end; at = notes.indexOf('\n', at + 1)) {
    lineBreaks += 1;
    if (lineBreaks === shownNotesLines) end = at;
  }
  if (end === notes.length) return notes;
  // A surrogate pair is one character: keep both halves or neither.
  const last = notes.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return `${notes.slice(0, end).trimEnd()}\n${notesLeftOut}`;
}
