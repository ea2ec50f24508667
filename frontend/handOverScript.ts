// The classic page's first script (src/handOver.ts): a start with the console
// as the preferred view goes on to console.html from there, before the
// page's stylesheet and modules are loaded (a module script runs only once
// the page has been read, its stylesheet has loaded and every module it
// imports has been fetched). It is a classic script, run as soon as it has
// been read, so the build bundles it on its own, with nothing imported at run
// time, and puts it at the top of index.html's head, after the content
// security policy (whose plugin must come after this one, as its policy is
// put first). The development server serves it as a module, which runs before
// the page's entry.
import { createHash } from 'node:crypto';
import { resolve } from 'node:path';
import { build, type Plugin } from 'vite';

const source = resolve(import.meta.dirname, 'src/handOver.ts');

// The script bundled on its own, minified, as one function run at once.
async function bundleScript(): Promise<string> {
  const output = await build({
    configFile: false,
    envDir: false,
    publicDir: false,
    logLevel: 'warn',
    build: {
      write: false,
      target: 'es2022',
      lib: { entry: source, formats: ['iife'], name: 'handOver' },
    },
  });
  const [result] = Array.isArray(output) ? output : [output];
  if (!('output' in result)) throw new Error('the hand-over script was not bundled');
  const chunks = result.output.filter((file) => file.type === 'chunk');
  if (chunks.length !== 1) {
    throw new Error(`the hand-over script was bundled into ${chunks.length} files, not one`);
  }
  return chunks[0].code;
}

export function handOverScriptPlugin(): Plugin {
  let building = false;
  let fileName = '';
  return {
    name: 'vaskor-hand-over-script',
    configResolved(config) {
      building = config.command === 'build';
    },
    async buildStart() {
      if (!building) return;
      const code = await bundleScript();
      const hash = createHash('sha256').update(code).digest('base64url').slice(0, 8);
      fileName = `assets/handOver-${hash}.js`;
      this.emitFile({ type: 'asset', fileName, source: code });
    },
    transformIndexHtml: {
      order: 'post',
      handler: (_html, context) => {
        if (context.path !== '/index.html') return [];
        return [
          building
            ? { tag: 'script', attrs: { src: `/${fileName}` }, injectTo: 'head-prepend' }
            : {
                tag: 'script',
                attrs: { type: 'module', src: '/src/handOver.ts' },
                injectTo: 'head-prepend',
              },
        ];
      },
    },
  };
}
