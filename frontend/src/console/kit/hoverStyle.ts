// Hover effects without per-component CSS: each effect adds a class that the
// console stylesheet knows and, where it takes a value, the custom property
// that class reads.
import type { CSSProperties } from 'react';

export interface HoverEffects {
  bg?: string;
  color?: string;
  border?: string;
  underline?: boolean;
}

export interface HoverStyle {
  className: string;
  style: CSSProperties;
}

type CustomProperties = Record<`--${string}`, string>;

export function hoverStyle(
  effects: HoverEffects | null | undefined,
  base: CSSProperties,
  extraClassName?: string,
): HoverStyle {
  const classes: string[] = [];
  const properties: CustomProperties = {};
  if (effects?.bg !== undefined) {
    classes.push('hover-bg');
    properties['--hover-bg'] = effects.bg;
  }
  if (effects?.color !== undefined) {
    classes.push('hover-color');
    properties['--hover-color'] = effects.color;
  }
  if (effects?.border !== undefined) {
    classes.push('hover-border');
    properties['--hover-border'] = effects.border;
  }
  if (effects?.underline === true) classes.push('hover-underline');
  if (extraClassName !== undefined && extraClassName !== '') classes.push(extraClassName);
  return { className: classes.join(' '), style: { ...base, ...properties } as CSSProperties };
}
