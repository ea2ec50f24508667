// The Files view: the latest snapshot's files beside a preview of the chosen
// one (lines of text, or a table for CSV).
import { useDeferredValue, useMemo, type CSSProperties } from 'react';
import type { RunStatus } from '../../../core/runStatus';
import { LoadingLine } from './Placeholders';
import { ResizeBar, useStoredWidth } from './ResizeBar';
import { csvPreview, maxPreviewRows } from './csv';
import { fileKind, shownFile } from './simulationData';
import { useFileText, useSnapshotFiles, type DetailsApi } from './useRunDetails';

export interface FilesViewProps {
  api: DetailsApi;
  runId: string;
  chid: string;
  status: RunStatus | undefined;
  // The file name chosen last, kept across runs.
  chosen: string | undefined;
  onChoose: (name: string) => void;
}

function markColour(name: string): string {
  const lower = name.toLowerCase();
  if (lower.endsWith('.fds')) return 'var(--teal)';
  if (fileKind(name) === 'csv') return 'var(--green)';
  return 'var(--ink-mute)';
}

// Why a run has no files to show: a run that closed without results will not
// get any.
const noFilesTexts: Partial<Record<RunStatus, string>> = {
  killed: 'This run was killed before it stored any results.',
  noResults: 'This run ended without storing any results.',
};
const noFilesYet = 'Files appear here once results have synced to storage.';

const mono: CSSProperties = { fontFamily: 'var(--font-mono)', fontSize: 12 };

export function FilesView({ api, runId, chid, status, chosen, onChoose }: FilesViewProps) {
  const files = useSnapshotFiles(api, runId, true);
  const [width, setWidth] = useStoredWidth('files-panel-width', 280, 180, 520);
  if (files === undefined) return <LoadingLine text="Loading simulation…" />;
  const names = files.names;
  const name = shownFile(names, chosen);
  return (
    <div
      className="sim-files"
      style={{ display: 'flex', minHeight: 0, flex: 1, border: '1px solid var(--rule)' }}
    >
      <div
        className="sim-files-tree"
        style={{ '--files-panel-width': `${width}px` } as CSSProperties}
      >
        <div style={{ ...mono, padding: '8px 12px', fontWeight: 600 }}>{chid}/</div>
        {names.map((entry) => (
          <FileTreeEntry
            key={entry}
            name={entry}
            chosen={entry === name}
            onChoose={() => onChoose(entry)}
          />
        ))}
      </div>
      <ResizeBar className="sim-files-resizer" width={width} onWidth={setWidth} />
      <div
        className="sim-files-content"
        style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}
      >
        <div style={{ ...mono, padding: '8px 12px', borderBottom: '1px solid var(--rule-soft)' }}>
          {chid}/{name ?? ''}
        </div>
        <div style={{ flex: 1, overflow: 'auto' }}>
          {name === undefined || files.snapshotId === undefined ? (
            <EmptyState
              title="No files available"
              text={(status === undefined ? undefined : noFilesTexts[status]) ?? noFilesYet}
            />
          ) : fileKind(name) === 'bin' ? (
            <EmptyState title="Binary file" text="No preview available" />
          ) : (
            <FilePreview api={api} runId={runId} snapshotId={files.snapshotId} name={name} />
          )}
        </div>
      </div>
    </div>
  );
}

function FileTreeEntry({
  name,
  chosen,
  onChoose,
}: {
  name: string;
  chosen: boolean;
  onChoose: () => void;
}) {
  return (
    <button
      type="button"
      aria-current={chosen ? 'true' : undefined}
      onClick={onChoose}
      style={{
        ...mono,
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        width: '100%',
        padding: '4px 12px 4px 20px',
        border: 'none',
        textAlign: 'left',
        background: chosen ? 'var(--cream-soft)' : 'transparent',
        color: 'var(--ink)',
        cursor: 'pointer',
      }}
    >
      <span
        aria-hidden="true"
        style={{ width: 6, height: 6, borderRadius: 1, background: markColour(name) }}
      />
      <span style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
        {name}
      </span>
    </button>
  );
}

