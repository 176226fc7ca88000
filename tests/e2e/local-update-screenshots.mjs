// Takes the documentation screenshots of the Local Update screen with the browser
// host and the simulator in a temporary workspace:
//   node tests/e2e/local-update-screenshots.mjs [OUTDIR]   (default docs/screenshots)
// ORVIK_WEB_HOST and ORVIK_SIM name the binaries (default: build/).
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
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
copyFileSync(path.join(repo, 'demo/orviksvcrc.xml'), path.join(workspace, 'orviksvcrc.xml'));
const env = { ...process.env, HOME: home, APPDATA: home };
delete env.RIDORIVO_SIM_SCENARIO;
delete env.RIDORIVO_SIM_RECORD;

const host = spawn(hostBin, [], { cwd: workspace, env, stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => createInterface({ input: host.stdout }).once('line', (l) => resolve(l.trim())));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1024, height: 860 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.addInitScript(() => localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(url);
  await page.getByTestId('nav-local-update').click();
  await page.evaluate(() => document.fonts.ready);

  // The Option step once the bundles have loaded, with a rollback chosen.
  await page.getByTestId('wf-next').click();
  await page.getByTestId('bundle-availability').waitFor();
  await page.getByLabel('Reboot after update').check();
  await page.getByLabel('Rollback', { exact: true }).check();
  await page.getByTestId('rollbackVersion-button').click();
  await page.getByRole('option').nth(2).click();
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(out, 'local-update-option.png') });

  // The result of the update with its per-target card.
  await page.getByLabel('Rollback', { exact: true }).uncheck();
  await page.getByTestId('wf-preview-btn').click();
  await page.getByTestId('preview-heading').waitFor();
  await page.getByTestId('wf-run').click();
  await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
  await page.getByTestId('result-heading').waitFor({ timeout: 60_000 });
  await page.waitForTimeout(600);
  await page.evaluate(() => document.querySelector('.page__work')?.scrollTo(0, 0));
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(out, 'local-update-result.png') });
} finally {
  await browser.close();
  host.kill('SIGINT');
  rmSync(workspace, { recursive: true, force: true });
}
