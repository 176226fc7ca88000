// Bundles the page into one script, one style sheet and three font files, beside
// the application's icon (the installed desktop icon, as icon.svg):
//   node build.mjs [outdir]        (default: dist)
// The typeface request runs first (src/ui/typeface.ts says why), then the bridge
// module, so window.guiapp exists before any page code runs. Style sheets
// imported by src/main.ts end up in the same app.css, after the typeface and
// ground colour of page.css.
import * as esbuild from 'esbuild';
import { copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] ?? path.join(here, 'dist'));

const common = {
  bundle: true,
  minify: true,
  legalComments: 'none',
  target: ['es2022', 'chrome110', 'safari16'],
  loader: { '.woff2': 'file', '.woff': 'file' },
  assetNames: 'fonts/[name]',
  logLevel: 'warning',
  absWorkingDir: here,
};

await rm(out, { recursive: true, force: true });
await mkdir(out, { recursive: true });

await esbuild.build({
  ...common,
  stdin: {
    contents: "import './src/typeface-first.ts';\nimport './src/bridge.ts';\nimport './src/main.ts';\n",
    resolveDir: here,
    sourcefile: 'entry.ts',
    loader: 'ts',
  },
  format: 'iife',
  outfile: path.join(out, 'app.js'),
});

await esbuild.build({
  ...common,
  entryPoints: [path.join(here, 'page.css')],
  outfile: path.join(out, 'page.css'),
});

const parts = [await readFile(path.join(out, 'page.css'), 'utf8')];
const pageCss = path.join(out, 'app.css');
if (existsSync(pageCss)) parts.push(await readFile(pageCss, 'utf8'));
await writeFile(pageCss, parts.join('\n'));
await rm(path.join(out, 'page.css'));
await copyFile(path.join(here, 'index.html'), path.join(out, 'index.html'));
await copyFile(path.join(here, '..', 'data', 'com.orvik.servicegui.svg'), path.join(out, 'icon.svg'));
