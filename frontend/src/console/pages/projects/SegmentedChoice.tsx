// A row of toggle buttons of which one is pressed.
import { radius } from '../../kit/radius';

export interface SegmentedChoiceProps<T extends string> {
  options: readonly { value: T; label: string }[];
  value: T;
  onChange: (value: T) => void;
  label: string;
}

export function SegmentedChoice<T extends string>({
  options,
  value,
  onChange,
  label,
}: SegmentedChoiceProps<T>) {
  return (
    <div
      role="group"
      aria-label={label}
      style={{ display: 'inline-flex', flexWrap: 'wrap', gap: 4 }}
    >
      {options.map((option) => {
        const pressed = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            aria-pressed={pressed}
            onClick={() => onChange(option.value)}
            style={{
              padding: '4px 10px',
              fontFamily: 'var(--font-sans)',
              fontSize: 12,
              fontWeight: pressed ? 700 : 400,
              color: pressed ? 'var(--teal)' : 'var(--ink-mute)',
              background: pressed
                ? 'color-mix(in srgb, var(--teal) 10%, transparent)'
                : 'transparent',
              border: `1px solid ${pressed ? 'var(--teal)' : 'var(--rule)'}`,
              borderRadius: radius.control,
              cursor: 'pointer',
            }}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
