// The text of one download-progress event of the shell, for the progress
// line of the transaction whose id the event carries.
import type { DownloadProgressPayload } from '../../core/downloadProgress';

export interface DownloadLine {
  transactionId: string;
  text: string;
}

interface Counts {
  transaction_id: string;
  current_bytes?: number | null;
  total_bytes?: number | null;
  rate_bytes?: number | null;
}

function countsText(label: string, counts: Counts): string {
  let text = `${label}:`;
  const current = counts.current_bytes;
  const total = counts.total_bytes;
  if (current !== undefined && current !== null) {
    // A total of 0 gives no percentage.
    if (total !== undefined && total !== null && total !== 0) {
      const percent = ((current / total) * 100).toFixed(2);
      text += ` ${percent}% (${(current / 1e6).toFixed(0)}/${(total / 1e6).toFixed(0)} MB)`;
    } else {
      text += ` ${(current / 1e6).toFixed(0)} MB`;
    }
  }
  const rate = counts.rate_bytes;
  if (rate !== undefined && rate !== null) text += ` (${(rate / 1e6).toFixed(1)} Mbps)`;
  return text;
}

export function downloadLineText(payload: unknown): DownloadLine | undefined {
  if (typeof payload !== 'object' || payload === null) return undefined;
  const message = payload as DownloadProgressPayload;
  const labelled: [string, Counts | undefined][] = [
    ['Downloading', message.Download],
    ['Verifying', message.Verification],
    ['Extracting', message.Extraction],
  ];
  for (const [label, counts] of labelled) {
    if (counts && typeof counts.transaction_id === 'string') {
      return { transactionId: counts.transaction_id, text: countsText(label, counts) };
    }
  }
  if (message.SigCalc && typeof message.SigCalc.transaction_id === 'string') {
    return { transactionId: message.SigCalc.transaction_id, text: 'Calculating signature...' };
  }
  return undefined;
}
