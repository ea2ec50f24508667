// Each budgeted project's spend against its limit, the most spent first.
import { Link } from 'react-router';
import type { ProjectRecord } from '../../../core/projectRecord';
import { budgetLevelColours } from '../../kit/budget';
import { formatMoney } from '../../kit/format';
import { hoverStyle } from '../../kit/hoverStyle';
import { Panel } from '../../kit/Panel';
import { radius } from '../../kit/radius';
import { budgetRows, type BudgetRow } from './dashboardFigures';
import { ProjectNameLabel } from './ProjectNameLabel';

const levelSuffix = { under: '', near: ', near', over: ', over' } as const;

// Lines after the first are parted by a rule; the panel's title rule stands
// above the first.
function BudgetLine({ row, first }: { row: BudgetRow; first: boolean }) {
  const { project, currency, spent, budget, percent } = row;
  const colour = budgetLevelColours[budget.level];
  const hover = hoverStyle(
    { bg: 'var(--cream-soft)' },
    {
      display: 'block',
      padding: '12px 20px',
      borderTop: first ? undefined : '1px solid var(--rule-soft)',
      color: 'var(--ink)',
      textDecoration: 'none',
      fontSize: 13,
    },
  );
  return (
    <Link
      to={`/projects/${project.id}`}
      data-budget={project.number}
      className={hover.className}
      style={hover.style}
    >
      <span style={{ display: 'flex', justifyContent: 'space-between', gap: 12 }}>
        <ProjectNameLabel title={project.title} number={project.number} />
        <span style={{ fontFamily: 'var(--font-mono)', fontSize: 12, whiteSpace: 'nowrap' }}>
          {formatMoney(currency, spent / 100)} of {formatMoney(currency, budget.limit / 100)}
        </span>
      </span>
      <span style={{ display: 'flex', alignItems: 'center', gap: 10, marginTop: 6 }}>
        <span
          style={{
            flex: 1,
            height: 6,
            borderRadius: radius.pill,
            background: 'var(--rule-soft)',
            overflow: 'hidden',
          }}
        >
          <span
            data-testid="budget-bar"
            style={{
              display: 'block',
              height: '100%',
              width: `${Math.min(100, percent)}%`,
              borderRadius: radius.pill,
              background: colour,
            }}
          />
        </span>
        <span
          style={{
            fontFamily: 'var(--font-mono)',
            fontSize: 11,
            color: budget.level === 'under' ? 'var(--ink-mute)' : colour,
          }}
        >
          {percent}%{levelSuffix[budget.level]}
        </span>
      </span>
    </Link>
  );
}

export function BudgetsPanel({ projects, loaded }: { projects: ProjectRecord[]; loaded: boolean }) {
  const rows = budgetRows(projects);
  const flagged = rows.filter((row) => row.budget.level !== 'under').length;
  return (
    <Panel
      title="Budgets"
      meta={loaded && flagged > 0 ? `${flagged} near or over` : undefined}
      style={{ flex: 1 }}
    >
      <div className="dash-panel">
        {loaded && rows.length === 0 && (
          <p style={{ padding: '16px 20px', color: 'var(--ink-mute)', fontSize: 13 }}>
            No projects have a budget. Set one on a project's page.
          </p>
        )}
        {rows.map((row, i) => (
          <BudgetLine key={row.project.id} row={row} first={i === 0} />
        ))}
      </div>
    </Panel>
  );
}
