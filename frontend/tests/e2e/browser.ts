// Helpers of the end-to-end tests: building a test page against a service
// origin, serving it on 127.0.0.1, and Debian's Chromium in headless mode.
import { createServer, type Server } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import type { BrowserContext } from 'playwright-core';
import { build } from 'vite';
import { launchChromiumContext } from './chromium.mjs';

// Builds the page folder with the service addresses pointing at `origin`.
export async function buildPage(pageDir: string, origin: string): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'vaskor-e2e-page-'));
  await build({
    root: pageDir,
    configFile: false,
    logLevel: 'warn',
    define: {
      'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(origin),
    },
    build: { outDir, emptyOutDir: true, target: 'es2022' },
  });
  return outDir;
}

// Builds `entry` into one classic script (no imports) for injection into a page.
export async function buildScript(entry: string, origin: string): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'vaskor-e2e-script-'));
  try {
    await build({
      configFile: false,
      logLevel: 'warn',
      define: {
        'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(origin),
        'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(origin),
      },
      build: {
        outDir,
        emptyOutDir: true,
        target: 'es2022',
        minify: false,
        lib: { entry, formats: ['iife'], name: 'vaskorCoreScript', fileName: () => 'core.js' },
      },
    });
    return await readFile(join(outDir, 'core.js'), 'utf8');
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
}

const types: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
};

export interface StaticSite {
  origin: string;
  close(): Promise<void>;
}

export function serveStatic(dir: string): Promise<StaticSite> {
  const server: Server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname));
    if (path.includes('..')) {
      res.writeHead(400).end();
      return;
    }
    try {
      const body = await readFile(join(dir, path === '/' ? 'index.html' : path));
      res
        .writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream' })
        .end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const address = server.address() as { port: number };
      resolve({
        origin: `http://127.0.0.1:${address.port}`,
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

// A fresh profile every time; nothing is downloaded.
export async function launchChromium(extraFlags: readonly string[] = []): Promise<Browser> {
  const profile = await mkdtemp(join(tmpdir(), 'vaskor-e2e-profile-'));
  const context = await launchChromiumContext(profile, extraFlags);
  return {
    context,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
