// The workspace editor: its name, the projects it takes in whole, and the
// simulations it includes or excludes one by one.
import { useMemo, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import type { ApiClient } from '../../../core/apiClient';
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import {
  deleteWorkspace,
  renameWorkspace,
  setWorkspaceProject,
  setWorkspaceSimulation,
} from '../../data/workspaces';
import { Button } from '../../kit/Button';
import { projectLabel } from '../../kit/format';
import { ProjectPicker } from '../../kit/ProjectPicker';
import { radius } from '../../kit/radius';
import { requestErrorText } from '../../kit/requestErrorText';
import {
  candidateSimulations,
  editorRowLimit,
  editorRows,
  membershipButtons,
  membershipLabels,
  membershipOf,
  type Candidate,
  type WorkspaceDetails,
} from './workspaceDetails';

export interface WorkspaceEditorProps {
  api: ApiClient;
  details: WorkspaceDetails;
  projects: ProjectRecord[];
  runs: RunRecord[];
  onClose: () => void;
  onDeleted: () => void;
}

const collator = new Intl.Collator(undefined, { numeric: true });

function labelOfNumber(projects: ProjectRecord[], number: string | null | undefined): string {
  if (number === undefined || number === null || number === '') return '—';
  const project = projects.find((p) => p.number === number);
  return project === undefined ? number : projectLabel(project.title, project.number);
}

const field: CSSProperties = {
  flex: 1,
  padding: '7px 10px',
  border: '1px solid var(--rule)',
  borderRadius: radius.control,
  background: 'var(--paper)',
  color: 'var(--ink)',
  fontSize: 13,
};

const heading: CSSProperties = { fontSize: 13, fontWeight: 600, margin: '18px 0 4px' };
const hint: CSSProperties = { fontSize: 12, color: 'var(--ink-mute)', marginBottom: 8 };

export function WorkspaceEditor({
  api,
  details,
  projects,
  runs,
  onClose,
  onDeleted,
}: WorkspaceEditorProps) {
  const [name, setName] = useState(details.name);
  const [search, setSearch] = useState('');
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | undefined>(undefined);
  const [confirmDelete, setConfirmDelete] = useState(false);

  const candidates = useMemo(() => candidateSimulations(runs), [runs]);
  const { rows, total } = editorRows(details, candidates, search);
  const addable = projects
    .filter((p) => !details.project_numbers.includes(p.number))
    .sort((a, b) => collator.compare(a.number, b.number));
  const trimmed = name.trim();
  const canRename = !running && trimmed !== '' && trimmed !== details.name;

  // One action at a time; a failure shows its message and the service's text.
  const act = async (message: string, action: () => Promise<void>): Promise<boolean> => {
    if (running) return false;
    setRunning(true);
    setFailure(undefined);
    try {
      await action();
      return true;
    } catch (error) {
      console.error(message, error);
      const detail = requestErrorText(error);
      setFailure(detail === undefined ? message : `${message}: ${detail}`);
      return false;
    } finally {
      setRunning(false);
    }
  };

  const rename = () => {
    if (canRename)
      void act('Failed to rename the workspace', () => renameWorkspace(api, details.id, trimmed));
  };

  const changeSimulation = (candidate: Candidate) => {
    const { sends } = membershipButtons[membershipOf(details, candidate.chid)];
    void act('Failed to change the simulation', () =>
      setWorkspaceSimulation(api, details.id, candidate.chid, sends),
    );
  };

  const remove = async () => {
    const deleted = await act('Failed to delete the workspace', () =>
      deleteWorkspace(api, details.id),
    );
    if (deleted) onDeleted();
  };

  return createPortal(
    <div
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !running) onClose();
      }}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 1000,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'rgba(0, 0, 0, 0.35)',
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Edit workspace"
        style={{
          width: '100%',
          maxWidth: 620,
          maxHeight: 'calc(100vh - 40px)',
          overflow: 'auto',
          boxSizing: 'border-box',
          padding: 24,
          background: 'var(--paper)',
          border: '1px solid var(--rule)',
          borderRadius: radius.container,
          boxShadow: '0 16px 48px -12px var(--shadow-strong)',
        }}
      >
        <div style={{ display: 'flex', alignItems: 'center' }}>
          <h2 style={{ flex: 1, margin: 0, fontSize: 18 }}>Edit workspace</h2>
          <Button variant="secondary" size="sm" disabled={running} onClick={onClose}>
            Done
          </Button>
        </div>

        <div style={heading}>Name</div>
        <div style={{ display: 'flex', gap: 8 }}>
          <input
            aria-label="Name"
            value={name}
            maxLength={200}
            disabled={running}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') rename();
            }}
            style={field}
          />
          <Button size="sm" disabled={!canRename} onClick={rename}>
            Rename
          </Button>
        </div>

        <div style={heading}>Whole projects</div>
        <div style={hint}>Every simulation in these projects, including future ones.</div>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6, marginBottom: 8 }}>
          {details.project_numbers.map((number) => (
            <span
              key={number}
              data-project-chip={number}
              style={{
                display: 'inline-flex',
                alignItems: 'center',
                gap: 4,
                padding: '3px 4px 3px 10px',
                borderRadius: radius.pill,
                background: 'var(--cream-soft)',
                fontSize: 12,
              }}
            >
              {labelOfNumber(projects, number)}
              <button
                type="button"
                aria-label={`Stop including ${number}`}
                title="Stop including this project"
                disabled={running}
                onClick={() =>
                  void act('Failed to remove the project', () =>
                    setWorkspaceProject(api, details.id, number, false),
                  )
                }
                style={{
                  border: 'none',
                  background: 'transparent',
                  cursor: 'pointer',
                  color: 'var(--ink-mute)',
                }}
              >
                ×
              </button>
            </span>
          ))}
        </div>
        <ProjectPicker
          projects={addable}
          value={null}
          onChange={(number) =>
            void act('Failed to add the project', () =>
              setWorkspaceProject(api, details.id, number, true),
            )
          }
          placeholder="Search projects to add…"
          emptyPlaceholder="Every project is included"
          disabled={running}
        />

        <div style={heading}>Simulations ({details.simulations.length} in this workspace)</div>
        <div style={hint}>
          Include simulations from any project, or exclude ones a whole project brings in.
        </div>
        <input
          type="search"
          aria-label="Search simulations"
          placeholder="Search simulations by CHID, description or project"
          value={search}
          disabled={running}
          onChange={(event) => setSearch(event.target.value)}
          style={{ ...field, width: '100%', boxSizing: 'border-box' }}
        />
        <div
          data-editor-list=""
          style={{
            height: 'min(320px, 40vh)',
            overflow: 'auto',
            marginTop: 8,
            border: '1px solid var(--rule-soft)',
            borderRadius: radius.control,
          }}
        >
          {rows.length === 0 ? (
            <div style={{ padding: 16, fontSize: 13, color: 'var(--ink-mute)' }}>
              {search.trim() === ''
                ? 'Nothing in this workspace yet. Add a project, or search for simulations to include.'
                : `No simulations match “${search.trim()}”.`}
            </div>
          ) : (
            rows.map((candidate) => (
              <EditorRow
                key={candidate.chid}
                candidate={candidate}
                details={details}
                projects={projects}
                disabled={running}
                onChange={() => changeSimulation(candidate)}
              />
            ))
          )}
          {total > editorRowLimit && (
            <div style={{ padding: 10, fontSize: 12, color: 'var(--ink-mute)' }}>
              Showing {editorRowLimit} of {total}. Refine the search to see more.
            </div>
          )}
        </div>

        {failure !== undefined && (
          <div role="alert" style={{ marginTop: 12, fontSize: 13, color: 'var(--failed-text)' }}>
            {failure}
          </div>
        )}

        <div style={{ marginTop: 20, display: 'flex', alignItems: 'center', gap: 8 }}>
          {confirmDelete ? (
            <>
              <span style={{ flex: 1, fontSize: 13 }}>
                Delete this workspace? Its simulations aren't affected.
              </span>
              <Button
                variant="secondary"
                size="sm"
                disabled={running}
                onClick={() => setConfirmDelete(false)}
              >
                Cancel
              </Button>
              <Button
                size="sm"
                disabled={running}
                onClick={() => void remove()}
                style={{ background: 'var(--red-fill)', borderColor: 'var(--red-fill)' }}
              >
                Delete
              </Button>
            </>
          ) : (
            <Button
              variant="ghost"
              size="sm"
              disabled={running}
              onClick={() => setConfirmDelete(true)}
              style={{ color: 'var(--failed-text)' }}
            >
              Delete workspace
            </Button>
          )}
        </div>
      </div>
    </div>,
    document.body,
  );
}

