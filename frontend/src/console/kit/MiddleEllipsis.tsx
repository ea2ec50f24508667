// A one-line text that, when it does not fit, gives up its middle rather
// than its end: runs and links named alike differ at their ends. What holds
// it gives the whole text as its tooltip.
import type { CSSProperties } from 'react';

// How many characters of the end always stay in sight.
export const keptEndLength = 10;

// The text as the part that may be cut and the end that stays.
export function middleEllipsisParts(text: string, kept = keptEndLength): [string, string] {
  const characters = [...text];
  const cut = Math.max(0, characters.length - kept);
  return [characters.slice(0, cut).join(''), characters.slice(cut).join('')];
}

export function MiddleEllipsis({
  text,
  className,
  style,
}: {
  text: string;
  className?: string;
  style?: CSSProperties;
}) {
  const [head, tail] = middleEllipsisParts(text);
  return (
    <span
      className={className === undefined ? 'middle-ellipsis' : `middle-ellipsis ${className}`}
      style={style}
    >
      <span className="middle-ellipsis-head">{head}</span>
      <span className="middle-ellipsis-tail">{tail}</span>
    </span>
  );
}
