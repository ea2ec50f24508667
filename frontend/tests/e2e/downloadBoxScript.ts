// The script of program/downloadBox.tsx as one classic script for the
// program's page: the "On this computer" box of a run over the page, and a
// way to record a folder as a model's local copy, on the program's own shell.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';

export async function downloadBoxScript(origin: string): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'vaskor-e2e-box-'));
  try {
    await build({
      configFile: false,
      logLevel: 'warn',
      mode: 'production',
      oxc: { jsx: { runtime: 'automatic', development: false } },
      define: {
        'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(origin),
        'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(origin),
        'process.env.NODE_ENV': JSON.stringify('production'),
      },
      build: {
        outDir,
        emptyOutDir: true,
        target: 'es2022',
        lib: {
          entry: join(import.meta.dirname, 'program', 'downloadBox.tsx'),
          formats: ['iife'],
          name: 'vaskorDownloadBoxScript',
          fileName: () => 'box.js',
        },
      },
    });
    return await readFile(join(outDir, 'box.js'), 'utf8');
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
}
