/** The number of lines that begin with "&MESH", exactly that case, at the very start. */
export function countMeshLines(text: string): number {
  let count = 0;
  for (const line of text.split('\n')) {
    if (line.startsWith('&MESH')) count += 1;
  }
  return count;
}
