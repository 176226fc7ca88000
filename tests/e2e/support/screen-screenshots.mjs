// Takes the documentation screenshots of the Backend Access and BundleSync screens
// from the real page, the browser host and the simulator over the demo workspace:
//   node tests/e2e/support/screen-screenshots.mjs [OUTDIR]   (default docs/screenshots)
// The host and simulator come from build/ unless ORVIK_WEB_HOST and ORVIK_SIM name them.
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { copyFile, mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../../..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { chromium } = require('@playwright/test');
const out = path.resolve(process.argv[2] ?? path.join(repo, 'docs/screenshots'));
const hostBin = process.env.ORVIK_WEB_HOST ?? path.join(repo, 'build/orvik-service-gui-web');
const simBin = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');

const ws = await mkdtemp(path.join(os.tmpdir(), 'orvik-shots-'));
await mkdir(path.join(ws, 'home'));
await copyFile(simBin, path.join(ws, 'ridorivo'));
for (const f of ['orviksvcrc.xml', 'bundlesync-orviksvcrc.xml', 'ridorivo-sim-users.json']) {
  await copyFile(path.join(repo, 'demo', f), path.join(ws, f));
}
const env = { ...process.env, HOME: path.join(ws, 'home'), APPDATA: path.join(ws, 'home'), RIDORIVO_SIM_SCENARIO: '' };
execFileSync('./ridorivo', ['-c', 'BundleSync', '--no_banner', '--action', 'pull_all', '--ppm', 'SYS-A221-TN,SYS-B441-GE',
  '--mirror_file', 'demo-mirror.zip', '--overwrite'], { cwd: ws, env });
const host = spawn(hostBin, [], { cwd: ws, env, stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => createInterface({ input: host.stdout }).once('line', (l) => resolve(l.trim())));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await (await browser.newContext({ viewport: { width: 1024, height: 768 }, colorScheme: process.env.ORVIK_COLOR_SCHEME ?? 'dark' })).newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.addInitScript(() => localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(url);

  // Backend Access: the demo administrator in User Management with the register panel open.
  await page.getByTestId('nav-backend-access').click();
  await page.locator('#ba-username').fill('admin');
  await page.locator('#ba-password').fill('demo-admin');
  await page.getByTestId('login').click();
  await page.getByTestId('user-row').first().waitFor();
  await page.getByTestId('register-toggle').click();
  await page.locator('#ba-reg-username').fill('field tech');
  await page.locator('#ba-reg-email').fill('tech@orvik-demo.test');
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(out, 'backend-access.png') });

  // BundleSync: the result of a pull of all bundles of one PPM.
  await page.getByTestId('nav-bundlesync').click();
  await page.getByTestId('bs-action-button').click();
  await page.getByRole('option', { name: 'Pull All Bundles', exact: true }).click();
  await page.locator('#bs-rc-file').fill('bundlesync-orviksvcrc.xml');
  await page.getByTestId('bs-next').click();
  await page.locator('#bs-mirror-file').fill('pulled.zip');
  await page.getByTestId('bs-pull-method').getByText('PPM', { exact: true }).click();
  await page.locator('#bs-ppm').fill('SYS-A221-TN');
  await page.getByTestId('bs-preview').click();
  await page.getByTestId('bs-run').click();
  await page.getByTestId('confirm-dialog').getByRole('button', { name: 'Run' }).click();
  await page.getByTestId('bs-file-list').waitFor();
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(out, 'bundlesync.png') });
} finally {
  await browser.close();
  host.kill('SIGINT');
  await new Promise((r) => host.once('exit', r));
  await rm(ws, { recursive: true, force: true });
}
console.log(`screenshots written to ${out}`);