function EmptyState({ title, text }: { title: string; text: string }) {
  return (
    <div style={{ padding: 32, textAlign: 'center', color: 'var(--ink-mute)' }}>
      <div style={{ fontWeight: 600, color: 'var(--ink-soft)' }}>{title}</div>
      <div style={{ fontSize: 12, marginTop: 4 }}>{text}</div>
    </div>
  );
}

function FilePreview({
  api,
  runId,
  snapshotId,
  name,
}: {
  api: DetailsApi;
  runId: string;
  snapshotId: string;
  name: string;
}) {
  const content = useFileText(api, runId, snapshotId, name);
  if (content === undefined)
    return <div style={{ padding: 12, color: 'var(--ink-mute)' }}>Loading…</div>;
  if ('failed' in content)
    return (
      <div style={{ padding: 12, color: 'var(--failed-text)' }}>Unable to load this file.</div>
    );
  const { text, notes } = content.text;
  return (
    <>
      {notes.map((note) => (
        <Note key={note} text={note} />
      ))}
      {fileKind(name) === 'csv' ? <CsvTable text={text} name={name} /> : <TextLines text={text} />}
    </>
  );
}

function lineColour(line: string): string | undefined {
  if (line.startsWith('WARNING')) return 'var(--amber-text)';
  if (line.toLowerCase().includes('error')) return 'var(--failed-text)';
  return undefined;
}

function TextLines({ text }: { text: string }) {
  const all = text === '' ? [] : text.split(/\r\n|\r|\n/);
  const lines = all.slice(0, maxPreviewRows);
  return (
    <>
      {all.length > maxPreviewRows && (
        <Note text={`Showing the first ${maxPreviewRows} lines of ${all.length}.`} />
      )}
      <div data-text-preview="" style={{ ...mono, padding: '8px 12px', whiteSpace: 'pre' }}>
        {lines.map((line, i) => (
          <div key={i} style={{ color: lineColour(line) }}>
            {line === '' ? ' ' : line}
          </div>
        ))}
      </div>
    </>
  );
}

const cellStyle: CSSProperties = {
  padding: '3px 10px',
  borderBottom: '1px solid var(--rule-soft)',
  whiteSpace: 'nowrap',
};

function Note({ text }: { text: string }) {
  return (
    <div
      role="note"
      style={{
        padding: '6px 12px',
        fontSize: 12,
        background: 'var(--status-queued-bg)',
        color: 'var(--amber-text)',
      }}
    >
      {text}
    </div>
  );
}

const headerCellStyle: CSSProperties = {
  ...cellStyle,
  background: 'var(--cream-soft)',
  fontSize: 10,
};

// Rows drawn at once; the rest follow in a render that gives way to input.
const firstRows = 100;

// The header stays in view; an FDS file's second header row holds the units
// as written.
export function CsvTable({ text, name }: { text: string; name: string }) {
  const { header, body: allRows, notes } = useMemo(() => csvPreview(text, name), [text, name]);
  const body = useDeferredValue(allRows, allRows.slice(0, firstRows));
  const align = (i: number): CSSProperties['textAlign'] => (i === 0 ? 'left' : 'right');
  return (
    <>
      {notes.map((note) => (
        <Note key={note} text={note} />
      ))}
      {header.length === 0 ? (
        <div style={{ padding: 12, color: 'var(--ink-mute)' }}>Empty file</div>
      ) : (
        <table style={{ ...mono, borderCollapse: 'collapse', minWidth: '100%' }}>
          <thead style={{ position: 'sticky', top: 0 }}>
            {header.map((row, r) => (
              <tr key={r}>
                {row.map((cell, i) => (
                  <th
                    key={i}
                    style={{
                      ...headerCellStyle,
                      textTransform: r === 0 ? 'uppercase' : 'none',
                      color: r === 0 ? undefined : 'var(--ink-mute)',
                      textAlign: align(i),
                    }}
                  >
                    {cell}
                  </th>
                ))}
              </tr>
            ))}
          </thead>
          <tbody>
            {body.map((row, r) => (
              <tr
                key={r}
                style={{ background: r % 2 === 1 ? 'var(--cream-soft)' : 'var(--paper)' }}
              >
                {row.map((cell, i) => (
                  <td key={i} style={{ ...cellStyle, textAlign: align(i) }}>
                    {cell}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}
