// Turns the shell's download-progress events into the progress line of the
// transaction whose id they carry.
import type { Session } from '../model/session';
import { downloadLineText } from '../model/downloadLine';

export function applyDownloadEvent(session: Session | undefined, payload: unknown): void {
  if (!session) return;
  const line = downloadLineText(payload);
  if (!line) return;
  for (const transaction of session.tList.transactions) {
    if (transaction.id === line.transactionId) transaction.updateProgressLine(line.text);
  }
}
