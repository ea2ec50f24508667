// The pages' content security policy, written into every HTML page at build
// time as a <meta http-equiv> element, so that each platform's web view
// applies the same one: scripts only from the program's own files (the mesh
// analyser compiles its WebAssembly and runs its worker from a blob),
// connections only to the service's API host, and styles from the pages and
// the console's font service. No outside script can run in the pages.
import type { Plugin } from 'vite';

export interface PolicySettings {
  // Origin of the service's API host.
  apiOrigin: string;
  // The fonts' stylesheet URL; empty when the build uses no web fonts.
  fontsUrl: string;
}

function originOf(url: string): string | undefined {
  try {
    return new URL(url).origin;
  } catch {
    return undefined;
  }
}

// The font service's stylesheet host, and the host its font files come from.
function fontOrigins(fontsUrl: string): { styles: string[]; fonts: string[] } {
  const origin = fontsUrl === '' ? undefined : originOf(fontsUrl);
  if (origin === undefined) return { styles: [], fonts: [] };
  const files = origin === 'https://fonts.googleapis.com' ? 'https://fonts.gstatic.com' : origin;
  return { styles: [origin], fonts: [files] };
}

export function contentSecurityPolicy({ apiOrigin, fontsUrl }: PolicySettings): string {
  const api = originOf(apiOrigin) ?? apiOrigin;
  const fonts = fontOrigins(fontsUrl);
  const directives: [string, string[]][] = [
    ['default-src', ["'self'"]],
    ['script-src', ["'self'", "'wasm-unsafe-eval'"]],
    ['worker-src', ["'self'", 'blob:']],
    // Emotion's style elements and the pages' style attributes.
    ['style-src', ["'self'", "'unsafe-inline'", ...fonts.styles]],
    ['font-src', ["'self'", 'data:', ...fonts.fonts]],
    ['img-src', ["'self'", 'data:', 'blob:', api]],
    // The analyser's worker reads its module from a data URL.
    ['connect-src', ["'self'", api, 'data:']],
    ['object-src', ["'none'"]],
    ['base-uri', ["'self'"]],
    ['form-action', ["'self'"]],
  ];
  return directives.map(([name, sources]) => `${name} ${sources.join(' ')}`).join('; ');
}

// Puts the policy first in the head of every page the build writes.
export function contentSecurityPolicyPlugin(settings: () => PolicySettings): Plugin {
  return {
    name: 'vaskor-content-security-policy',
    transformIndexHtml: {
      order: 'post',
      handler: () => [
        {
          tag: 'meta',
          attrs: {
            'http-equiv': 'Content-Security-Policy',
            content: contentSecurityPolicy(settings()),
          },
          injectTo: 'head-prepend',
        },
      ],
    },
  };
}
