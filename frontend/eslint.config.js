// Lint of the pages (npm run lint): ESLint's and typescript-eslint's
// recommended rules, the rules of hooks with exhaustive dependencies, and the
// import boundaries between the two interfaces and between console pages.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// The folders below `folder`, none when it does not exist (yet).
function subfolders(folder) {
  try {
    return readdirSync(folder, { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .map((entry) => entry.name);
  } catch (error) {
    if (error?.code === 'ENOENT') return [];
    throw error;
  }
}

// The import boundaries of the front end under `root`: the classic and the
// console interface never import each other, and a console page
// (src/console/pages/<page>/) never imports another page; pages share code
// through the console's kit and the core.
export function importBoundaries(root) {
  const classic = join(root, 'src/classic');
  const consoleUi = join(root, 'src/console');
  const pages = join(consoleUi, 'pages');
  const zones = [
    {
      target: classic,
      from: consoleUi,
      message: 'The classic interface does not import the console.',
    },
    {
      target: consoleUi,
      from: classic,
      message: 'The console does not import the classic interface.',
    },
    ...subfolders(pages).map((page) => ({
      target: join(pages, page),
      from: pages,
      except: [`./${page}`],
      message: 'A console page does not import another page; share code through the kit.',
    })),
  ];
  return {
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [
        createNodeResolver({ extensions: ['.ts', '.tsx', '.d.ts', '.js', '.mjs', '.json'] }),
      ],
    },
    rules: { 'import-x/no-restricted-paths': ['error', { zones }] },
  };
}

export default tseslint.config(
  { ignores: ['dist/', 'src/analyser/generated/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // As the compiler's noUnusedParameters: a leading underscore marks
      // what is unused on purpose.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_' },
      ],
    },
  },
  {
    // Scripts that run in Node and hand functions to a browser page.
    files: ['**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ['**/*.{ts,tsx,js,mjs}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  { files: ['src/**/*.{ts,tsx}'], ...importBoundaries(import.meta.dirname) },
);
