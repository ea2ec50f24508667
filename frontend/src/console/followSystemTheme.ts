// Keeps an element's data-theme attribute at the system colour scheme.

const darkQuery = '(prefers-color-scheme: dark)';

export function followSystemTheme(element: HTMLElement = document.documentElement): () => void {
  if (typeof window.matchMedia !== 'function') {
    element.setAttribute('data-theme', 'light');
    return () => element.removeAttribute('data-theme');
  }
  const query = window.matchMedia(darkQuery);
  const apply = () => element.setAttribute('data-theme', query.matches ? 'dark' : 'light');
  apply();
  query.addEventListener('change', apply);
  return () => {
    query.removeEventListener('change', apply);
    element.removeAttribute('data-theme');
  };
}
