// "New distribution": a name, an optional project and the completed runs to
// share, picked by CHID or project.
import { useCallback, useMemo, useState, type FormEvent, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useAuth } from '../../data/AuthProvider';
import { useProjects } from '../../data/useProjects';
import { useCachedRuns } from '../../data/useCachedRuns';
import { Breadcrumb } from '../../kit/Breadcrumb';
import { Button } from '../../kit/Button';
import { formFieldStyle, formLabelStyle } from '../../kit/FormParts';
import { projectLabel } from '../../kit/format';
import { PageHeader } from '../../kit/PageHeader';
import {
  candidateRuns,
  createDistribution,
  noCompletedRunsText,
  selectedChids,
  selectedFromQuery,
} from './distributionRules';
import { RunPicker } from './RunPicker';

function Required() {
  return <span style={{ color: 'var(--red)' }}>*</span>;
}

function Section({
  title,
  aside,
  children,
}: {
  title: ReactNode;
  aside?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section
      style={{
        display: 'grid',
        gap: 16,
        padding: '20px 0',
        borderTop: '1px solid var(--rule-soft)',
      }}
    >
      <h2
        style={{
          display: 'flex',
          justifyContent: 'space-between',
          fontFamily: 'var(--font-serif)',
          fontWeight: 500,
          fontSize: 18,
        }}
      >
        <span>{title}</span>
        {aside}
      </h2>
      {children}
    </section>
  );
}

export function NewDistributionPage() {
  const { api, user } = useAuth();
  const navigate = useNavigate();
  const location = useLocation();
  const { projects } = useProjects();
  const { runs } = useCachedRuns(user?.org?.account_id);
  const [name, setName] = useState('');
  const [projectId, setProjectId] = useState('');
  const [selected, setSelected] = useState<ReadonlySet<string>>(
    () => new Set(selectedFromQuery(location.search)),
  );
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string>();

  const candidates = useMemo(() => candidateRuns(runs), [runs]);
  const toggle = useCallback((runId: string) => {
    setSelected((current) => {
      const next = new Set(current);
      if (!next.delete(runId)) next.add(runId);
      return next;
    });
  }, []);

  const canCreate = name.trim() !== '' && selected.size > 0 && !submitting;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canCreate) return;
    const chids = selectedChids(candidates, selected);
    if (chids.length === 0) {
      setError(noCompletedRunsText);
      return;
    }
    const project = projects.find((p) => p.id === projectId);
    setSubmitting(true);
    setError(undefined);
    try {
      await createDistribution(api, user?.org?.account_id ?? (await api.accountId()), {
        name: name.trim(),
        ...(project === undefined ? {} : { project: project.number }),
        chids,
      });
      void navigate('/distributions');
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <div className="new-dist">
      <PageHeader
        title="New distribution"
        subtitle="A named set of completed runs that can be shared via a link."
        breadcrumb={<Breadcrumb label="Distributions" to="/distributions" />}
      />
      <form
        onSubmit={(event) => void submit(event)}
        noValidate
        className="page-card"
        style={{ maxWidth: 960 }}
      >
        <Section title="Details">
          <label style={{ display: 'block' }}>
            <span style={formLabelStyle}>
              Distribution name <Required />
            </span>
            <input
              autoFocus
              value={name}
              placeholder="e.g. Mt Lofty Autumn Package"
              onChange={(event) => setName(event.target.value)}
              style={formFieldStyle()}
            />
          </label>
          <label style={{ display: 'block' }}>
            <span style={formLabelStyle}>Project</span>
            <select
              value={projectId}
              onChange={(event) => setProjectId(event.target.value)}
              style={formFieldStyle()}
            >
              <option value="">— None —</option>
              {projects.map((project) => (
                <option key={project.id} value={project.id}>
                  {projectLabel(project.title, project.number)}
                </option>
              ))}
            </select>
          </label>
        </Section>
        <Section
          title={
            <>
              Simulations <Required />
            </>
          }
          aside={
            selected.size > 0 && (
              <span style={{ fontFamily: 'var(--font-mono)', fontSize: 12, color: 'var(--teal)' }}>
                {selected.size} selected
              </span>
            )
          }
        >
          <RunPicker runs={candidates} projects={projects} selected={selected} toggle={toggle} />
        </Section>
        <footer
          className="new-dist-actions"
          style={{
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'flex-end',
            gap: 10,
            marginTop: 20,
            paddingTop: 20,
            borderTop: '1px solid var(--rule-soft)',
          }}
        >
          {error !== undefined && (
            <p
              className="new-dist-error"
              role="alert"
              style={{ flex: 1, fontSize: 13, color: 'var(--red)' }}
            >
              {error}
            </p>
          )}
          <Button variant="secondary" onClick={() => void navigate(-1)}>
            Cancel
          </Button>
          <Button type="submit" disabled={!canCreate}>
            {submitting ? 'Creating…' : 'Create distribution'}
          </Button>
        </footer>
      </form>
    </div>
  );
}
