// "Projects": every project of the account with its simulations, spend,
// storage and FDS versions, searchable and sorted.
import { useEffect, useMemo, useState, type CSSProperties } from 'react';
import { Link, useNavigate } from 'react-router';
import { useAuth } from '../../data/AuthProvider';
import { useProjects } from '../../data/useProjects';
import { useCachedRuns } from '../../data/useCachedRuns';
import { Button } from '../../kit/Button';
import { formatMoney } from '../../kit/format';
import { hoverStyle } from '../../kit/hoverStyle';
import { PageHeader } from '../../kit/PageHeader';
import { radius } from '../../kit/radius';
import {
  bytesText,
  listedProjects,
  projectColumns,
  projectSortOptions,
  projectsSortKey,
  readProjectsSort,
  summariseProject,
  type ProjectSort,
  type ProjectSummary,
} from './projectRules';
import { SegmentedChoice } from './SegmentedChoice';
import { Panel } from '../../kit/Panel';

const none = '—';

const gridTemplate = projectColumns.map((column) => `${column.width}fr`).join(' ');

const rowGrid: CSSProperties = {
  display: 'grid',
  gridTemplateColumns: gridTemplate,
  gap: 12,
  alignItems: 'center',
  padding: '12px 20px',
};

const muted: CSSProperties = { color: 'var(--ink-mute)' };

function ProjectRow({ summary }: { summary: ProjectSummary }) {
  const { project, running, current, total, models } = summary;
  const hover = hoverStyle(
    { bg: 'var(--cream-soft)' },
    {
      ...rowGrid,
      borderTop: '1px solid var(--rule-soft)',
      color: 'var(--ink)',
      textDecoration: 'none',
      fontSize: 13,
    },
  );
  const title = project.title;
  return (
    <Link
      to={`/projects/${project.id}`}
      data-project={project.number}
      className={hover.className}
      style={hover.style}
    >
      <span style={{ minWidth: 0 }}>
        {title ? (
          <>
            <span style={{ display: 'block', fontFamily: 'var(--font-serif)', fontSize: 15 }}>
              {title}
            </span>
            <span
              style={{ display: 'block', fontFamily: 'var(--font-mono)', fontSize: 11, ...muted }}
            >
              {project.number}
            </span>
          </>
        ) : (
          <span style={{ fontFamily: 'var(--font-mono)' }}>{project.number}</span>
        )}
      </span>
      <span>
        {running > 0 ? (
          <>
            <span
              aria-hidden="true"
              style={{
                display: 'inline-block',
                width: 7,
                height: 7,
                marginRight: 6,
                borderRadius: radius.pill,
                background: 'var(--teal)',
              }}
            />
            {running}
          </>
        ) : (
          none
        )}
      </span>
      <span>{current > 0 ? current : none}</span>
      <span>{total}</span>
      <span style={{ textAlign: 'right', fontFamily: 'var(--font-mono)' }}>
        {project.spend ? formatMoney(project.spend[0], project.spend[1] / 100) : none}
      </span>
      <span style={{ textAlign: 'right', fontFamily: 'var(--font-mono)', fontSize: 12 }}>
        {project.storage ? (
          <>
            <span style={{ display: 'block' }}>{bytesText(project.storage.standard)} standard</span>
            <span style={{ display: 'block', ...muted }}>
              {bytesText(project.storage.archived)} archived
            </span>
          </>
        ) : (
          none
        )}
      </span>
      <span style={{ fontFamily: 'var(--font-mono)', fontSize: 12 }}>
        {models.length > 0 ? models.join(', ') : none}
      </span>
    </Link>
  );
}

export function ProjectsPage() {
  const { user } = useAuth();
  const navigate = useNavigate();
  const { projects, loaded } = useProjects();
  const { runs, loaded: runsLoaded } = useCachedRuns(user?.org?.account_id);
  const [search, setSearch] = useState('');
  const [focused, setFocused] = useState(false);
  const [sort, setSort] = useState<ProjectSort>(() => readProjectsSort());

  useEffect(() => {
    localStorage.setItem(projectsSortKey, sort);
  }, [sort]);

  const summaries = useMemo(
    () => projects.map((project) => summariseProject(project, runs)),
    [projects, runs],
  );
  const listed = listedProjects(summaries, search, sort);
  const needsRuns = sort === 'simulations' || sort === 'recent';
  const ready = loaded && (!needsRuns || runsLoaded);

  let body;
  if (!ready) body = <p style={{ padding: '16px 20px', ...muted }}>Loading projects…</p>;
  else if (listed.length === 0) {
    body = (
      <p style={{ padding: '16px 20px', ...muted }}>
        {projects.length === 0 ? 'No projects yet.' : 'No projects match your search.'}
      </p>
    );
  } else body = listed.map((summary) => <ProjectRow key={summary.project.id} summary={summary} />);

  return (
    <div>
      <PageHeader
        title="Projects"
        actions={
          <>
            <input
              type="search"
              aria-label="Search projects"
              placeholder="Search projects…"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              onFocus={() => setFocused(true)}
              onBlur={() => setFocused(false)}
              style={{
                width: 200,
                padding: '7px 10px',
                fontSize: 13,
                color: 'var(--ink)',
                background: 'var(--paper)',
                border: `1px solid ${focused ? 'var(--teal)' : 'var(--rule)'}`,
                borderRadius: radius.control,
                outline: 'none',
                boxShadow: focused
                  ? '0 0 0 3px color-mix(in srgb, var(--teal) 15%, transparent)'
                  : 'none',
              }}
            />
            <Button onClick={() => void navigate('/projects/new')}>New project</Button>
          </>
        }
      />
      <Panel
        title="All projects"
        style={{ margin: '20px 32px 32px' }}
        meta={
          <div style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 12, ...muted }}>
            Sort
            <SegmentedChoice
              options={projectSortOptions}
              value={sort}
              onChange={setSort}
              label="Sort projects by"
            />
          </div>
        }
      >
        <div
          style={{
            ...rowGrid,
            paddingTop: 8,
            paddingBottom: 8,
            borderTop: '1px solid var(--rule-soft)',
            fontFamily: 'var(--font-mono)',
            fontSize: 11,
            letterSpacing: '0.04em',
            textTransform: 'uppercase',
            ...muted,
          }}
        >
          {projectColumns.map((column) => (
            <span key={column.key} style={{ textAlign: column.right ? 'right' : 'left' }}>
              {column.label}
            </span>
          ))}
        </div>
        {body}
      </Panel>
    </div>
  );
}
