// Bundles the editors lab with the page's bridge into lab.js and page.css (the fonts).
//   node build-lab.cjs OUTDIR
const path = require('node:path');
const { createRequire } = require('node:module');

const frontend = path.resolve(__dirname, '../../../desktop/frontend');
const esbuild = createRequire(path.join(frontend, 'package.json'))('esbuild');

async function buildEditorsLab(outdir) {
  const common = {
    bundle: true,
    loader: { '.woff2': 'file' },
    assetNames: 'fonts/[name]',
    nodePaths: [path.join(frontend, 'node_modules')],
    absWorkingDir: frontend,
    logLevel: 'warning',
  };
  await esbuild.build({
    ...common,
    stdin: {
      contents: "import '../../../desktop/frontend/src/bridge.ts';\nimport './lab.ts';\n",
      resolveDir: __dirname,
      sourcefile: 'editors-lab-entry.ts',
      loader: 'ts',
    },
    format: 'iife',
    outfile: path.join(outdir, 'lab.js'),
  });
  await esbuild.build({ ...common, entryPoints: [path.join(frontend, 'page.css')], outfile: path.join(outdir, 'page.css') });
}

const EDITORS_LAB_HTML = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Orvik Service GUI</title>
<link rel="stylesheet" href="page.css"><link rel="stylesheet" href="lab.css"><script defer src="lab.js"></script></head>
<body><div id="app"></div></body></html>`;

module.exports = { buildEditorsLab, EDITORS_LAB_HTML };
