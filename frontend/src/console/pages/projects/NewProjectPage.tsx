// "New project": a project's name, number and optional budget.
import { useState, type FormEvent, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { useAuth } from '../../data/AuthProvider';
import { syncProjects } from '../../data/projectSync';
import { Breadcrumb } from '../../kit/Breadcrumb';
import { Button } from '../../kit/Button';
import { FormFooter, formFieldStyle, formHintStyle, formLabelStyle } from '../../kit/FormParts';
import { PageHeader } from '../../kit/PageHeader';
import { requestErrorText } from '../../kit/requestErrorText';
import { parseCents, projectNumberPattern } from './projectRules';

export const numberRuleText = 'Letters, digits, “-”, “_” and “.”, up to 32 characters.';

// What is wrong with the number text, or none.
export function numberProblem(text: string): string | undefined {
  if (text === '' || projectNumberPattern.test(text)) return undefined;
  return /\s/.test(text)
    ? `Project numbers can't contain spaces. ${numberRuleText}`
    : numberRuleText;
}

export type NewProjectCheck =
  | { ok: true; number: string; softLimit: number | null; hardLimit: number | null }
  | { ok: false; error: string };

// The checks at submission, in order.
export function checkNewProject(numberText: string, soft: string, hard: string): NewProjectCheck {
  const number = numberText.trim();
  if (!projectNumberPattern.test(number)) {
    return {
      ok: false,
      error: 'Project numbers can only use letters, digits, “-”, “_” and “.”, up to 32 characters.',
    };
  }
  const softLimit = parseCents(soft);
  const hardLimit = parseCents(hard);
  if (!softLimit.ok || !hardLimit.ok) {
    return { ok: false, error: 'Budget limits must be amounts in pounds, e.g. 5000 or 5000.50.' };
  }
  if (softLimit.cents !== null && hardLimit.cents !== null && softLimit.cents > hardLimit.cents) {
    return { ok: false, error: "The soft limit can't be more than the hard limit." };
  }
  return { ok: true, number, softLimit: softLimit.cents, hardLimit: hardLimit.cents };
}

function Section({ title, note, children }: { title: string; note?: string; children: ReactNode }) {
  return (
    <section
      style={{
        display: 'grid',
        gap: 16,
        padding: '20px 0',
        borderTop: '1px solid var(--rule-soft)',
      }}
    >
      <h2 style={{ fontFamily: 'var(--font-serif)', fontWeight: 500, fontSize: 18 }}>
        {title}
        {note !== undefined && (
          <span
            style={{
              marginLeft: 8,
              fontFamily: 'var(--font-sans)',
              fontSize: 12,
              color: 'var(--ink-mute)',
            }}
          >
            {note}
          </span>
        )}
      </h2>
      {children}
    </section>
  );
}

function Required() {
  return <span style={{ color: 'var(--amber-text)' }}>*</span>;
}

function MoneyField({
  label,
  hint,
  value,
  onChange,
}: {
  label: string;
  hint: string;
  value: string;
  onChange: (text: string) => void;
}) {
  return (
    <label style={{ display: 'block' }}>
      <span style={formLabelStyle}>{label}</span>
      <span style={{ position: 'relative', display: 'block' }}>
        <span
          aria-hidden="true"
          style={{ position: 'absolute', left: 10, top: 8, fontSize: 14, color: 'var(--ink-mute)' }}
        >
          £
        </span>
        <input
          type="number"
          min={0}
          step={0.01}
          placeholder="0.00"
          value={value}
          onChange={(event) => onChange(event.target.value)}
          style={{ ...formFieldStyle(), paddingLeft: 24 }}
        />
      </span>
      <span style={formHintStyle}>{hint}</span>
    </label>
  );
}

export function NewProjectPage() {
  const navigate = useNavigate();
  const { api } = useAuth();
  const [name, setName] = useState('');
  const [number, setNumber] = useState('');
  const [soft, setSoft] = useState('');
  const [hard, setHard] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);

  const problem = numberProblem(number);
  const canSubmit =
    name.trim() !== '' && number.trim() !== '' && problem === undefined && !submitting;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit) return;
    const check = checkNewProject(number, soft, hard);
    if (!check.ok) {
      setError(check.error);
      return;
    }
    setSubmitting(true);
    setError(undefined);
    try {
      const created = await api.createProject({
        number: check.number,
        title: name.trim(),
        softLimit: check.softLimit,
        hardLimit: check.hardLimit,
      });
      await syncProjects(api);
      void navigate(`/projects/${created.id}`);
    } catch (failure) {
      console.error('Failed to create project', failure);
      const text = requestErrorText(failure);
      setError(
        text !== undefined
          ? `Failed to create the project: ${text}`
          : 'Failed to create the project. Please try again.',
      );
      setSubmitting(false);
    }
  };

  return (
    <div>
      <PageHeader
        title="New project"
        breadcrumb={<Breadcrumb label="Projects & Planning" to="/projects" />}
      />
      <form
        onSubmit={(event) => void submit(event)}
        noValidate
        className="page-card"
        style={{ maxWidth: 640 }}
      >
        <Section title="Project details">
          <label style={{ display: 'block' }}>
            <span style={formLabelStyle}>
              Project name <Required />
            </span>
            <input
              autoFocus
              value={name}
              placeholder="e.g. Mt Lofty Bushfire Study"
              onChange={(event) => setName(event.target.value)}
              style={formFieldStyle()}
            />
          </label>
          <label style={{ display: 'block' }}>
            <span style={formLabelStyle}>
              Project number <Required />
            </span>
            <input
              value={number}
              placeholder="e.g. 10042"
              aria-invalid={problem !== undefined}
              onChange={(event) => setNumber(event.target.value)}
              style={{ ...formFieldStyle(problem !== undefined), fontFamily: 'var(--font-mono)' }}
            />
            {problem !== undefined ? (
              <span role="alert" style={{ ...formHintStyle, color: 'var(--red)' }}>
                {problem}
              </span>
            ) : (
              <span style={formHintStyle}>{numberRuleText}</span>
            )}
          </label>
        </Section>
        <Section title="Budget" note="optional">
          <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 16 }}>
            <MoneyField
              label="Soft limit"
              hint="Triggers a warning when exceeded."
              value={soft}
              onChange={setSoft}
            />
            <MoneyField
              label="Hard limit"
              hint="Blocks new runs when exceeded."
              value={hard}
              onChange={setHard}
            />
          </div>
        </Section>
        <FormFooter error={error}>
          <Button
            variant="secondary"
            disabled={submitting}
            onClick={() => void navigate('/projects')}
          >
            Cancel
          </Button>
          <Button type="submit" disabled={!canSubmit}>
            {submitting ? 'Creating…' : 'Create project'}
          </Button>
        </FormFooter>
      </form>
    </div>
  );
}
