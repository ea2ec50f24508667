// The shell's download-progress events as the pages read them.

export type DownloadStage = 'preparing' | 'downloading' | 'verifying' | 'extracting';

export interface DownloadStageProgress {
  stage: DownloadStage;
  currentBytes?: number;
  totalBytes?: number;
  rateBytes?: number;
}

export interface MappedDownloadProgress {
  transactionId: string;
  progress: DownloadStageProgress;
}

interface ByteCounts {
  transaction_id: string;
  current_bytes: number;
  total_bytes: number | null;
  rate_bytes?: number | null;
}

export interface DownloadProgressPayload {
  Download?: ByteCounts;
  Verification?: ByteCounts;
  Extraction?: ByteCounts;
  SigCalc?: { transaction_id: string };
}

export function mapDownloadProgress(payload: unknown): MappedDownloadProgress | undefined {
  if (typeof payload !== 'object' || payload === null) return undefined;
  const message = payload as DownloadProgressPayload;
  if (message.Download) {
    const d = message.Download;
    const progress: DownloadStageProgress = { stage: 'downloading', currentBytes: d.current_bytes };
    if (d.total_bytes !== null && d.total_bytes !== undefined) progress.totalBytes = d.total_bytes;
    if (d.rate_bytes !== null && d.rate_bytes !== undefined) progress.rateBytes = d.rate_bytes;
    return { transactionId: d.transaction_id, progress };
  }
  const counted = message.Verification ?? message.Extraction;
  if (counted) {
    return {
      transactionId: counted.transaction_id,
      progress: {
        stage: message.Verification ? 'verifying' : 'extracting',
        currentBytes: counted.current_bytes,
        totalBytes: counted.total_bytes ?? undefined,
      },
    };
  }
  if (message.SigCalc) {
    return { transactionId: message.SigCalc.transaction_id, progress: { stage: 'preparing' } };
  }
  return undefined;
}
