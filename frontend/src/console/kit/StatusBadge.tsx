// A run's state as a small coloured badge with a dot.
import { radius } from './radius';

interface BadgeColours {
  background: string;
  text: string;
  dot: string;
}

function coloursOf(status: string): BadgeColours {
  switch (status) {
    case 'complete':
    case 'running':
    case 'queued':
    case 'processing':
      return {
        background: `var(--status-${status}-bg)`,
        text: `var(--status-${status}-text)`,
        dot: `var(--status-${status}-dot)`,
      };
    case 'failed':
      return {
        background: 'var(--failed-bg)',
        text: 'var(--failed-text)',
        dot: 'var(--failed-dot)',
      };
    default:
      return {
        background: 'var(--disabled-bg)',
        text: 'var(--status-draft-text)',
        dot: 'var(--status-draft-dot)',
      };
  }
}

function capitalised(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const head = String.fromCodePoint(first);
  return head.toUpperCase() + text.slice(head.length);
}

export interface StatusBadgeProps {
  status: string;
  label?: string;
}

export function StatusBadge({ status, label }: StatusBadgeProps) {
  const colours = coloursOf(status);
  return (
    <span
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        gap: 6,
        padding: '2px 8px',
        borderRadius: radius.small,
        fontSize: 12,
        fontWeight: 500,
        whiteSpace: 'nowrap',
        background: colours.background,
        color: colours.text,
      }}
    >
      <span
        aria-hidden="true"
        style={{ width: 6, height: 6, borderRadius: '50%', background: colours.dot, flexShrink: 0 }}
      />
      {capitalised(label ?? status)}
    </span>
  );
}
