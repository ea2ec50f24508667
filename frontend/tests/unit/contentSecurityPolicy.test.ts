import { describe, expect, it } from 'vitest';
import { contentSecurityPolicy } from '../../contentSecurityPolicy';

function directives(policy: string): Record<string, string[]> {
  return Object.fromEntries(
    policy.split('; ').map((directive) => {
      const [name, ...sources] = directive.split(' ');
      return [name, sources];
    }),
  );
}

describe('contentSecurityPolicy', () => {
  it.each([
    [
      'the default fonts',
      'https://fonts.googleapis.com/css2?family=Work+Sans',
      ["'self'", "'unsafe-inline'", 'https://fonts.googleapis.com'],
      ["'self'", 'data:', 'https://fonts.gstatic.com'],
    ],
    ['no web fonts', '', ["'self'", "'unsafe-inline'"], ["'self'", 'data:']],
    [
      'another font service',
      'https://fonts.example.net/css?f=1',
      ["'self'", "'unsafe-inline'", 'https://fonts.example.net'],
      ["'self'", 'data:', 'https://fonts.example.net'],
    ],
  ])(
    'runs only the pages’ own scripts and reaches only the API, with %s',
    (_, fontsUrl, styles, fonts) => {
      const policy = directives(
        contentSecurityPolicy({ apiOrigin: 'https://api.vaskor.online', fontsUrl }),
      );
      expect(policy['default-src']).toEqual(["'self'"]);
      expect(policy['script-src']).toEqual(["'self'", "'wasm-unsafe-eval'"]);
      expect(policy['worker-src']).toEqual(["'self'", 'blob:']);
      expect(policy['connect-src']).toEqual(["'self'", 'https://api.vaskor.online', 'data:']);
      expect(policy['object-src']).toEqual(["'none'"]);
      expect(policy['style-src']).toEqual(styles);
      expect(policy['font-src']).toEqual(fonts);
    },
  );
});
