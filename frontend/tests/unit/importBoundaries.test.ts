// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative } from 'node:path';
import { ESLint } from 'eslint';
import tseslint from 'typescript-eslint';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { importBoundaries } from '../../eslint.config.js';

// A small front end: two console pages, the console's kit, the classic
// interface and the core, with one import across each boundary.
const files: Record<string, string> = {
  'src/core/c.ts': 'export const c = 1;\n',
  'src/classic/model/m.ts': "import { c } from '../../core/c';\nexport const m = c;\n",
  'src/classic/ui/u.ts':
    "import { m } from '../model/m';\nimport { k } from '../../console/kit/k';\nexport const u = m + k;\n",
  'src/console/kit/k.ts':
    "import { c } from '../../core/c';\nimport { m } from '../../classic/model/m';\nexport const k = c + m;\n",
  'src/console/pages/runs/helper.ts': "import { k } from '../../kit/k';\nexport const h = k;\n",
  'src/console/pages/runs/RunsPage.ts':
    "import { h } from './helper';\nimport { p } from '../projects/ProjectsPage';\nexport const r = h + p;\n",
  'src/console/pages/projects/ProjectsPage.ts':
    "import { c } from '../../../core/c';\nimport { k } from '../../kit/k';\nexport const p = c + k;\n",
};

let root = '';
beforeAll(() => {
  root = mkdtempSync(join(tmpdir(), 'import-boundaries-'));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
});
afterAll(() => rmSync(root, { recursive: true, force: true }));

describe('importBoundaries', () => {
  it('refuses exactly the imports between the interfaces and between console pages', async () => {
    const eslint = new ESLint({
      cwd: root,
      overrideConfigFile: true,
      overrideConfig: [
        { files: ['**/*.ts'], languageOptions: { parser: tseslint.parser } },
        { files: ['src/**/*.ts'], ...importBoundaries(root) },
      ],
    });
    const results = await eslint.lintFiles(['src']);
    const refused = results.flatMap((result) =>
      result.messages.map((message) => [
        relative(root, result.filePath),
        message.line,
        message.ruleId,
        message.message,
      ]),
    );
    expect(refused.sort()).toEqual(
      [
        [
          'src/classic/ui/u.ts',
          2,
          'import-x/no-restricted-paths',
          'Unexpected path "../../console/kit/k" imported in restricted zone. The classic interface does not import the console.',
        ],
        [
          'src/console/kit/k.ts',
          2,
          'import-x/no-restricted-paths',
          'Unexpected path "../../classic/model/m" imported in restricted zone. The console does not import the classic interface.',
        ],
        [
          'src/console/pages/runs/RunsPage.ts',
          2,
          'import-x/no-restricted-paths',
          'Unexpected path "../projects/ProjectsPage" imported in restricted zone. A console page does not import another page; share code through the kit.',
        ],
      ].sort(),
    );
  });
});
