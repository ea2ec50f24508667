// @vitest-environment node
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { contentSecurityPolicyPlugin } from '../../contentSecurityPolicy';
import { handOverScriptPlugin } from '../../handOverScript';

// Two pages as the program has them, built with the program's plugins.
const page = (entry: string) => `<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <title>Vaskor Client</title>
  </head>
  <body>
    <div id="root"></div>
    <script type="module" src="./${entry}"></script>
  </body>
</html>`;

let root: string;
let index: string;
let consolePage: string;

beforeAll(async () => {
  root = await mkdtemp(join(tmpdir(), 'vaskor-hand-over-'));
  await writeFile(join(root, 'index.html'), page('main.ts'));
  await writeFile(join(root, 'console.html'), page('console.ts'));
  await writeFile(join(root, 'main.css'), 'body { margin: 0; }\n');
  await writeFile(join(root, 'main.ts'), "import './main.css';\nconsole.log('classic');\n");
  await writeFile(join(root, 'console.ts'), "console.log('console');\n");
  await build({
    root,
    configFile: false,
    logLevel: 'warn',
    plugins: [
      handOverScriptPlugin(),
      contentSecurityPolicyPlugin(() => ({ apiOrigin: 'https://api.example.net', fontsUrl: '' })),
    ],
    build: {
      outDir: join(root, 'dist'),
      rollupOptions: {
        input: { main: join(root, 'index.html'), console: join(root, 'console.html') },
      },
    },
  });
  index = await readFile(join(root, 'dist/index.html'), 'utf8');
  consolePage = await readFile(join(root, 'dist/console.html'), 'utf8');
}, 60_000);

afterAll(() => rm(root, { recursive: true, force: true }));

const handOverTag = /<script src="(\/assets\/handOver-[\w-]+\.js)"><\/script>/;

// Runs the built script as a page would, with the given local storage.
async function runScript(preferred: string | null) {
  const src = handOverTag.exec(index)?.[1];
  expect(src).toBeDefined();
  const code = await readFile(join(root, 'dist', src!), 'utf8');
  const local = new Map<string, string>();
  if (preferred !== null) local.set('VaskorPreferredView', preferred);
  const session = new Map<string, string>();
  const storage = (items: Map<string, string>) => ({
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => items.set(key, value),
    removeItem: (key: string) => items.delete(key),
  });
  const navigations: string[] = [];
  const location = {
    replace: (url: string) => navigations.push(`replace ${url}`),
    assign: (url: string) => navigations.push(`push ${url}`),
  };
  runInNewContext(code, {
    window: { location },
    location,
    localStorage: storage(local),
    sessionStorage: storage(session),
  });
  return { navigations, active: session.get('VaskorActiveAccount') ?? null };
}

describe('the hand-over script', () => {
  it('comes first in the classic page, after the policy and before its stylesheet and modules', () => {
    const at = (pattern: RegExp) => index.search(pattern);
    const policy = at(/<meta http-equiv="Content-Security-Policy"/);
    const script = at(handOverTag);
    expect(policy).toBeGreaterThanOrEqual(0);
    expect(script).toBeGreaterThan(policy);
    for (const later of [/<script type="module"/, /<link rel="stylesheet"/]) {
      expect(at(later)).toBeGreaterThan(script);
    }
    // the console page has none
    expect(consolePage).not.toMatch(/handOver/);
  });

  it('is a script of its own that imports nothing', async () => {
    const code = await readFile(join(root, 'dist', handOverTag.exec(index)![1]), 'utf8');
    expect(code).not.toMatch(/\bimport\b|\bexport\b/);
  });

  it.each([
    [
      'the console',
      JSON.stringify({ view: 'console', accountId: 'vaskor.1.a' }),
      ['replace /console.html'],
      'vaskor.1.a',
    ],
    ['none', null, [], null],
    ['the classic view', JSON.stringify({ view: 'classic', accountId: 'vaskor.1.a' }), [], null],
    ['an unreadable preference', '{not json', [], null],
  ])(
    'with %s preferred, hands over as the page would',
    async (_, preferred, navigations, active) => {
      expect(await runScript(preferred)).toEqual({ navigations, active });
    },
  );
});
