// Tests only: the classic page's stylesheet in the test document, so that
// computed styles are those the page shows (the test runner leaves CSS
// imports empty).
import { readFileSync } from 'node:fs';

export function attachClassicStylesheet(): () => void {
  const style = document.createElement('style');
  style.textContent = readFileSync(`${import.meta.dirname}/classic.css`, 'utf8');
  document.head.append(style);
  return () => style.remove();
}

// Whether the element is drawn: neither it nor an ancestor is out of the
// layout, and it is not invisible.
export function isShown(element: Element): boolean {
  for (let e: Element | null = element; e; e = e.parentElement) {
    if (getComputedStyle(e).display === 'none') return false;
  }
  return getComputedStyle(element).visibility !== 'hidden';
}
