import { afterEach, describe, expect, it } from 'vitest';
import { defaultFontsUrl } from '../../core/deploymentDefaults';
import { consoleStylesheet, mountConsoleStylesheet } from './consoleStylesheet';

afterEach(() => {
  document.head.innerHTML = '';
});

describe('mountConsoleStylesheet', () => {
  it('adds the stylesheet and a link to the fonts, and removes both again', () => {
    const unmount = mountConsoleStylesheet(document, defaultFontsUrl);
    const link = document.head.querySelector('link');
    expect(link?.rel).toBe('stylesheet');
    expect(link?.href).toBe(defaultFontsUrl);
    expect(document.head.querySelector('style')?.textContent).toBe(consoleStylesheet);
    unmount();
    expect(document.head.children).toHaveLength(0);
  });

  it('adds no link when the build names no font service', () => {
    const unmount = mountConsoleStylesheet(document, '');
    expect(document.head.querySelector('link')).toBeNull();
    expect(document.head.querySelectorAll('style')).toHaveLength(1);
    unmount();
    expect(document.head.children).toHaveLength(0);
  });

  it('asks the font service for every weight the console uses, text shown at once', () => {
    const families = new URL(defaultFontsUrl).searchParams.getAll('family');
    expect(families).toEqual([
      'JetBrains Mono:wght@400..600',
      'Spectral:ital,wght@0,400;0,500;0,600;1,400;1,500',
      'Work Sans:wght@400..700',
    ]);
    expect(new URL(defaultFontsUrl).searchParams.get('display')).toBe('swap');
  });
});
