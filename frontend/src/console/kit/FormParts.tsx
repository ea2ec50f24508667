// The pieces of a console form page: field, label and hint looks, and the
// footer with the form's error and its buttons.
import type { CSSProperties, ReactNode } from 'react';
import { radius } from './radius';

export const formLabelStyle: CSSProperties = {
  display: 'block',
  fontSize: 13,
  fontWeight: 500,
  color: 'var(--ink)',
  marginBottom: 6,
};

export const formHintStyle: CSSProperties = {
  display: 'block',
  marginTop: 4,
  fontSize: 12,
  color: 'var(--ink-mute)',
};

export function formFieldStyle(invalid = false): CSSProperties {
  return {
    width: '100%',
    padding: '8px 12px',
    fontSize: 14,
    color: 'var(--ink)',
    background: 'var(--paper)',
    border: `1px solid ${invalid ? 'var(--red)' : 'var(--rule)'}`,
    borderRadius: radius.control,
  };
}

// The error (an alert in --red) at the left, the buttons at the right.
export function FormFooter({ error, children }: { error?: string; children: ReactNode }) {
  return (
    <footer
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
        <p role="alert" style={{ flex: 1, fontSize: 13, color: 'var(--red)' }}>
          {error}
        </p>
      )}
      {children}
    </footer>
  );
}
