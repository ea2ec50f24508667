// Loading marks of the simulation workspace: a blinking bar and a turning ring.
import type { CSSProperties } from 'react';

export const placeholderKeyframes = `
@keyframes sim-blink { 0%, 100% { opacity: 1 } 50% { opacity: 0.3 } }
@keyframes sim-spin { to { transform: rotate(360deg) } }
`;

export function Skeleton({
  width = '100%',
  style,
}: {
  width?: number | string;
  style?: CSSProperties;
}) {
  return (
    <span
      aria-hidden="true"
      data-skeleton=""
      style={{
        display: 'inline-block',
        width,
        height: 10,
        borderRadius: 3,
        background: 'var(--rule-soft)',
        animation: 'sim-blink 1.4s ease-in-out infinite',
        ...style,
      }}
    />
  );
}

export function Spinner() {
  return (
    <span
      role="status"
      aria-label="Loading"
      style={{
        display: 'inline-block',
        width: 11,
        height: 11,
        boxSizing: 'border-box',
        borderRadius: '50%',
        border: '1.5px solid var(--rule)',
        borderTopColor: 'var(--ink-mute)',
        animation: 'sim-spin 0.6s linear infinite',
      }}
    />
  );
}

export function LoadingLine({ text }: { text?: string }) {
  return (
    <div
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        padding: 24,
        color: 'var(--ink-mute)',
      }}
    >
      <Spinner />
      {text !== undefined && <span>{text}</span>}
    </div>
  );
}
