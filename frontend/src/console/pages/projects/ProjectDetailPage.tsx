// One project: its title, budget and completed runs, with merge and delete.
import { useState, type CSSProperties } from 'react';
import { useNavigate, useParams } from 'react-router';
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { isComplete } from '../../../core/runStatus';
import { useAuth } from '../../data/AuthProvider';
import { syncProjects } from '../../data/projectSync';
import { syncRunsInBackground } from '../../data/runSync';
import { useProjects } from '../../data/useProjects';
import { useCachedRuns } from '../../data/useCachedRuns';
import { Breadcrumb } from '../../kit/Breadcrumb';
import { Button } from '../../kit/Button';
import { ConfirmDialog } from '../../kit/ConfirmDialog';
import { monthYear, projectLabel } from '../../kit/format';
import { Icon } from '../../kit/Icon';
import { PageHeader } from '../../kit/PageHeader';
import { ProjectPicker } from '../../kit/ProjectPicker';
import { radius } from '../../kit/radius';
import { BudgetEditor } from './BudgetEditor';
import { Panel } from '../../kit/Panel';
import { Table, type TableColumn } from '../../kit/Table';
import { mergeProject } from './projectActions';
import { versionsOf } from './projectRules';

const numeric = new Intl.Collator(undefined, { numeric: true });

const errorStyle: CSSProperties = { marginTop: 8, fontSize: 13, color: 'var(--red)' };

const muted: CSSProperties = { color: 'var(--ink-mute)' };

function TitleEditor({
  project,
  onSave,
}: {
  project: ProjectRecord;
  onSave: (title: string) => Promise<void>;
}) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);

  const open = () => {
    setText(project.title ?? '');
    setError(undefined);
    setEditing(true);
  };
  const save = async () => {
    setSaving(true);
    setError(undefined);
    try {
      await onSave(text.trim());
      setEditing(false);
    } catch (failure) {
      console.error('Failed to update project title', failure);
      setError('Failed to save title');
    } finally {
      setSaving(false);
    }
  };

  if (editing) {
    return (
      <span
        className="project-title-edit"
        style={{ display: 'inline-flex', flexWrap: 'wrap', alignItems: 'center', gap: 8 }}
      >
        <input
          aria-label="Project title"
          autoFocus
          value={text}
          disabled={saving}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void save();
            else if (event.key === 'Escape') setEditing(false);
          }}
          style={{
            fontFamily: 'var(--font-serif)',
            fontSize: 20,
            padding: '2px 8px',
            color: 'var(--ink)',
            background: 'var(--paper)',
            border: '1px solid var(--rule)',
            borderRadius: radius.control,
          }}
        />
        <Button size="sm" disabled={saving} onClick={() => void save()}>
          Save
        </Button>
        <Button size="sm" variant="secondary" disabled={saving} onClick={() => setEditing(false)}>
          Cancel
        </Button>
        {error !== undefined && (
          <span role="alert" style={{ fontSize: 13, color: 'var(--red)' }}>
            {error}
          </span>
        )}
      </span>
    );
  }
  return (
    <>
      {project.title ? project.title : project.number}{' '}
      {project.title ? (
        <button
          type="button"
          aria-label="Edit title"
          title="Edit title"
          onClick={open}
          style={{
            border: 'none',
            background: 'none',
            cursor: 'pointer',
            color: 'var(--ink-mute)',
          }}
        >
          ✎
        </button>
      ) : (
        <Button size="sm" variant="ghost" onClick={open}>
          + Add title
        </Button>
      )}
      {error !== undefined && (
        <span role="alert" style={{ fontSize: 13, color: 'var(--red)' }}>
          {error}
        </span>
      )}
    </>
  );
}

const runColumns: TableColumn[] = [
  { label: 'Run', width: 3 },
  { label: 'Model', width: 2 },
  { label: 'Completed', width: 2 },
];

