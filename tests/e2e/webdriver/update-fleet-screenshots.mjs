// The list-update screenshots of tests/e2e/update-fleet-screenshots.mjs, taken in
// the desktop window (WebKitGTK) under WebKitWebDriver: the dry run of five systems
// with one unreachable, the live progress of a 20-system run and the result of a
// 50-system run filtered to its failures, as docs/screenshots/desktop-remote-update-*.png.
//
// Needs xdotool and ImageMagick's import.
//   dbus-run-session -- xvfb-run -a -s '-screen 0 1280x1024x24' node tests/e2e/webdriver/update-fleet-screenshots.mjs [OUTDIR]
// ORVIK_DESKTOP_APP and ORVIK_SIM name the binaries (default: build/).
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startWindow } from './window-driver.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { By, Key, until } = require('selenium-webdriver');

const out = path.resolve(process.argv[2] ?? path.join(repo, 'docs/screenshots'));
const appBinary = process.env.ORVIK_DESKTOP_APP ?? path.join(repo, 'build/orvik-service-gui');
const simBinary = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');
for (const bin of [appBinary, simBinary]) if (!existsSync(bin)) throw new Error(`${bin} is missing: build first`);

const list = (n) => Array.from({ length: n }, (_, i) => `192.0.2.${i + 1} admin pw${i + 1}`).join('\n') + '\n';
const workspace = mkdtempSync(path.join(os.tmpdir(), 'orvik-window-shots-'));
const home = path.join(workspace, 'home');
mkdirSync(home);
copyFileSync(simBinary, path.join(workspace, 'ridorivo'));
for (const name of ['orviksvcrc.xml', 'five_systems.txt']) copyFileSync(path.join(repo, 'demo', name), path.join(workspace, name));
writeFileSync(path.join(workspace, 'twenty.txt'), list(20));
writeFileSync(path.join(workspace, 'fifty.txt'), list(50));
const scenario = (words) => writeFileSync(path.join(workspace, 'ridorivo-sim.scenario'), `${words}\n`);
scenario('ru-unreachable=3');

const { driver, driverProcess } = await startWindow({
  appBinary,
  driverBinary: process.env.ORVIK_WEBDRIVER ?? '/usr/bin/WebKitWebDriver',
  workspace,
  home,
});

const step = (what) => process.env.ORVIK_SHOTS_TRACE && console.log(new Date().toISOString(), what);
const css = (id) => By.css(`[data-testid="${id}"]`);
const shown = async (id, timeout = 30_000) => {
  const el = await driver.wait(until.elementLocated(css(id)), timeout);
  await driver.wait(until.elementIsVisible(el), timeout);
  return el;
};
const click = async (id) => {
  step(`click ${id}`);
  await (await shown(id)).click();
};
const fill = async (selector, text) => {
  const el = await driver.findElement(By.css(selector));
  await el.clear();
  await el.sendKeys(text, Key.TAB);
};
const top = () =>
  step('scroll to the top') ||
  driver.executeScript(() => {
    for (const el of document.querySelectorAll('*')) if (el.scrollTop > 0) el.scrollTop = 0;
  });
// The window as the X server shows it (WebKitWebDriver's own screenshot waits
// forever for a snapshot under Xvfb).
const shot = async (name) => {
  await driver.sleep(400);
  step(`screenshot ${name}`);
  const id = execFileSync('xdotool', ['search', '--name', '^Orvik Service GUI$'], { encoding: 'utf8' }).trim().split('\n')[0];
  execFileSync('import', ['-window', id, path.join(out, name)]);
  console.log(`wrote ${path.join(out, name)}`);
};
const toOption = async (file) => {
  await click('nav-remote-update');
  await click('remoteInterface-button');
  await driver.findElement(By.xpath('//*[@role="option"][normalize-space()="(Multi) OOB"]')).click();
  await click('wf-next');
  await shown('field-systemList');
  await fill('#systemList', file);
  await click('wf-next');
  await shown('bundle-availability');
};
const dryRunThenRun = async () => {
  await click('wf-preview-btn');
  await shown('preview-heading');
  await click('wf-run');
  await (await driver.wait(until.elementLocated(By.css('[data-testid="confirm-dialog"] [data-role="confirm"]')), 10_000)).click();
};

try {
  // The first-run tour of a fresh home.
  const tour = await shown('tour-card', 10_000);
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await driver.wait(until.stalenessOf(tour), 5000);

  await toOption('five_systems.txt');
  await click('wf-preview-btn');
  await shown('preview-target-table');
  await top();
  await shot('desktop-remote-update-dry-run-table.png');

  scenario('ru-fail=5+12,ru-warn=9,ru-slow,ru-steps=3');
  await click('wf-back');
  await click('wf-back');
  await shown('field-systemList');
  await fill('#systemList', 'twenty.txt');
  await click('wf-next');
  await shown('bundle-availability');
  await dryRunThenRun();
  await shown('live-progress');
  await driver.wait(
    async () => Number(await driver.executeScript(() => document.querySelector('[data-testid="live-done"]')?.textContent)) >= 11,
    120_000,
  );
  await top();
  await shot('desktop-remote-update-live-progress.png');
  await shown('result-heading', 120_000);

  scenario('ru-fail=7+21+33,ru-warn=40+41,no-pause');
  await click('wf-done');
  await click('wf-next');
  await shown('field-systemList');
  await fill('#systemList', 'fifty.txt');
  await click('wf-next');
  await shown('bundle-availability');
  await dryRunThenRun();
  await shown('result-heading', 90_000);
  await (await driver.findElement(By.css('[data-testid="targets"] [data-testid="status-filter-error"]'))).click();
  await top();
  await shot('desktop-remote-update-result-filtered.png');
} finally {
  await driver.quit().catch(() => undefined);
  if (driverProcess.exitCode === null) driverProcess.kill('SIGTERM');
  rmSync(workspace, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
}
