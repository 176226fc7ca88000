// Bundles the component lab (with the page's bridge, or with a mock bridge for
// screenshots without a host) into lab.js, lab.css and page.css (the fonts).
//   node build-lab.cjs OUTDIR [--mock]
const path = require('node:path');
const { createRequire } = require('node:module');

const frontend = path.resolve(__dirname, '../../../desktop/frontend');
const esbuild = createRequire(path.join(frontend, 'package.json'))('esbuild');

async function buildLab(outdir, { mock = false } = {}) {
  const first = mock ? "import './mock-bridge.ts';" : "import '../../../desktop/frontend/src/bridge.ts';";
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
    stdin: { contents: `${first}\nimport './lab.ts';\n`, resolveDir: __dirname, sourcefile: 'lab-entry.ts', loader: 'ts' },
    format: 'iife',
    outfile: path.join(outdir, 'lab.js'),
  });
  await esbuild.build({ ...common, entryPoints: [path.join(frontend, 'page.css')], outfile: path.join(outdir, 'page.css') });
}

const LAB_HTML = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Orvik Service GUI</title>
<link rel="stylesheet" href="page.css"><link rel="stylesheet" href="lab.css"><script defer src="lab.js"></script></head>
<body><div id="app"></div></body></html>`;

module.exports = { buildLab, LAB_HTML };

if (require.main === module) {
  buildLab(path.resolve(process.argv[2] ?? 'lab-dist'), { mock: process.argv.includes('--mock') }).catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
