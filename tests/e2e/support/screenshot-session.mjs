// What the documentation screenshot scripts share: a temporary workspace with the
// simulator as ./ridorivo, the browser host started in it, and a headless Chromium
// page on its URL with the tour marked as seen. ORVIK_WEB_HOST and ORVIK_SIM name
// the binaries (default: build/); the first argument is the output folder
// (default docs/screenshots).
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { chromium } = require('@playwright/test');

/**
 * Runs `shoot({page, workspace, out, sim})` in a fresh session, in the dark theme
 * unless `colorScheme` (or ORVIK_COLOR_SCHEME) is 'light'. `prepare({workspace,
 * sim})` fills the workspace before the host starts; `sim(args)` runs the simulator
 * there as the tool would be run.
 */
export async function withScreenshotSession({
  viewport = { width: 1024, height: 768 },
  colorScheme = process.env.ORVIK_COLOR_SCHEME ?? 'dark',
  prepare,
  shoot,
}) {
  const out = path.resolve(process.argv[2] ?? path.join(repo, 'docs/screenshots'));
  const hostBin = process.env.ORVIK_WEB_HOST ?? path.join(repo, 'build/orvik-service-gui-web');
  const simBin = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');

  const workspace = mkdtempSync(path.join(os.tmpdir(), 'orvik-shots-'));
  const home = path.join(workspace, 'home');
  mkdirSync(home);
  copyFileSync(simBin, path.join(workspace, 'ridorivo'));
  const env = { ...process.env, HOME: home, APPDATA: home };
  delete env.RIDORIVO_SIM_SCENARIO;
  delete env.RIDORIVO_SIM_RECORD;
  const sim = (args) => execFileSync(path.join(workspace, 'ridorivo'), args, { cwd: workspace, env });
  let host;
  let browser;
  try {
    await prepare?.({ workspace, sim });
    host = spawn(hostBin, [], { cwd: workspace, env, stdio: ['ignore', 'pipe', 'inherit'] });
    const url = await new Promise((resolve) => createInterface({ input: host.stdout }).once('line', (l) => resolve(l.trim())));
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    // The page follows the system's colour scheme: the screenshots pick theirs.
    const page = await browser.newPage({ viewport, colorScheme });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.addInitScript(() => localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
    await page.goto(url);
    await shoot({ page, workspace, out, sim });
  } finally {
    await browser?.close();
    host?.kill('SIGINT');
    rmSync(workspace, { recursive: true, force: true });
  }
}
