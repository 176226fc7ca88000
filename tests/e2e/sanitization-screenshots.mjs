// Takes the documentation screenshots of the System/Data Sanitization screen with
// the browser host and the simulator in a temporary workspace:
//   node tests/e2e/sanitization-screenshots.mjs [OUTDIR]   (default docs/screenshots)
// ORVIK_WEB_HOST and ORVIK_SIM name the binaries (default: build/).
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { chromium } = require('@playwright/test');

const out = path.resolve(process.argv[2] ?? path.join(repo, 'docs/screenshots'));
const hostBin = process.env.ORVIK_WEB_HOST ?? path.join(repo, 'build/orvik-service-gui-web');
const simBin = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');

const workspace = mkdtempSync(path.join(os.tmpdir(), 'orvik-shots-'));
const home = path.join(workspace, 'home');
mkdirSync(home);
copyFileSync(simBin, path.join(workspace, 'ridorivo'));
writeFileSync(path.join(workspace, 'systems.txt'), '10.20.0.11\n10.20.0.12\n10.20.0.13\n');
writeFileSync(path.join(workspace, 'rack.json.10.20.0.12'), '[]');
const env = { ...process.env, HOME: home, APPDATA: home };
delete env.RIDORIVO_SIM_SCENARIO;
execFileSync(path.join(workspace, 'ridorivo'), ['-c', 'SecureErase', '--no_banner', '-l', 'systems.txt', '--list', '--file', 'erase.json'], { cwd: workspace, env });
writeFileSync(path.join(workspace, 'ridorivo-sim.scenario'), 'se-partial,se-step-ms=5\n');

const host = spawn(hostBin, [], { cwd: workspace, env, stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => createInterface({ input: host.stdout }).once('line', (l) => resolve(l.trim())));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.addInitScript(() => localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(url);
  await page.getByTestId('nav-secure-erase').click();
  await page.evaluate(() => document.fonts.ready);

  // Preview of a disk-list generation whose plan meets an existing file.
  await page.getByLabel('Multi target (system list)').check();
  await page.getByTestId('wf-next').click();
  await page.locator('#systemList').fill('systems.txt');
  await page.locator('#diskListFile').fill('rack.json');
  await page.getByTestId('wf-preview-btn').click();
  await page.getByTestId('disk-plan').waitFor();
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(out, 'sanitization-preview.png') });

  // Result of an erase of the list in which one disk fails.
  await page.getByTestId('wf-back').click();
  await page.getByTestId('wf-back').click();
  await page.getByLabel('System decommission and secure erase by disk list').check();
  await page.getByTestId('wf-next').click();
  await page.locator('#diskListFile').fill('erase.json');
  await page.getByTestId('wf-preview-btn').click();
  await page.getByTestId('disks-to-erase').waitFor();
  await page.getByTestId('wf-run').click();
  await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
  await page.getByTestId('result-heading').waitFor({ timeout: 60_000 });
  await page.waitForTimeout(600);
  await page.evaluate(() => document.querySelector('.page__work')?.scrollTo(0, 0));
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(out, 'sanitization-result.png') });
} finally {
  await browser.close();
  host.kill('SIGINT');
  rmSync(workspace, { recursive: true, force: true });
}
