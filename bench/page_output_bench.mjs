#!/usr/bin/env node
// The page's live-output box against `cat` of the same bytes into a pipe, both
// measured in the same run:
//   - a bundle sync whose tool (the simulator, scenario runner-large=N) prints
//     N MiB of 64-byte lines runs through the browser host; the component lab
//     shows its output events in a liveOutputBox;
//   - timed inside the page: from the first output event to the frame in which
//     the box, scrolled to its end, holds the last line;
//   - baselines: `cat` of the same bytes into a pipe, and the simulator alone
//     printing them into a pipe (the least any run of the tool takes).
//
//   node bench/page_output_bench.mjs [--mib N] [--rounds R]
// Environment: ORVIK_WEB_HOST, ORVIK_SIM (default: build/ in the repository),
// ORVIK_CHROMIUM (default /usr/bin/chromium).
import { execFileSync, spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { chromium } = require('playwright-core');
const { buildLab, LAB_HTML } = require(path.join(repo, 'tests/e2e/ui-lab/build-lab.cjs'));

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const mib = arg('--mib', 20);
const rounds = arg('--rounds', 3);
const hostBinary = process.env.ORVIK_WEB_HOST ?? path.join(repo, 'build/orvik-service-gui-web');
const simBinary = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');
const lastLine = `Line ${String(mib * 16384 - 1).padStart(8, '0')} of the large output`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function timeShell(command, cwd, times = 5) {
  const ms = [];
  for (let i = 0; i < times; i++) {
    const t0 = process.hrtime.bigint();
    execFileSync('sh', ['-c', command], { cwd, stdio: 'ignore', env: { ...process.env, RIDORIVO_SIM_SCENARIO: `runner-large=${mib}` } });
    ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(ms);
}

async function startHost(workspace) {
  const home = path.join(workspace, 'home');
  await mkdir(home);
  const child = spawn(hostBinary, [], { cwd: workspace, env: { ...process.env, HOME: home, APPDATA: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`browser host exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', (line) => resolve(line.trim()));
  });
  return { child, url: new URL(url) };
}

async function main() {
  const workspace = await mkdtemp(path.join(os.tmpdir(), 'orvik-page-bench-'));
  const labDir = path.join(workspace, 'lab');
  let host;
  let browser;
  try {
    await copyFile(simBinary, path.join(workspace, 'ridorivo'));
    await writeFile(path.join(workspace, 'ridorivo-sim.scenario'), `runner-large=${mib}\n`);
    await buildLab(labDir);

    // Baselines: the same bytes through a pipe.
    const bytesFile = path.join(workspace, 'output.txt');
    execFileSync('sh', ['-c', `./ridorivo -c BundleSync > '${bytesFile}'`], { cwd: workspace, env: { ...process.env, RIDORIVO_SIM_SCENARIO: `runner-large=${mib}` } });
    const catMs = timeShell(`cat '${bytesFile}' | cat > /dev/null`, workspace);
    const toolMs = timeShell('./ridorivo -c BundleSync | cat > /dev/null', workspace);

    host = await startHost(workspace);
    browser = await chromium.launch({
      executablePath: process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
    await page.route(`${host.url.origin}/ui-lab/**`, async (route) => {
      const name = new URL(route.request().url()).pathname.replace(/^\/ui-lab\//, '') || 'index.html';
      if (name === 'index.html') return route.fulfill({ contentType: 'text/html', body: LAB_HTML });
      const type = name.endsWith('.js') ? 'text/javascript' : name.endsWith('.css') ? 'text/css' : 'font/woff2';
      try {
        return await route.fulfill({ contentType: type, body: await readFile(path.join(labDir, name)) });
      } catch {
        return route.fulfill({ status: 404, body: '' });
      }
    });
    await page.goto(`${host.url.origin}/ui-lab/index.html?token=${host.url.searchParams.get('token')}`);
    await page.getByTestId('nav-local-update').click();
    await page.locator('#lab-output').waitFor({ state: 'attached' });

    const pageMs = [];
    let events = 0;
    for (let r = 0; r < rounds; r++) {
      const t0 = process.hrtime.bigint();
      await page.getByTestId('stream-output').click();
      const shown = await page.waitForFunction(
        (line) => {
          const box = document.getElementById('lab-output');
          const blocks = box?.querySelectorAll('.live-output__lines');
          const last = blocks && blocks[blocks.length - 1];
          const stats = window.__labOutput;
          if (!box || !last || !stats || stats.events === 0) return false;
          const atEnd = box.scrollHeight - box.scrollTop - box.clientHeight < 8;
          if (!atEnd || !last.textContent.includes(line)) return false;
          return { ms: performance.now() - stats.first, events: stats.events, drawing: stats.drawing, arriving: stats.last - stats.first, second: stats.second - stats.first };
        },
        lastLine,
        { polling: 'raf', timeout: 300_000 },
      );
      const { ms, events: n, drawing, arriving, second } = await shown.jsonValue();
      const wallMs = Number(process.hrtime.bigint() - t0) / 1e6;
      await page.getByTestId('stream-output').waitFor({ state: 'visible' });
      await page.waitForFunction(() => !document.querySelector('[data-testid="stream-output"]').disabled, null, { timeout: 300_000 });
      pageMs.push(ms);
      events = n;
      console.log(`round ${r + 1}: first event to last line shown ${ms.toFixed(1)} ms (click to shown ${wallMs.toFixed(1)} ms, ${n} events over ${arriving.toFixed(1)} ms, the second after ${second.toFixed(1)} ms, ${drawing.toFixed(1)} ms drawing)`);
    }

    const shownMs = median(pageMs);
    console.log(`${mib} MiB, cat into a pipe:            ${catMs.toFixed(1)} ms`);
    console.log(`${mib} MiB, the simulator into a pipe:  ${toolMs.toFixed(1)} ms`);
    console.log(`${mib} MiB, first event to last line:   ${shownMs.toFixed(1)} ms (median of ${rounds}, ${events} events)`);
    console.log(`ratio page / cat:                 ${(shownMs / catMs).toFixed(2)}`);
    console.log(`ratio page / simulator:           ${(shownMs / toolMs).toFixed(2)}`);
  } finally {
    await browser?.close();
    if (host) {
      host.child.kill('SIGINT');
      await new Promise((r) => setTimeout(r, 300));
      if (host.child.exitCode === null) host.child.kill('SIGKILL');
    }
    await rm(workspace, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
