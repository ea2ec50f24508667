// The console's button.
import type { CSSProperties, MouseEvent, ReactNode, Ref } from 'react';
import { hoverStyle } from './hoverStyle';
import { radius } from './radius';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'warning' | 'danger';
export type ButtonSize = 'sm' | 'md' | 'lg';

interface VariantLook {
  background: string;
  hoverBackground: string;
  color: string;
  border: string;
}

export const buttonVariants: Record<ButtonVariant, VariantLook> = {
  primary: {
    background: 'var(--teal-fill)',
    hoverBackground: 'var(--teal-fill-hover)',
    color: 'var(--on-fill)',
    border: 'var(--teal-fill)',
  },
  secondary: {
    background: 'transparent',
    hoverBackground: 'var(--cream-soft)',
    color: 'var(--ink-soft)',
    border: 'var(--rule)',
  },
  ghost: {
    background: 'transparent',
    hoverBackground: 'var(--cream-soft)',
    color: 'var(--ink-soft)',
    border: 'transparent',
  },
  warning: {
    background: 'transparent',
    hoverBackground: 'color-mix(in srgb, var(--amber) 10%, transparent)',
    color: 'var(--amber-text)',
    border: 'var(--amber)',
  },
  danger: {
    background: 'transparent',
    hoverBackground: 'var(--failed-hover)',
    color: 'var(--failed-text)',
    border: 'var(--failed-border)',
  },
};

export const buttonSizes: Record<ButtonSize, { padding: string; fontSize: number }> = {
  sm: { padding: '5px 12px', fontSize: 12 },
  md: { padding: '7px 16px', fontSize: 12 },
  lg: { padding: '9px 20px', fontSize: 13 },
};

export interface ButtonProps {
  children?: ReactNode;
  variant?: ButtonVariant;
  size?: ButtonSize;
  type?: 'button' | 'submit' | 'reset';
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  disabled?: boolean;
  title?: string;
  // a class of the page's own, for its narrow-window rules
  className?: string;
  // Merged last: a caller may also set --hover-bg here.
  style?: CSSProperties;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({
  children,
  variant = 'primary',
  size = 'md',
  type = 'button',
  onClick,
  disabled = false,
  title,
  className,
  style,
  ref,
}: ButtonProps) {
  const look = buttonVariants[variant];
  const { padding, fontSize } = buttonSizes[size];
  const hover = hoverStyle(
    { bg: look.hoverBackground },
    {
      display: 'inline-flex',
      alignItems: 'center',
      justifyContent: 'center',
      gap: 6,
      padding,
      fontFamily: 'var(--font-mono)',
      fontSize,
      fontWeight: 600,
      letterSpacing: '0.04em',
      whiteSpace: 'nowrap',
      borderRadius: radius.control,
      border: `1px solid ${look.border}`,
      background: look.background,
      color: look.color,
      cursor: disabled ? 'default' : 'pointer',
      opacity: disabled ? 0.5 : 1,
      transition: 'background 0.12s var(--ease), transform 0.08s var(--ease)',
    },
    className === undefined ? 'press' : `press ${className}`,
  );
  return (
    <button
      type={type}
      className={hover.className}
      style={{ ...hover.style, ...style }}
      ref={ref}
      onClick={onClick}
      disabled={disabled}
      title={title}
    >
      {children}
    </button>
  );
}