function EditorRow({
  candidate,
  details,
  projects,
  disabled,
  onChange,
}: {
  candidate: Candidate;
  details: WorkspaceDetails;
  projects: ProjectRecord[];
  disabled: boolean;
  onChange: () => void;
}) {
  const membership = membershipOf(details, candidate.chid);
  const button = membershipButtons[membership];
  const excluded = membership === 'excluded';
  return (
    <div
      data-chid={candidate.chid}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        padding: '8px 12px',
        borderBottom: '1px solid var(--rule-soft)',
      }}
    >
      <div
        style={{ flex: 1, minWidth: 0 }}
        title={
          candidate.description !== undefined
            ? `${candidate.chid} — ${candidate.description}`
            : candidate.chid
        }
      >
        <div
          style={{
            fontSize: 13,
            whiteSpace: 'nowrap',
            overflow: 'hidden',
            textOverflow: 'ellipsis',
          }}
        >
          <span
            style={{
              fontFamily: 'var(--font-mono)',
              textDecoration: excluded ? 'line-through' : undefined,
              color: excluded ? 'var(--ink-mute)' : undefined,
            }}
          >
            {candidate.chid}
          </span>
          {candidate.description !== undefined && (
            <span style={{ color: 'var(--ink-soft)' }}> {candidate.description}</span>
          )}
        </div>
        <div style={{ fontSize: 11, color: 'var(--ink-mute)' }}>
          {membershipLabels[membership]} ({labelOfNumber(projects, candidate.project)})
        </div>
      </div>
      <Button
        variant={membership === 'out' ? 'primary' : 'secondary'}
        size="sm"
        title={button.tooltip}
        disabled={disabled}
        onClick={onChange}
      >
        {button.label}
      </Button>
    </div>
  );
}
