// A labelled value on a settings card, in an input that looks like text
// until it is focused.
import { useId } from 'react';
import { radius } from './radius';

export interface InfoRowProps {
  label: string;
  defaultValue?: string;
  readOnly?: boolean;
}

export function InfoRow({ label, defaultValue, readOnly }: InfoRowProps) {
  const id = useId();
  return (
    <div
      className="info-row"
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 16,
        padding: '14px 22px',
        borderBottom: '1px solid var(--rule)',
      }}
    >
      <label
        htmlFor={id}
        className="info-row-label"
        style={{
          width: 130,
          flexShrink: 0,
          fontFamily: 'var(--font-mono)',
          fontSize: 10,
          textTransform: 'uppercase',
          letterSpacing: '0.1em',
          color: 'var(--ink-mute)',
        }}
      >
        {label}
      </label>
      <input
        id={id}
        type="text"
        className="info-row-input"
        defaultValue={defaultValue}
        readOnly={readOnly}
        style={{
          flex: 1,
          minWidth: 0,
          padding: '6px 10px',
          borderRadius: radius.control,
          fontFamily: 'var(--font-mono)',
          fontSize: 13,
          fontWeight: 500,
        }}
      />
    </div>
  );
}
