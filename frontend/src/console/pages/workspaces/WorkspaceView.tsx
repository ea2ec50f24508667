// One workspace: its name and summary, its editor, and its simulations
// shown by the simulation workspace that the caller renders.
import { useMemo, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { unreachableNotice } from '../../../core/serviceReach';
import { useAuth } from '../../data/AuthProvider';
import { setWorkspaceSimulation } from '../../data/workspaces';
import { useWorkspace } from './useWorkspace';
import { removalMembership, workspaceSummary } from './workspaceDetails';
import { WorkspaceEditor } from './WorkspaceEditor';

export interface WorkspaceSimulations {
  workspaceId: string;
  chids: ReadonlySet<string>;
  onRemoveFromWorkspace: (chid: string) => void;
}

export interface WorkspaceViewProps {
  workspaceId: string;
  projects: ProjectRecord[];
  runs: RunRecord[];
  // The simulation workspace restricted to the workspace's CHIDs.
  renderSimulations: (simulations: WorkspaceSimulations) => ReactNode;
}

const centred = { padding: 40, textAlign: 'center', color: 'var(--ink-mute)' } as const;

export function WorkspaceView({
  workspaceId,
  projects,
  runs,
  renderSimulations,
}: WorkspaceViewProps) {
  const { api } = useAuth();
  const navigate = useNavigate();
  const details = useWorkspace(api, workspaceId);
  const [editing, setEditing] = useState(false);
  const chids = useMemo(
    () => new Set(typeof details === 'object' ? details?.simulations.map((s) => s.chid) : []),
    [details],
  );

  if (details === undefined)
    return (
      <div data-workspace-view="" style={centred}>
        Loading workspace…
      </div>
    );
  if (details === 'unreachable')
    return (
      <div data-workspace-view="" style={centred}>
        {unreachableNotice}
      </div>
    );
  if (details === null)
    return (
      <div data-workspace-view="" style={centred}>
        This workspace couldn't be loaded. It may have been deleted.
      </div>
    );

  const remove = (chid: string) => {
    setWorkspaceSimulation(api, details.id, chid, removalMembership(details, chid)).catch(
      (error: unknown) => console.error('Failed to remove the simulation', error),
    );
  };

  return (
    <div
      data-workspace-view=""
      style={{ display: 'flex', flexDirection: 'column', height: '100%', minHeight: 0 }}
    >
      <div
        style={{
          display: 'flex',
          alignItems: 'center',
          gap: 12,
          padding: '10px 20px',
          borderBottom: '1px solid var(--rule)',
          background: 'var(--paper)',
        }}
      >
        <strong
          title={details.name}
          style={{
            fontSize: 15,
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
          }}
        >
          {details.name}
        </strong>
        <span data-workspace-summary="" style={{ flex: 1, fontSize: 12, color: 'var(--ink-soft)' }}>
          {workspaceSummary(details)}
        </span>
        <button
          type="button"
          onClick={() => setEditing(true)}
          style={{
            fontFamily: 'var(--font-mono)',
            fontSize: 12,
            padding: '5px 10px',
            border: '1px solid var(--teal)',
            borderRadius: 6,
            background: 'transparent',
            color: 'var(--teal)',
            cursor: 'pointer',
          }}
        >
          Edit workspace
        </button>
      </div>
      <div style={{ flex: 1, minHeight: 0 }}>
        {renderSimulations({ workspaceId, chids, onRemoveFromWorkspace: remove })}
      </div>
      {editing && (
        <WorkspaceEditor
          api={api}
          details={details}
          projects={projects}
          runs={runs}
          onClose={() => setEditing(false)}
          onDeleted={() => {
            setEditing(false);
            void navigate('/workspace');
          }}
        />
      )}
    </div>
  );
}
