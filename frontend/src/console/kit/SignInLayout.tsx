// The frame of the console's sign-in and sign-up pages: the product mark
// above a card, and the parts of the card's form.
import { useState, type CSSProperties, type ReactNode } from 'react';
import { ProductLogo } from './ProductLogo';
import { radius } from './radius';

export function SignInLayout({ children, below }: { children: ReactNode; below?: ReactNode }) {
  return (
    <div
      style={{
        minHeight: '100vh',
        background: 'var(--cream)',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        padding: '40px 20px 80px',
        fontFamily: 'var(--font-sans)',
        boxSizing: 'border-box',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, marginBottom: 28 }}>
        <ProductLogo size={28} />
        <span
          style={{
            fontFamily: 'var(--font-serif)',
            fontWeight: 500,
            fontSize: 18,
            letterSpacing: '-0.01em',
            color: 'var(--ink)',
          }}
        >
          Vaskor
        </span>
      </div>
      <div
        style={{
          background: 'var(--paper)',
          border: '1px solid var(--rule)',
          borderRadius: radius.container,
          padding: 40,
          width: '100%',
          maxWidth: 440,
          boxSizing: 'border-box',
          boxShadow: '0 8px 28px -8px var(--shadow)',
        }}
      >
        {children}
      </div>
      {below}
    </div>
  );
}

export function SignInHeading({ children }: { children: ReactNode }) {
  return (
    <h1
      style={{
        fontFamily: 'var(--font-serif)',
        fontWeight: 400,
        fontSize: 28,
        letterSpacing: '-0.02em',
        color: 'var(--ink)',
        margin: '0 0 6px',
      }}
    >
      {children}
    </h1>
  );
}

export function SignInLead({ children }: { children: ReactNode }) {
  return (
    <p style={{ fontSize: 14, color: 'var(--ink-mute)', lineHeight: 1.55, margin: '0 0 24px' }}>
      {children}
    </p>
  );
}

export interface SignInFieldProps {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: 'text' | 'password' | 'email';
  autoComplete: string;
  required?: boolean;
}

export function SignInField({
  id,
  label,
  value,
  onChange,
  type = 'text',
  autoComplete,
  required,
}: SignInFieldProps) {
  const [focused, setFocused] = useState(false);
  const input: CSSProperties = {
    fontFamily: 'var(--font-mono)',
    fontSize: 13,
    color: 'var(--ink)',
    background: 'var(--cream)',
    border: `1px solid ${focused ? 'var(--teal)' : 'var(--rule)'}`,
    borderRadius: radius.control,
    padding: '9px 12px',
    width: '100%',
    boxSizing: 'border-box',
    outline: 'none',
    boxShadow: focused ? '0 0 0 3px color-mix(in srgb, var(--teal) 10%, transparent)' : 'none',
    transition: 'border-color 0.15s, box-shadow 0.15s',
  };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 6, marginBottom: 14 }}>
      <label
        htmlFor={id}
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 10,
          textTransform: 'uppercase',
          letterSpacing: '0.1em',
          color: 'var(--ink-mute)',
          fontWeight: 500,
        }}
      >
        {label}
      </label>
      <input
        id={id}
        name={id}
        type={type}
        autoComplete={autoComplete}
        required={required}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        style={input}
      />
    </div>
  );
}

export function SignInAlert({ text }: { text: string | undefined }) {
  if (text === undefined) return null;
  return (
    <p role="alert" style={{ fontSize: 13, color: 'var(--failed-text)', lineHeight: 1.5 }}>
      {text}
    </p>
  );
}

export function SignInFooter({ children }: { children: ReactNode }) {
  return (
    <div
      style={{
        marginTop: 22,
        paddingTop: 18,
        borderTop: '1px solid var(--rule-soft)',
        textAlign: 'center',
        fontSize: 13,
        color: 'var(--ink-mute)',
      }}
    >
      {children}
    </div>
  );
}

// Links on the cards: underlined on hover (with className "hover-underline").
export const signInLinkStyle: CSSProperties = {
  color: 'var(--teal-bright)',
  textDecoration: 'none',
};

export const unreachableServiceText = 'Could not reach Vaskor. Check your connection.';
