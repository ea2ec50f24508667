// Local paths of either platform: both "/" and "\" separate.

function lastSeparator(path: string): number {
  return Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
}

export function dirName(path: string): string {
  const at = lastSeparator(path);
  if (at < 0) return '';
  if (at === 0 || path[at - 1] === ':') return path.slice(0, at + 1);
  return path.slice(0, at);
}

export function baseName(path: string): string {
  return path.slice(lastSeparator(path) + 1);
}

export function joinPath(dir: string, name: string): string {
  if (dir.endsWith('/') || dir.endsWith('\\')) return dir + name;
  if (dir.includes('\\') && !dir.includes('/')) return `${dir}\\${name}`;
  return `${dir}/${name}`;
}
