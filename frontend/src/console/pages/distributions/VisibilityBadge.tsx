// "Public" or "Private", with a coloured dot.
import { radius } from '../../kit/radius';

export function VisibilityBadge({ isPublic }: { isPublic: boolean }) {
  return (
    <span
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        gap: 6,
        padding: '2px 8px',
        borderRadius: radius.small,
        fontFamily: 'var(--font-mono)',
        fontSize: 10,
        textTransform: 'uppercase',
        letterSpacing: '0.06em',
        // the text's green and the fill's tint keep "Public" readable
        background: isPublic ? 'color-mix(in srgb, var(--green) 8%, transparent)' : 'transparent',
        color: isPublic ? 'var(--green-text)' : 'var(--ink-mute)',
      }}
    >
      <span
        aria-hidden="true"
        style={{
          width: 6,
          height: 6,
          borderRadius: '50%',
          background: isPublic ? 'var(--green)' : 'var(--ink-mute)',
          opacity: isPublic ? 1 : 0.6,
        }}
      />
      {isPublic ? 'Public' : 'Private'}
    </span>
  );
}
