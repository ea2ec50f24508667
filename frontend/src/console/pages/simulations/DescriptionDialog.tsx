// The dialog that sets a simulation's description. Escape, wherever the
// focus is, or a press outside the card cancels, except while saving.
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { Button } from '../../kit/Button';
import { radius } from '../../kit/radius';

export interface DescriptionDialogProps {
  chid: string;
  description: string;
  // Answers the error to show, or nothing when the dialog may close.
  onSave: (text: string) => Promise<string | undefined>;
  onClose: () => void;
  onError: (text: string) => void;
}

export function DescriptionDialog({
  chid,
  description,
  onSave,
  onClose,
  onError,
}: DescriptionDialogProps) {
  const [text, setText] = useState(description);
  const [saving, setSaving] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  const save = async () => {
    if (saving) return;
    setSaving(true);
    const failure = await onSave(text);
    setSaving(false);
    if (failure === undefined) {
      onClose();
      return;
    }
    onError(failure);
    // The field takes typing again at once: a button pressed to save was
    // disabled meanwhile and took the focus with it.
    field.current?.focus();
  };

  useEffect(() => {
    if (saving) return;
    function cancelOnEscape(event: KeyboardEvent) {
      if (event.key === 'Escape') onClose();
    }
    document.addEventListener('keydown', cancelOnEscape);
    return () => document.removeEventListener('keydown', cancelOnEscape);
  }, [saving, onClose]);
  const cancel = () => {
    if (!saving) onClose();
  };

  return createPortal(
    <div
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) cancel();
      }}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 1000,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'rgba(0, 0, 0, 0.35)',
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Simulation description"
        style={{
          width: 440,
          maxWidth: 'calc(100vw - 40px)',
          padding: 20,
          background: 'var(--paper)',
          borderRadius: radius.container,
          boxShadow: '0 12px 40px rgba(0, 0, 0, 0.25)',
        }}
      >
        <h2 style={{ margin: 0, fontSize: 16 }}>Simulation description</h2>
        <p style={{ fontSize: 13, color: 'var(--ink-soft)' }}>
          Shown with {chid} on every one of its runs. Leave it empty to remove the description.
        </p>
        <input
          ref={field}
          autoFocus
          value={text}
          maxLength={200}
          placeholder="e.g. Warehouse fire, sprinklers off"
          readOnly={saving}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void save();
          }}
          style={{
            width: '100%',
            boxSizing: 'border-box',
            padding: '8px 10px',
            border: '1px solid var(--rule)',
            borderRadius: radius.control,
            background: 'var(--paper)',
            color: 'var(--ink)',
          }}
        />
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8, marginTop: 16 }}>
          <Button variant="secondary" onClick={cancel} disabled={saving}>
            Cancel
          </Button>
          <Button onClick={() => void save()} disabled={saving}>
            {saving ? 'Saving…' : 'Save'}
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
