// How many run downloads of this page are under way.

let running = 0;

export function downloadStarted(): void {
  running += 1;
}

export function downloadEnded(): void {
  running -= 1;
}

export function downloadsInProgress(): boolean {
  return running > 0;
}
