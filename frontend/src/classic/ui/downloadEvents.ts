// Turns the shell's download-progress events into the progress line of the
// transaction whose id they carry, while it runs: the shell may still hand
// over the last events of a download after its command has answered, and a
// finished transaction keeps the line it ended with.
import type { Session } from '../model/session';
import { downloadLineText } from '../model/downloadLine';

export function applyDownloadEvent(session: Session | undefined, payload: unknown): void {
  if (!session) return;
  const line = downloadLineText(payload);
  if (!line) return;
  for (const transaction of session.tList.transactions) {
    if (transaction.id === line.transactionId && !transaction.finished) {
      transaction.updateProgressLine(line.text);
    }
  }
}
