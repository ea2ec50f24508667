// A modal question with "Cancel" and a confirm button. Escape, a click on
// the backdrop or "Cancel" cancels; the confirm button has the focus.
import { useEffect, useId, useRef, type CSSProperties, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Button } from './Button';
import { radius } from './radius';

export interface ConfirmDialogProps {
  title: ReactNode;
  children?: ReactNode;
  confirmLabel: ReactNode;
  confirmColor?: string;
  confirmDisabled?: boolean;
  maxWidth?: number;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({
  title,
  children,
  confirmLabel,
  confirmColor = 'var(--teal-fill)',
  confirmDisabled = false,
  maxWidth = 420,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const titleId = useId();
  const confirmRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    confirmRef.current?.focus();
  }, []);

  useEffect(() => {
    function cancelOnEscape(event: KeyboardEvent) {
      if (event.key === 'Escape') onCancel();
    }
    document.addEventListener('keydown', cancelOnEscape);
    return () => document.removeEventListener('keydown', cancelOnEscape);
  }, [onCancel]);

  return createPortal(
    <div
      data-testid="confirm-dialog-backdrop"
      onClick={onCancel}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 1000,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        padding: 16,
        background: 'var(--overlay)',
      }}
    >
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onClick={(event) => event.stopPropagation()}
        style={{
          width: '100%',
          maxWidth,
          padding: 24,
          background: 'var(--paper)',
          border: '1px solid var(--rule)',
          borderRadius: radius.container,
          boxShadow: '0 16px 48px -12px var(--shadow-strong)',
        }}
      >
        <h2
          id={titleId}
          style={{
            fontFamily: 'var(--font-serif)',
            fontWeight: 400,
            fontSize: 20,
            letterSpacing: '-0.01em',
            color: 'var(--ink)',
            marginBottom: 10,
          }}
        >
          {title}
        </h2>
        <div
          style={{
            fontFamily: 'var(--font-sans)',
            fontSize: 14,
            color: 'var(--ink-soft)',
            marginBottom: 22,
          }}
        >
          {children}
        </div>
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 10 }}>
          <Button variant="secondary" onClick={onCancel}>
            Cancel
          </Button>
          <Button
            ref={confirmRef}
            onClick={onConfirm}
            disabled={confirmDisabled}
            style={
              {
                background: confirmColor,
                borderColor: confirmColor,
                color: 'var(--on-fill)',
                '--hover-bg': `color-mix(in srgb, ${confirmColor} 85%, var(--ink))`,
              } as CSSProperties
            }
          >
            {confirmLabel}
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