function CompletedRuns({
  project,
  runs,
  showDeprecated,
  setShowDeprecated,
}: {
  project: ProjectRecord;
  runs: RunRecord[];
  showDeprecated: boolean;
  setShowDeprecated: (shown: boolean) => void;
}) {
  const deprecatedCount = runs.filter((run) => run.deprecated).length;
  const listed = runs
    .filter((run) => showDeprecated || !run.deprecated)
    .sort((a, b) => numeric.compare(a.chid, b.chid));
  return (
    <Panel
      title="Completed runs"
      meta={
        <div style={{ display: 'flex', alignItems: 'center', gap: 12, fontSize: 12, ...muted }}>
          {deprecatedCount > 0 && (
            <label style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
              <input
                type="checkbox"
                checked={showDeprecated}
                onChange={(event) => setShowDeprecated(event.target.checked)}
              />
              Show deprecated ({deprecatedCount})
            </label>
          )}
          <span data-testid="completed-count">{listed.length}</span>
        </div>
      }
    >
      {runs.length === 0 ? (
        <div style={{ padding: '16px 20px' }}>
          <p style={{ fontSize: 14 }}>No completed runs yet</p>
          <p style={{ fontSize: 13, ...muted }}>Runs will appear here once they finish.</p>
        </div>
      ) : (
        <Table
          name="runs"
          columns={runColumns}
          entries={listed.map((run) => ({
            key: run.runId,
            to: `/workspace/${project.id}/${run.runId}`,
            data: { 'data-run': run.runId },
            cells: [
              <span style={{ fontFamily: 'var(--font-mono)' }}>
                <span
                  style={
                    run.deprecated
                      ? { textDecoration: 'line-through', color: 'var(--ink-mute)' }
                      : undefined
                  }
                >
                  {run.chid}
                </span>
                {run.deprecated && (
                  <span
                    style={{
                      marginLeft: 8,
                      padding: '1px 6px',
                      fontSize: 10,
                      border: '1px solid var(--rule)',
                      borderRadius: radius.small,
                      color: 'var(--ink-mute)',
                    }}
                  >
                    DEPRECATED
                  </span>
                )}
              </span>,
              <span style={{ fontFamily: 'var(--font-mono)' }}>
                {run.runParams?.fds_version || '—'}
              </span>,
              monthYear(run.closeTime),
            ],
          }))}
        />
      )}
    </Panel>
  );
}

function MergeDialog({
  project,
  others,
  onMerge,
  onClose,
}: {
  project: ProjectRecord;
  others: ProjectRecord[];
  onMerge: (target: ProjectRecord) => Promise<void>;
  onClose: () => void;
}) {
  const [chosen, setChosen] = useState<string | undefined>(undefined);
  const [merging, setMerging] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);
  const label = projectLabel(project.title, project.number);
  const candidates = [...others].sort((a, b) => numeric.compare(a.number, b.number));
  const target = candidates.find((p) => p.number === chosen);

  const merge = async () => {
    if (target === undefined) return;
    setMerging(true);
    setError(undefined);
    try {
      await onMerge(target);
    } catch (failure) {
      console.error('Failed to merge project', failure);
      setError('Failed to merge project');
      setMerging(false);
    }
  };

  return (
    <ConfirmDialog
      title="Merge project"
      confirmLabel={merging ? 'Merging…' : 'Merge'}
      confirmColor="var(--red-fill)"
      confirmDisabled={merging || target === undefined}
      onConfirm={() => void merge()}
      onCancel={() => {
        if (!merging) onClose();
      }}
    >
      <p style={{ marginBottom: 16 }}>
        Every simulation in <strong>{label}</strong> will move to the project you choose, and{' '}
        <strong>{label}</strong> will be deleted, along with its budget. This cannot be undone.
      </p>
      <label style={{ display: 'block', fontSize: 12, marginBottom: 6, ...muted }}>
        Merge into
      </label>
      <ProjectPicker
        projects={candidates}
        value={chosen}
        onChange={setChosen}
        placeholder="Search for a project…"
        disabled={merging}
        autoFocus
        inline
      />
      {error !== undefined && (
        <p role="alert" style={errorStyle}>
          {error}
        </p>
      )}
    </ConfirmDialog>
  );
}

function DeleteDialog({
  project,
  deleting,
  onDelete,
  onClose,
}: {
  project: ProjectRecord;
  deleting: boolean;
  onDelete: () => void;
  onClose: () => void;
}) {
  return (
    <ConfirmDialog
      title="Delete project?"
      maxWidth={380}
      confirmLabel={deleting ? 'Deleting…' : 'Delete'}
      confirmColor="var(--red-fill)"
      confirmDisabled={deleting}
      onConfirm={onDelete}
      onCancel={() => {
        if (!deleting) onClose();
      }}
    >
      <strong>{projectLabel(project.title, project.number)}</strong> will be permanently deleted.
      This cannot be undone.
    </ConfirmDialog>
  );
}

function toCents(amount: number | null): number | null {
  return amount === null ? null : Math.round(amount * 100);
}

