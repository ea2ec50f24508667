/// <reference types="vitest/config" />
import { defineConfig, loadEnv } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';
import { contentSecurityPolicyPlugin } from './contentSecurityPolicy.js';
import { handOverScriptPlugin } from './handOverScript.js';
import { defaultApiHostOrigin, defaultFontsUrl } from './src/core/deploymentDefaults.js';

// Two pages over one shared core. The chunk that holds the interface switch
// is named interfaceSwitch-<hash>.js: the part of the core that the classic
// page's entry needs before it loads the classic interface (the opening's
// read of the cached runs), and with it whatever else all three use. The
// libraries and the rest of the core that both interfaces use are in
// shared-<hash>.js, which the console page preloads too.
export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, import.meta.dirname, 'VITE_');
  const policy = () => ({
    apiOrigin: env.VITE_VASKOR_API_ORIGIN || defaultApiHostOrigin,
    fontsUrl: env.VITE_VASKOR_FONTS_URL ?? defaultFontsUrl,
  });
  return {
    // The policy's plugin after the hand-over script's: both go first in the
    // head, the policy before the script.
    plugins: [react(), handOverScriptPlugin(), contentSecurityPolicyPlugin(policy)],
    // Module workers (the mesh analyser's worker is one).
    worker: { format: 'es' },
    clearScreen: false,
    server: { port: 1420, strictPort: true },
    build: {
      outDir: 'dist',
      emptyOutDir: true,
      target: 'es2022',
      assetsInlineLimit: 0,
      // The classic bundle carries the chart library (about 700 kB); it loads
      // from the program's own files, not over a network.
      chunkSizeWarningLimit: 900,
      rollupOptions: {
        input: {
          main: resolve(import.meta.dirname, 'index.html'),
          console: resolve(import.meta.dirname, 'console.html'),
        },
        output: {
          entryFileNames: 'assets/[name]-[hash].js',
          assetFileNames: 'assets/[name]-[hash][extname]',
          chunkFileNames: (chunk) =>
            chunk.moduleIds.some((id) => id.includes('/src/core/interfaceSwitch'))
              ? 'assets/interfaceSwitch-[hash].js'
              : chunk.moduleIds.some((id) => /node_modules[\\/]react[\\/]index\.js$/.test(id))
                ? 'assets/shared-[hash].js'
                : 'assets/[name]-[hash].js',
          // The bundler's module runtime and the preload helper go into a
          // small module of their own that both pages preload before the
          // shared chunk.
          codeSplitting: {
            groups: [
              {
                name: 'runtime',
                test: /rolldown[\\/]runtime|^\0rolldown|modulepreload-polyfill|preload-helper/,
              },
            ],
          },
        },
      },
    },
    test: {
      environment: 'jsdom',
      include: ['src/**/*.test.{ts,tsx}', 'tests/unit/**/*.test.{ts,tsx}'],
      setupFiles: ['tests/setup.ts'],
      // Component tests that start a fake service and render a page take a few
      // hundred milliseconds on a quiet machine and several seconds on a loaded
      // two-core one; the limit is there to catch a hang, not to time them.
      testTimeout: 20_000,
    },
  };
});
