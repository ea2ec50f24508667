// A project's budget card: spend, soft and hard limit, their editing and
// removal, and the share of the budget spent.
import { useId, useState, type CSSProperties } from 'react';
import type { ProjectRecord } from '../../../core/projectRecord';
import { budgetLevelColours, budgetShare } from '../../kit/budget';
import { Button } from '../../kit/Button';
import { formatMoney } from '../../kit/format';
import { radius } from '../../kit/radius';
import { Panel } from '../../kit/Panel';
import { requestErrorText } from '../../kit/requestErrorText';

export interface BudgetEditorProps {
  project: ProjectRecord;
  spentAmount: number;
  spentCurrency: string | undefined;
  onSave: (soft: number | null, hard: number | null) => Promise<void>;
  onRemove: () => Promise<void>;
}

// A limit in cents, or its [currency, cents] form, as an amount.
function limitAmount(limit: ProjectRecord['softLimit']): number | null {
  if (limit === null) return null;
  return (Array.isArray(limit) ? limit[1] : limit) / 100;
}

// A blank field is no limit; undefined when the text is not a number.
function readAmount(text: string): number | null | undefined {
  if (text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : undefined;
}

export const notANumberText = 'Enter a valid number, or leave a field blank.';
export const negativeLimitText = 'A limit cannot be below zero.';

// What the failed save says: the service's reason when it gave one.
function saveFailureText(failure: unknown): string {
  const reason = requestErrorText(failure);
  return reason === undefined ? 'Failed to save budget' : `Failed to save budget: ${reason}`;
}

const figureLabel: CSSProperties = {
  display: 'block',
  fontFamily: 'var(--font-mono)',
  fontSize: 11,
  letterSpacing: '0.04em',
  textTransform: 'uppercase',
  color: 'var(--ink-mute)',
  marginBottom: 4,
};

const input: CSSProperties = {
  width: 120,
  padding: '6px 8px',
  fontSize: 14,
  fontFamily: 'var(--font-mono)',
  color: 'var(--ink)',
  background: 'var(--paper)',
  border: '1px solid var(--rule)',
  borderRadius: radius.control,
};

export function BudgetEditor({
  project,
  spentAmount,
  spentCurrency,
  onSave,
  onRemove,
}: BudgetEditorProps) {
  const currency = spentCurrency ?? '£';
  const soft = limitAmount(project.softLimit);
  const hard = limitAmount(project.hardLimit);
  const [editing, setEditing] = useState(false);
  const shareLabel = useId();
  const [softText, setSoftText] = useState('');
  const [hardText, setHardText] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);

  const money = (amount: number | null) => (amount === null ? '—' : formatMoney(currency, amount));

  const edit = () => {
    setSoftText(soft === null ? '' : String(soft));
    setHardText(hard === null ? '' : String(hard));
    setError(undefined);
    setEditing(true);
  };

  const save = async () => {
    const newSoft = readAmount(softText);
    const newHard = readAmount(hardText);
    if (newSoft === undefined || newHard === undefined) {
      setError(notANumberText);
      return;
    }
    if ((newSoft ?? 0) < 0 || (newHard ?? 0) < 0) {
      setError(negativeLimitText);
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await onSave(newSoft, newHard);
      setEditing(false);
    } catch (failure) {
      console.error('Failed to update project budget', failure);
      setError(saveFailureText(failure));
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    setSaving(true);
    setError(undefined);
    try {
      await onRemove();
    } catch (failure) {
      console.error('Failed to remove project budget', failure);
      setError('Failed to remove budget');
    } finally {
      setSaving(false);
    }
  };

  const share = budgetShare(spentAmount, soft, hard);
  const percent = share === undefined ? undefined : Math.min(100, Math.round(share.share * 100));

  const limitFigure = (
    label: string,
    value: number | null,
    text: string,
    setText: (text: string) => void,
    placeholder: string,
  ) => (
    <div>
      <span style={figureLabel}>{label}</span>
      {editing ? (
        <input
          aria-label={label}
          inputMode="decimal"
          value={text}
          placeholder={placeholder}
          onChange={(event) => setText(event.target.value)}
          style={input}
        />
      ) : (
        <span style={{ fontFamily: 'var(--font-mono)', fontSize: 16 }}>{money(value)}</span>
      )}
    </div>
  );

  return (
    <Panel
      className="budget-card"
      title="Budget"

      meta={
        <div style={{ display: 'flex', gap: 8 }}>
          {editing ? (
            <>
              <Button size="sm" disabled={saving} onClick={() => void save()}>
                {saving ? 'Saving…' : 'Save'}
              </Button>
              <Button
                size="sm"
                variant="secondary"
                disabled={saving}
                onClick={() => {
                  setEditing(false);
                  setError(undefined);
                }}
              >
                Cancel
              </Button>
            </>
          ) : (
            <>
              <Button size="sm" variant="secondary" onClick={edit}>
                Edit
              </Button>
              <Button
                size="sm"
                variant="ghost"
                disabled={saving || (soft === null && hard === null)}
                onClick={() => void remove()}
              >
                Remove budget
              </Button>
            </>
          )}
        </div>
      }
    >
      <div style={{ padding: '16px 20px' }}>
        <div className="budget-figures" style={{ display: 'flex', flexWrap: 'wrap', gap: 32 }}>
          <div>
            <span style={figureLabel}>Current Spend</span>
            <span style={{ fontFamily: 'var(--font-mono)', fontSize: 16 }}>
              {formatMoney(currency, spentAmount)}
            </span>
          </div>
          {limitFigure('Soft Limit', soft, softText, setSoftText, 'e.g. 800')}
          {limitFigure('Hard Limit', hard, hardText, setHardText, 'e.g. 1000')}
        </div>
        {error !== undefined && (
          <p role="alert" style={{ marginTop: 10, fontSize: 13, color: 'var(--red)' }}>
            {error}
          </p>
        )}
        {share !== undefined && percent !== undefined && (
          <div style={{ marginTop: 14 }}>
            <div
              role="progressbar"
              aria-labelledby={shareLabel}
              aria-valuenow={percent}
              aria-valuemin={0}
              aria-valuemax={100}
              style={{ height: 8, background: 'var(--cream-soft)', borderRadius: radius.pill }}
            >
              <div
                data-level={share.level}
                style={{
                  width: `${percent}%`,
                  height: '100%',
                  background: budgetLevelColours[share.level],
                  borderRadius: radius.pill,
                }}
              />
            </div>
            <p id={shareLabel} style={{ marginTop: 6, fontSize: 12, color: 'var(--ink-mute)' }}>
              {percent}% of {soft !== null ? 'soft' : 'hard'} limit
            </p>
          </div>
        )}
      </div>
    </Panel>
  );
}
