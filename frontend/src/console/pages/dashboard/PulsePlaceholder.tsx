// A grey block that pulses where a value is still loading.
import { radius } from '../../kit/radius';

const pulse: Keyframe[] = [{ opacity: 1 }, { opacity: 0.45 }, { opacity: 1 }];

function startPulse(element: HTMLSpanElement | null): void {
  // Browsers without the Web Animations API show a still block.
  element?.animate?.(pulse, { duration: 1200, iterations: Infinity, easing: 'ease-in-out' });
}

export function PulsePlaceholder({ width, height }: { width: number; height: number }) {
  return (
    <span
      ref={startPulse}
      role="status"
      aria-label="Loading"
      style={{
        display: 'inline-block',
        width,
        height,
        borderRadius: radius.small,
        background: 'var(--rule-soft)',
      }}
    />
  );
}
