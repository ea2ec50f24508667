// A small underlined text button that clears a finished download.
export function DismissLink({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      style={{
        background: 'none',
        border: 'none',
        padding: 0,
        marginLeft: 8,
        cursor: 'pointer',
        fontSize: 11,
        textDecoration: 'underline',
        color: 'var(--ink-mute)',
      }}
    >
      Dismiss
    </button>
  );
}
