import { describe, expect, it } from 'vitest';
import { hoverStyle } from './hoverStyle';

describe('hoverStyle', () => {
  it.each([
    ['no effects', undefined, undefined, '', {}],
    ['null effects with a class', null, 'press', 'press', {}],
    [
      'background',
      { bg: 'var(--cream-soft)' },
      undefined,
      'hover-bg',
      { '--hover-bg': 'var(--cream-soft)' },
    ],
    [
      'colour',
      { color: 'var(--ink)' },
      undefined,
      'hover-color',
      { '--hover-color': 'var(--ink)' },
    ],
    [
      'border',
      { border: 'var(--rule-hover)' },
      undefined,
      'hover-border',
      { '--hover-border': 'var(--rule-hover)' },
    ],
    ['underline', { underline: true }, undefined, 'hover-underline', {}],
    ['underline off', { underline: false }, '', '', {}],
    [
      'all of them and a class',
      { bg: 'red', color: 'blue', border: 'green', underline: true },
      'menu-row',
      'hover-bg hover-color hover-border hover-underline menu-row',
      { '--hover-bg': 'red', '--hover-color': 'blue', '--hover-border': 'green' },
    ],
  ])('%s', (_name, effects, extra, className, properties) => {
    const base = { padding: 4, color: 'var(--ink-mute)' };
    const answer = hoverStyle(effects, base, extra);
    expect(answer.className).toBe(className);
    expect(answer.style).toEqual({ ...base, ...properties });
  });

  it('leaves the base style as it was', () => {
    const base = { padding: 4 };
    hoverStyle({ bg: 'red' }, base);
    expect(base).toEqual({ padding: 4 });
  });
});
