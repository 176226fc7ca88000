// Takes the documentation screenshots of the shell and the shared components
// from the component lab with the mock bridge:
//   node tests/e2e/ui-lab/screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { createRequire } from 'node:module';
import { mkdtemp, readFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import labBuilder from './build-lab.cjs';
const { buildLab, LAB_HTML } = labBuilder;

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../../..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { chromium } = require('@playwright/test');

const out = path.resolve(process.argv[2] ?? path.join(repo, 'docs/screenshots'));
const dist = await mkdtemp(path.join(os.tmpdir(), 'ui-lab-'));
await buildLab(dist, { mock: true });

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, colorScheme: process.env.ORVIK_COLOR_SCHEME ?? 'dark' });
await context.route('http://ui.lab/**', async (route) => {
  const name = new URL(route.request().url()).pathname.slice(1) || 'index.html';
  if (name === 'index.html') return route.fulfill({ contentType: 'text/html', body: LAB_HTML });
  const file = name === 'lab.css' ? path.join(dist, 'lab.css') : path.join(dist, name);
  const type = name.endsWith('.js') ? 'text/javascript' : name.endsWith('.css') ? 'text/css' : 'font/woff2';
  try {
    return route.fulfill({ contentType: type, body: await readFile(file) });
  } catch {
    return route.fulfill({ status: 404, body: '' });
  }
});
const page = await context.newPage();
page.on('pageerror', (e) => console.error('page error:', e.message));
await page.addInitScript(() => localStorage.setItem('orvik-gui-tour-v1-complete', '1'));

const shot = (name) => page.screenshot({ path: path.join(out, name) });

await page.goto('http://ui.lab/index.html?auth=1');
await page.getByText('Backend proxy server connected').waitFor();
await page.evaluate(() => document.fonts.ready);
await shot('shell.png');

await page.getByTestId('nav-local-update').click();
await page.getByTestId('confirm').click();
await page.getByTestId('confirm-dialog').waitFor();
await page.waitForTimeout(400);
await shot('dialog.png');
await page.keyboard.press('Escape');

await page.getByTestId('pick-save-xml').click();
await page.getByText('orviksvcrc.xml', { exact: true }).first().waitFor();
await page.getByText('site-b.XML').click();
await page.waitForTimeout(300);
await shot('file-picker.png');
await page.keyboard.press('Escape');

await page.getByTestId('fail-a').click();
await page.locator('[data-card-toggle]').click();
await page.locator('.error-card summary').click();
await page.mouse.move(0, 0);
await page.waitForTimeout(500);
await shot('error-card.png');

await page.getByTestId('nav-wizard').click();
await page.getByTestId('take-tour').click();
await page.getByTestId('tour-next').click();
await shot('tour.png');

await browser.close();
console.log(`screenshots in ${out}`);
