// "Projects": every project of the account with its simulations, spend,
// storage and FDS versions, searchable and sorted.
import { useEffect, useMemo, useState, type CSSProperties } from 'react';
import { useNavigate } from 'react-router';
import { useAuth } from '../../data/AuthProvider';
import { useProjects } from '../../data/useProjects';
import { useCachedRuns } from '../../data/useCachedRuns';
import { Button } from '../../kit/Button';
import { formatMoney } from '../../kit/format';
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
import { Table, type TableColumn, type TableEntry } from '../../kit/Table';

const none = '—';

const muted: CSSProperties = { color: 'var(--ink-mute)' };

const columns: TableColumn[] = projectColumns.map((column) => ({
  label: column.label,
  width: column.width,
  align: column.right ? 'right' : 'left',
}));

function projectEntry({ project, running, current, total, models }: ProjectSummary): TableEntry {
  const title = project.title;
  return {
    key: project.id,
    to: `/projects/${project.id}`,
    data: { 'data-project': project.number },
    cells: [
      title ? (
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
      ),
      running > 0 ? (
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
      ),
      current > 0 ? current : none,
      total,
      <span style={{ fontFamily: 'var(--font-mono)' }}>
        {project.spend ? formatMoney(project.spend[0], project.spend[1] / 100) : none}
      </span>,
      project.storage ? (
        <span style={{ fontFamily: 'var(--font-mono)', fontSize: 12 }}>
          <span style={{ display: 'block' }}>{bytesText(project.storage.standard)} standard</span>
          <span style={{ display: 'block', ...muted }}>
            {bytesText(project.storage.archived)} archived
          </span>
        </span>
      ) : (
        none
      ),
      <span style={{ fontFamily: 'var(--font-mono)', fontSize: 12 }}>
        {models.length > 0 ? models.join(', ') : none}
      </span>,
    ],
  };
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

  let placeholder;
  if (!ready) placeholder = 'Loading projects…';
  else if (listed.length === 0)
    placeholder = projects.length === 0 ? 'No projects yet.' : 'No projects match your search.';

  return (
    <div>
      <PageHeader
        title="Projects"
        actions={
          <>
            <input
              type="search"
              className="projects-search"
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
        pageCard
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
        <Table
          name="projects"
          columns={columns}
          entries={placeholder === undefined ? listed.map(projectEntry) : []}
          placeholder={<p style={{ padding: '16px 20px', ...muted }}>{placeholder}</p>}
        />
      </Panel>
    </div>
  );
}
