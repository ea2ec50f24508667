// "On this computer": a run's local copy, its download through the shell
// and its opening in Smokeview.
import { useState } from 'react';
import { chidError } from '../../core/chid';
import {
  dismissDownload,
  downloadProgressFraction,
  downloadProgressLabel,
  startDownload,
  type DownloadEntry,
} from '../../core/downloadManager';
import { openLocalInSmokeview } from '../../core/localModels';
import { Button } from '../kit/Button';
import { radius } from '../kit/radius';
import { DismissLink } from './DismissLink';
import { errorText, useDownloads, useLocalModels } from './useLocalModels';

export interface RunDownloadBoxProps {
  chid?: string;
  runId?: string;
  downloadable: boolean;
}

// The entry's label; the manager's first progress is a bare "preparing".
export function entryProgressLabel(entry: DownloadEntry): string {
  const { progress } = entry;
  if (progress.stage === 'preparing' && progress.currentBytes === undefined) return 'Starting…';
  return downloadProgressLabel(progress);
}

function ProgressBar({ entry }: { entry: DownloadEntry }) {
  const fraction = downloadProgressFraction(entry.progress);
  const percent = fraction === undefined ? 0 : Math.round(fraction * 100);
  return (
    <div
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={fraction === undefined ? undefined : percent}
      style={{
        height: 4,
        marginTop: 6,
        borderRadius: 2,
        background: 'var(--cream-soft)',
        overflow: 'hidden',
      }}
    >
      <div
        style={{
          width: `${percent}%`,
          height: '100%',
          background: 'var(--teal)',
          transition: 'width 200ms var(--ease)',
        }}
      />
    </div>
  );
}

// A line may break anywhere: an error text can be one long unbroken run.
const lineStyle = {
  fontFamily: 'var(--font-mono)',
  fontSize: 11,
  marginTop: 6,
  overflowWrap: 'anywhere',
} as const;

const boxStyle = {
  maxWidth: 380,
  border: '1px solid var(--rule)',
  borderRadius: radius.control,
  padding: '10px 12px',
  background: 'var(--paper)',
};

const captionStyle = {
  fontFamily: 'var(--font-mono)',
  fontSize: 10,
  textTransform: 'uppercase',
  letterSpacing: '0.06em',
  color: 'var(--ink-mute)',
} as const;

// A CHID that cannot name local files: no download, no Smokeview.
function InvalidChidBox({ reason }: { reason: string }) {
  return (
    <div data-run-download-box="" style={boxStyle}>
      <div style={captionStyle}>On this computer</div>
      <div role="note" style={{ ...lineStyle, color: 'var(--failed-text)' }}>
        This simulation's CHID cannot name files on this computer ({reason}), so it cannot be
        downloaded or opened here.
      </div>
    </div>
  );
}

export function RunDownloadBox({ chid, runId, downloadable }: RunDownloadBoxProps) {
  const local = useLocalModels();
  const downloads = useDownloads();
  const [failure, setFailure] = useState<string | undefined>(undefined);
  if (local === null || chid === undefined) return null;
  const invalid = chidError(chid);
  if (invalid !== undefined) return <InvalidChidBox reason={invalid} />;
  const copy = local.models?.find((model) => model.chid === chid);
  const entry = downloads.filter((e) => e.chid === chid).at(-1);
  if (copy === undefined && entry === undefined && !downloadable) return null;
  const running = entry?.status === 'running';
  const db = local.db;
  const canStart = downloadable && runId !== undefined && db !== undefined && !running;
  // A download under way names the folder it goes into (which may not be the
  // copy's); a finished one's folder shows until the store's listing has it.
  const shownDir = running
    ? entry.dir
    : (copy?.dir ?? (entry?.status === 'failed' ? undefined : entry?.dir));

  const act = (action: () => Promise<unknown>) => {
    setFailure(undefined);
    action().catch((error: unknown) => setFailure(errorText(error)));
  };
  const download = (chooseDir: boolean) => {
    if (db === undefined || runId === undefined) return;
    act(() => startDownload(db, local.host, { runId, chid }, { chooseDir }));
  };

  return (
    <div data-run-download-box="" style={boxStyle}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <div style={{ flex: 1, minWidth: 0 }}>
          <div style={captionStyle}>On this computer</div>
          <div
            title={shownDir}
            style={{
              fontFamily: 'var(--font-mono)',
              fontSize: 12,
              color: shownDir === undefined ? 'var(--ink-mute)' : 'var(--ink)',
              overflow: 'hidden',
              textOverflow: 'ellipsis',
              whiteSpace: 'nowrap',
            }}
          >
            {shownDir ?? 'Not downloaded'}
          </div>
        </div>
        {copy !== undefined && (
          <Button
            variant="secondary"
            size="sm"
            onClick={() => act(() => openLocalInSmokeview(local.host, copy))}
          >
            Smokeview
          </Button>
        )}
        {downloadable && (
          <Button
            variant="secondary"
            size="sm"
            disabled={!canStart}
            onClick={() => download(false)}
          >
            {copy !== undefined ? 'Download' : 'Download…'}
          </Button>
        )}
      </div>
      {downloadable && copy !== undefined && !running && (
        <button
          type="button"
          title="Download this run's results to another directory"
          disabled={!canStart}
          onClick={() => download(true)}
          style={{
            background: 'none',
            border: 'none',
            padding: 0,
            marginTop: 6,
            cursor: canStart ? 'pointer' : 'default',
            fontSize: 11,
            color: 'var(--teal)',
            textDecoration: 'underline',
          }}
        >
          Download to another directory…
        </button>
      )}
      {entry !== undefined && running && (
        <div>
          <div style={{ ...lineStyle, color: 'var(--ink-soft)' }}>{entryProgressLabel(entry)}</div>
          <ProgressBar entry={entry} />
        </div>
      )}
      {entry?.status === 'done' && (
        <div style={{ ...lineStyle, color: 'var(--teal)' }}>
          Results downloaded.
          <DismissLink onClick={() => dismissDownload(chid)} />
        </div>
      )}
      {entry?.status === 'failed' && (
        <div style={{ ...lineStyle, color: 'var(--red)' }}>
          Download failed: {entry.error}
          <DismissLink onClick={() => dismissDownload(chid)} />
        </div>
      )}
      {failure !== undefined && (
        <div role="alert" style={{ ...lineStyle, color: 'var(--red)' }}>
          {failure}
        </div>
      )}
    </div>
  );
}