export function ProjectDetailPage() {
  const { name: projectId } = useParams();
  const navigate = useNavigate();
  const { api, user } = useAuth();
  const accountId = user?.org?.account_id;
  const { projects, loaded } = useProjects();
  const { runs } = useCachedRuns(accountId);
  const [dialog, setDialog] = useState<'merge' | 'delete' | undefined>(undefined);
  const [deleting, setDeleting] = useState(false);
  const [showDeprecated, setShowDeprecated] = useState(false);
  const [actionError, setActionError] = useState<string | undefined>(undefined);

  const project = projects.find((p) => p.id === projectId);
  if (project === undefined) {
    if (!loaded)
      return (
        <p className="page-gutter" style={{ padding: '20px 32px', ...muted }}>
          Loading project…
        </p>
      );
    return (
      <div className="page-gutter" style={{ padding: '20px 32px' }}>
        <h1 style={{ fontFamily: 'var(--font-serif)', fontWeight: 400, fontSize: 24 }}>
          Project not found
        </h1>
        <Button variant="secondary" onClick={() => void navigate('/projects')}>
          <Icon drawing="back" /> Back to projects
        </Button>
      </div>
    );
  }

  const projectRuns = runs.filter((run) => run.project === project.number);
  const completed = projectRuns.filter(isComplete);
  // The versions of the runs listed, which follow "Show deprecated".
  const versions = versionsOf(completed.filter((run) => showDeprecated || !run.deprecated));
  const others = projects.filter((p) => p.id !== project.id);

  const saveTitle = async (title: string) => {
    await api.setProjectTitle(project.number, title);
    await syncProjects(api);
  };

  const remove = async () => {
    setDeleting(true);
    try {
      await api.deleteProject(project.number);
      await syncProjects(api);
      void navigate('/projects');
    } catch (failure) {
      console.error('Failed to delete project', failure);
      setActionError('Failed to delete project');
      setDialog(undefined);
      setDeleting(false);
    }
  };

  const merge = async (target: ProjectRecord) => {
    await mergeProject(api, accountId ?? '', project.number, target.number);
    syncRunsInBackground(api);
    await syncProjects(api);
    setDialog(undefined);
    void navigate(`/projects/${target.id}`);
  };

  const setBudget = async (soft: number | null, hard: number | null) => {
    await api.setProjectProjectBudget(project.number, { softLimit: soft, hardLimit: hard });
    await syncProjects(api);
  };

  const spend = project.spend;
  return (
    <div>
      <PageHeader
        breadcrumb={<Breadcrumb label="Projects & Planning" to="/projects" />}
        title={<TitleEditor key={project.id} project={project} onSave={saveTitle} />}
      >
        {project.title && (
          <div style={{ fontFamily: 'var(--font-mono)', fontSize: 12, ...muted }}>
            {project.number}
          </div>
        )}
        <div style={{ fontSize: 13, marginTop: 4, ...muted }}>
          Created {monthYear(project.created)}
          {versions.length > 0 && `, using FDS ${versions.join(', ')}`}
        </div>
      </PageHeader>
      <div className="page-gutter" style={{ padding: '16px 32px 32px', display: 'grid', gap: 20 }}>
        <div>
          <div
            className="project-actions-row"
            style={{ display: 'flex', flexWrap: 'wrap', gap: 10 }}
          >
            {projectRuns.length === 0 && (
              <Button
                variant="danger"
                className="project-action-delete"
                disabled={deleting}
                onClick={() => setDialog('delete')}
              >
                {deleting ? 'Deleting…' : 'Delete project'}
              </Button>
            )}
            {others.length > 0 && (
              <Button variant="secondary" onClick={() => setDialog('merge')}>
                Merge into…
              </Button>
            )}
            <Button variant="secondary" onClick={() => void navigate(`/workspace/${project.id}`)}>
              View simulations
            </Button>
            <Button onClick={() => void navigate(`/simulations/new?project=${project.id}`)}>
              New simulation
            </Button>
          </div>
          {actionError !== undefined && (
            <p role="alert" style={errorStyle}>
              {actionError}
            </p>
          )}
        </div>
        <BudgetEditor
          project={project}
          spentAmount={spend ? spend[1] / 100 : 0}
          spentCurrency={spend?.[0]}
          onSave={(soft, hard) => setBudget(toCents(soft), toCents(hard))}
          onRemove={() => setBudget(null, null)}
        />
        <CompletedRuns
          project={project}
          runs={completed}
          showDeprecated={showDeprecated}
          setShowDeprecated={setShowDeprecated}
        />
      </div>
      {dialog === 'merge' && (
        <MergeDialog
          project={project}
          others={others}
          onMerge={merge}
          onClose={() => setDialog(undefined)}
        />
      )}
      {dialog === 'delete' && (
        <DeleteDialog
          project={project}
          deleting={deleting}
          onDelete={() => void remove()}
          onClose={() => setDialog(undefined)}
        />
      )}
    </div>
  );
}
