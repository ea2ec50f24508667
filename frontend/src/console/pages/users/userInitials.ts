// The letters on a user's badge.
export function userInitials(name: string): string {
  const words = name
    .trim()
    .split(/\s+/)
    .filter((w) => w !== '');
  const first = words[0];
  if (first === undefined) return '?';
  const letters =
    words.length === 1
      ? Array.from(first).slice(0, 2).join('')
      : `${Array.from(first)[0]}${Array.from(words[words.length - 1])[0]}`;
  return letters.toUpperCase();
}
