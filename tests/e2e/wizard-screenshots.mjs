// Takes the documentation screenshots of the wizard with the browser host and the
// simulator in a temporary workspace:
//   node tests/e2e/wizard-screenshots.mjs [OUTDIR]   (default docs/screenshots)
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
writeFileSync(path.join(workspace, 'systems.txt'), '10.20.0.11 admin pw\n10.20.0.12 admin pw\n10.20.0.13 admin pw\n');
const env = { ...process.env, HOME: home, APPDATA: home };
delete env.RIDORIVO_SIM_SCENARIO;
delete env.RIDORIVO_SIM_RECORD;
execFileSync(path.join(workspace, 'ridorivo'), ['-c', 'SecureErase', '--no_banner', '-l', 'systems.txt', '--list', '--file', 'erase.json'], { cwd: workspace, env });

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
  await page.evaluate(() => document.fonts.ready);

  // The task choice of a workspace without an RC file: the callout leads to RC Setting.
  await page.getByTestId('rc-missing').waitFor();
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(out, 'wizard-tasks.png') });

  // The confirmation of a secure erase of a system list, with its danger question.
  await page.getByTestId('task-sanitize').click();
  await page.getByTestId('scope-multi').click();
  await page.locator('#systemList').fill('systems.txt');
  await page.getByTestId('wz-next').click();
  await page.getByTestId('action-secure-erase').click();
  await page.locator('#diskListFile').fill('erase.json');
  await page.getByTestId('wz-next').click();
  await page.getByTestId('preview-text').waitFor();
  await page.getByTestId('wz-run').click();
  await page.getByTestId('confirm-dialog').waitFor();
  // Pressing Run brought the footer into view; show the step from its top.
  await page.evaluate(() => document.querySelectorAll('main, .page, .page__work').forEach((el) => el.scrollTo(0, 0)));
  await page.waitForTimeout(400);
  await page.screenshot({ path: path.join(out, 'wizard-sanitize-confirm.png') });
} finally {
  await browser.close();
  host.kill('SIGINT');
  rmSync(workspace, { recursive: true, force: true });
}
