#!/usr/bin/env node
// The workflow view's result table (summary counts and the target table of a
// multi-system run) at 100 and 1,000 systems, in Debian's Chromium:
//   - drawing: the result drawn into an empty page, up to the forced layout
//     (script, style and layout), and up to the next frame (with the paint);
//   - Details: a click on the last row's Details button up to the dialog laid
//     out with its focus set, and Escape closing it again.
//   - the status filter: a click on "Error" up to the narrowed table laid out;
//   - live progress: the whole streamed output of a list run read event by event
//     (one event per system, each the whole output so far), and the live table
//     of every system drawn once, up to the forced layout.
// Printed per system (drawing, filter, live) and per opening (Details), with the
// ratio of the 1,000-system cost to the 100-system one: linear work keeps it near 1.
//
//   node bench/result_table_bench.mjs [--rounds R] [--sizes 100,1000]
// Environment: ORVIK_CHROMIUM (default /usr/bin/chromium).
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const frontend = path.join(repo, 'desktop/frontend');
const require = createRequire(path.join(frontend, 'package.json'));
const { chromium } = require('playwright-core');
const esbuild = require('esbuild');

const argAt = (name) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : undefined;
};
const rounds = Number(argAt('--rounds') ?? 7);
const sizes = (argAt('--sizes') ?? '100,1000').split(',').map(Number);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The page under test: the real widgets and style sheet, no host (the Details
// dialog of a target without a log reads nothing through the bridge).
const ENTRY = `
import '${frontend}/src/styles/app.css';
import { html, render, nothing } from 'lit-html';
import { summaryCounts, targetTable } from '${frontend}/src/workflow/widgets';
import { LiveProgress } from '${frontend}/src/workflow/live-progress';
import { liveProgressTable } from '${frontend}/src/workflow/live-progress-view';
import { markShown, recordGrowth } from '${frontend}/src/output-growth';

const severities = ['success', 'success', 'success', 'warning', 'error'];
function targets(n) {
  const out = [];
  for (let i = 0; i < n; i++) {
    const severity = severities[i % severities.length];
    out.push({
      targetId: '10.' + ((i >> 16) & 255) + '.' + ((i >> 8) & 255) + '.' + (i & 255),
      severity,
      message: severity === 'success' ? 'Secure erase completed.' : 'Disk /dev/sd' + String.fromCharCode(97 + (i % 26)) + ' did not answer in time.',
      instruction: severity === 'error' ? 'Check the BMC connection and run the erase again.' : '',
    });
  }
  return out;
}
const counts = (ts) => ({
  success: ts.filter((t) => t.severity === 'success').length,
  warning: ts.filter((t) => t.severity === 'warning').length,
  error: ts.filter((t) => t.severity === 'error').length,
});
const nextFrame = () => new Promise((r) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => r(); c.port2.postMessage(0); }));
const root = document.getElementById('app');

// The console of a list run over n systems: progress lines and each system's closing block.
function streamed(n, ts) {
  const pieces = [];
  for (const t of ts) {
    let p = '[' + t.targetId + '] Updating BIOS from 1.0 to 1.1 ...\\n[' + t.targetId + ']   [BIOS] 50%\\n[' + t.targetId + ']   [BIOS] 100%\\n';
    p += '--- TARGET: ' + t.targetId + ' ---\\nStatus: ' + (t.severity === 'error' ? 'FAILED' : t.severity.toUpperCase()) + '\\n';
    if (t.severity !== 'success') p += 'Error message: ' + t.message + '\\n';
    pieces.push(p);
  }
  return pieces;
}

window.__bench = {
  async filter(n) {
    render(nothing, root);
    await nextFrame();
    const ts = targets(n);
    const draw = () => render(html\`<section class="wf-result">\${targetTable(ts, { openConsole: () => {}, redraw: draw })}</section>\`, root);
    draw();
    await nextFrame();
    const t0 = performance.now();
    root.querySelector('[data-testid="status-filter-error"]').click();
    void root.offsetHeight;
    const laidOut = performance.now();
    const want = ts.filter((t) => t.severity === 'error').length;
    if (root.querySelectorAll('tbody tr').length !== want) throw new Error('the filter lets the wrong rows through');
    return { layout: laidOut - t0 };
  },
  async live(n) {
    render(nothing, root);
    await nextFrame();
    const ts = targets(n);
    const pieces = streamed(n, ts);
    // The read of 100 systems takes about as long as the timer's step (0.1 ms in
    // a page that is not cross-origin isolated): the whole run is read again until
    // about 20,000 systems were read, and the time divided.
    const reps = Math.max(1, Math.ceil(20000 / n));
    let p;
    const t0 = performance.now();
    for (let r = 0; r < reps; r++) {
      p = new LiveProgress(ts.map((t) => t.targetId));
      let text = '';
      // As the bridge hands the text on: each step recorded, so a reader can take the piece.
      for (const piece of pieces) {
        const next = text + piece;
        recordGrowth('remote-update:run-output', text, next, piece);
        markShown('remote-update:run-output');
        text = next;
        p.feed(text);
      }
    }
    const fed = performance.now();
    render(html\`\${liveProgressTable(p)}\`, root);
    void root.offsetHeight;
    const drawn = performance.now();
    if (p.counts().done !== n) throw new Error('the live table missed systems');
    return { feed: (fed - t0) / reps, draw: drawn - fed };
  },
  async draw(n) {
    render(nothing, root);
    await nextFrame();
    const ts = targets(n);
    const t0 = performance.now();
    render(html\`<section class="wf-result">\${summaryCounts(counts(ts))}\${targetTable(ts, { openConsole: () => {} })}</section>\`, root);
    void root.offsetHeight;
    const laidOut = performance.now();
    await nextFrame();
    const painted = performance.now();
    if (root.querySelectorAll('tbody tr').length !== n) throw new Error('the table lacks rows');
    return { layout: laidOut - t0, frame: painted - t0 };
  },
  async details() {
    const rows = root.querySelectorAll('tbody tr');
    const button = rows[rows.length - 1].querySelector('button');
    await nextFrame();
    const t0 = performance.now();
    button.click();
    const dialog = document.querySelector('[data-testid="wide-dialog"]');
    if (!dialog) throw new Error('no Details dialog');
    void dialog.offsetHeight;
    const laidOut = performance.now();
    await nextFrame();
    const painted = performance.now();
    const title = dialog.querySelector('.dialog__title').textContent;
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await nextFrame();
    if (document.querySelector('[data-testid="wide-dialog"]')) throw new Error('Escape left the dialog open');
    return { layout: laidOut - t0, frame: painted - t0, title };
  },
};
`;

async function main() {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'orvik-table-bench-'));
  let browser;
  try {
    await esbuild.build({
      stdin: { contents: ENTRY, resolveDir: frontend, sourcefile: 'table-bench.ts', loader: 'ts' },
      bundle: true,
      format: 'iife',
      outdir: dir,
      entryNames: 'bench',
      loader: { '.woff2': 'file', '.svg': 'text' },
      nodePaths: [path.join(frontend, 'node_modules')],
      logLevel: 'warning',
    });
    await writeFile(
      path.join(dir, 'index.html'),
      '<!doctype html><html lang="en"><head><meta charset="utf-8"><link rel="stylesheet" href="bench.css">' +
        '<script defer src="bench.js"></script></head><body><div id="app"></div></body></html>',
    );
    browser = await chromium.launch({
      executablePath: process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(pathToFileURL(path.join(dir, 'index.html')).href);
    await page.waitForFunction(() => window.__bench !== undefined);

    const results = new Map();
    // Rounds alternate between the sizes, so that a load change hits both alike.
    for (let r = 0; r < rounds + 1; r++) {
      for (const n of sizes) {
        const draw = await page.evaluate((k) => window.__bench.draw(k), n);
        const details = await page.evaluate(() => window.__bench.details());
        const filter = await page.evaluate((k) => window.__bench.filter(k), n);
        const live = await page.evaluate((k) => window.__bench.live(k), n);
        if (r === 0) continue;  // warm-up: compile and first style resolution
        const m = results.get(n) ?? { layout: [], frame: [], dLayout: [], dFrame: [], filter: [], feed: [], liveDraw: [] };
        m.filter.push(filter.layout);
        m.feed.push(live.feed);
        m.liveDraw.push(live.draw);
        m.layout.push(draw.layout);
        m.frame.push(draw.frame);
        m.dLayout.push(details.layout);
        m.dFrame.push(details.frame);
        results.set(n, m);
      }
    }

    const rows = sizes.map((n) => {
      const m = results.get(n);
      return {
        n,
        layout: median(m.layout),
        frame: median(m.frame),
        dLayout: median(m.dLayout),
        dFrame: median(m.dFrame),
        filter: median(m.filter),
        feed: median(m.feed),
        liveDraw: median(m.liveDraw),
      };
    });
    for (const r of rows) {
      console.log(
        `${String(r.n).padStart(5)} systems: drawing ${r.layout.toFixed(1)} ms to layout (${(r.layout / r.n * 1000).toFixed(1)} µs per system), ` +
          `${r.frame.toFixed(1)} ms to the frame (${(r.frame / r.n * 1000).toFixed(1)} µs per system); ` +
          `Details ${r.dLayout.toFixed(2)} ms to layout, ${r.dFrame.toFixed(1)} ms to the frame`,
      );
      console.log(
        `${String(r.n).padStart(5)} systems: filter "Error" ${r.filter.toFixed(1)} ms to layout (${(r.filter / r.n * 1000).toFixed(1)} µs per system); ` +
          `live output read ${r.feed.toFixed(2)} ms (${(r.feed / r.n * 1000).toFixed(2)} µs per system), ` +
          `live table drawn ${r.liveDraw.toFixed(1)} ms (${(r.liveDraw / r.n * 1000).toFixed(1)} µs per system)`,
      );
    }
    const small = rows[0];
    for (const big of rows.slice(1)) {
      const per = (r, k) => r[k] / r.n;
      console.log(`ratio per system ${big.n} / ${small.n}, drawing to layout:   ${(per(big, 'layout') / per(small, 'layout')).toFixed(2)}`);
      console.log(`ratio per system ${big.n} / ${small.n}, drawing to frame:    ${(per(big, 'frame') / per(small, 'frame')).toFixed(2)}`);
      console.log(`ratio Details ${big.n} / ${small.n}, to layout:              ${(big.dLayout / small.dLayout).toFixed(2)}`);
      console.log(`ratio Details ${big.n} / ${small.n}, to the frame:           ${(big.dFrame / small.dFrame).toFixed(2)}`);
      console.log(`ratio per system ${big.n} / ${small.n}, filter to layout:    ${(per(big, 'filter') / per(small, 'filter')).toFixed(2)}`);
      console.log(`ratio per system ${big.n} / ${small.n}, live output read:    ${(per(big, 'feed') / per(small, 'feed')).toFixed(2)}`);
      console.log(`ratio per system ${big.n} / ${small.n}, live table drawn:    ${(per(big, 'liveDraw') / per(small, 'liveDraw')).toFixed(2)}`);
    }
  } finally {
    await browser?.close();
    await rm(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
