// The erasure certificate through the browser host and the simulator: a
// three-system erase with one failed disk, its certificate exported from
// History (the first export asks who issues it, a second export to the same
// file asks before replacing it), its content checked against the run (operator,
// totals, every serial number, the fingerprint History shows), the JSON copy
// checked against its fingerprint, and the browser's print to PDF offered in a
// new tab.
import { createHash } from 'node:crypto';
import { mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { expect, facade, skipTour, startHost, test, type HostRun } from './ui-lab/fixtures';

let host: HostRun;
const out = () => process.env['ORVIK_E2E_OUT'] ?? host.workspace;
// ORVIK_SCREENSHOTS=docs/screenshots refreshes the certificate's picture in the docs.
const shots = () => process.env['ORVIK_SCREENSHOTS'] ?? out();

const writeScenario = (words: string) => writeFile(path.join(host.workspace, 'ridorivo-sim.scenario'), `${words}\n`);

test.beforeAll(async () => {
  host = await startHost({ withTool: true });
  await writeFile(path.join(host.workspace, 'systems.txt'), '10.0.0.1 admin pw-1\n10.0.0.2 admin pw-2\n10.0.0.3 admin pw-3\n');
  await mkdir(path.join(host.workspace, 'out'), { recursive: true });
});
test.afterAll(async () => {
  await host.stop();
});

/** The record's canonical JSON as the history stores it: compact, members sorted by name. */
function canonical(v: unknown): string {
  if (Array.isArray(v)) return `[${v.map(canonical).join(',')}]`;
  if (v && typeof v === 'object') {
    const o = v as Record<string, unknown>;
    return `{${Object.keys(o).sort().map((k) => `${JSON.stringify(k)}:${canonical(o[k])}`).join(',')}}`;
  }
  return JSON.stringify(v);
}

test('a three-system erase with one failed disk gets a certificate that matches its record', async ({ page }) => {
  await writeScenario('se-step-ms=1,se-partial');
  await skipTour(page);
  await page.goto(host.url);
  const request = { isSingle: false, systemList: 'systems.txt', diskListFile: 'out/disks.json' };
  expect((await facade<{ ok: boolean }>(page, 'RunSecureErase', { ...request, isEraseAction: false, isOverwrite: true })).ok).toBe(true);
  const erase = await facade<{ ok: boolean; historyId?: string }>(page, 'RunSecureErase', { ...request, isEraseAction: true });
  expect(erase.ok).toBe(false); // se-partial: the last disk fails
  const serials: string[] = [];
  for (const ip of ['10.0.0.1', '10.0.0.2', '10.0.0.3']) {
    const list = await readFile(path.join(host.workspace, `out/disks.json.${ip}`), 'utf8');
    serials.push(...[...list.matchAll(/"SN"\s*:\s*"([^"]+)"/g)].map((m) => m[1]!));
  }
  expect(serials).toHaveLength(6);

  await page.getByTestId('nav-history').click();
  const row = page.locator(`[data-testid="history-row"][data-run-id="${erase.historyId}"]`);
  await row.getByTestId('history-open').click();
  const detail = page.getByTestId('history-detail');
  const fingerprint = (await detail.getByTestId('history-fingerprint').textContent())!.trim();
  expect(fingerprint).toMatch(/^[0-9a-f]{64}$/);
  await expect(detail).toContainText('NVMe Sanitize (Crypto Erase)');
  await expect(page.getByTestId('history-operator')).toContainText('asked at the first export');

  // The first export asks who issues the certificate; the name is required.
  await detail.getByTestId('history-export-html').click();
  const who = page.getByTestId('report-operator-dialog');
  await who.getByTestId('report-operator-ok').click();
  await expect(who).toContainText("Enter the operator's name.");
  await who.getByTestId('report-operator-name').fill('Ana Tech');
  await who.getByTestId('report-operator-org').fill('Orvik Lab');
  await who.getByTestId('report-operator-ok').click();
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-filename')).toHaveValue(/^secure-erase-certificate-\d{8}-\d{6}\.html$/);
  const name = await picker.getByTestId('picker-filename').inputValue();
  await picker.getByTestId('picker-confirm').click();
  const htmlPath = path.join(host.workspace, name);
  await expect(detail.getByTestId('history-export-done')).toHaveText(`Report saved to ${htmlPath}`);
  await expect(page.getByTestId('history-operator')).toContainText('Reports are issued by Ana Tech, Orvik Lab.');

  const html = await readFile(htmlPath, 'utf8');
  for (const want of [
    '<h1>Secure erase certificate</h1>',
    '<th>Operator</th><td>Ana Tech</td>',
    '<th>Organisation</th><td>Orvik Lab</td>',
    '<th>Disks erased</th><td class="ok">5</td>',
    '<th>Disks failed</th><td class="bad">1</td>',
    '<th>Not attempted</th><td class="">0</td>',
    '<th>Erase method</th><td>NVMe Sanitize (Crypto Erase)</td>',
    '<th>Tool version</th><td>not reported</td>',
    'System 10.0.0.3',
    fingerprint,
  ]) {
    expect(html).toContain(want);
  }
  for (const sn of serials) expect(html).toContain(sn);
  expect(html).toMatch(/<th>Host<\/th><td>[^<]+<\/td>/);
  expect(html).toMatch(/<th>Application<\/th><td>Orvik Service GUI \d+\.\d+\.\d+<\/td>/);

  // A second export to the same file asks in the danger style; Cancel keeps the first.
  const first = await stat(htmlPath);
  await detail.getByTestId('history-export-html').click();
  await expect(picker.getByTestId('picker-filename')).toHaveValue(name);
  await picker.getByTestId('picker-confirm').click();
  const ask = page.getByTestId('confirm-dialog');
  await expect(ask.locator('.dialog__message')).toHaveText(`${htmlPath} already exists. Replace it?`);
  await expect(ask.locator('[data-role="confirm"]')).toHaveText('Overwrite');
  await expect(ask.locator('[data-role="confirm"]')).toHaveClass(/btn--danger/);
  await expect(ask.locator('[data-role="cancel"]')).toBeFocused();
  await ask.locator('[data-role="cancel"]').click();
  await expect(ask).toHaveCount(0);
  await expect(detail.getByTestId('history-export-done')).toHaveCount(0);
  expect((await stat(htmlPath)).mtimeMs).toBe(first.mtimeMs);
  await detail.getByTestId('history-export-html').click();
  await picker.getByTestId('picker-confirm').click();
  await ask.locator('[data-role="confirm"]').click();
  await expect(detail.getByTestId('history-export-done')).toHaveText(`Report saved to ${htmlPath}`);

  // The JSON copy can be checked: its record hashes to the fingerprint it states.
  await detail.getByTestId('history-export-json').click();
  const jsonName = name.replace(/\.html$/, '.json');
  await expect(picker.getByTestId('picker-filename')).toHaveValue(jsonName);
  await picker.getByTestId('picker-confirm').click();
  await expect(detail.getByTestId('history-export-done')).toContainText(jsonName);
  const doc = JSON.parse(await readFile(path.join(host.workspace, jsonName), 'utf8')) as {
    fingerprint: string;
    record: unknown;
    totals: unknown;
    operator: unknown;
  };
  expect(doc.fingerprint).toBe(fingerprint);
  expect(createHash('sha256').update(canonical(doc.record)).digest('hex')).toBe(fingerprint);
  expect(doc.totals).toEqual({ erased: 5, failed: 1, notAttempted: 0 });
  expect(doc.operator).toEqual({ name: 'Ana Tech', organisation: 'Orvik Lab' });

  // The browser host has no PDF writer: the report opens in a new tab to be printed.
  await expect(detail.getByTestId('history-export-pdf')).toHaveCount(0);
  const [tab] = await Promise.all([page.waitForEvent('popup'), detail.getByTestId('history-print').click()]);
  await expect(detail.getByTestId('history-export-done')).toContainText('choose "Save as PDF"');
  await expect(tab.getByRole('heading', { name: 'Secure erase certificate' })).toBeVisible();
  await expect(tab.locator('code.fingerprint')).toHaveText(fingerprint);
  await tab.setViewportSize({ width: 1000, height: 900 });
  await tab.screenshot({ path: path.join(shots(), 'erasure-certificate.png'), fullPage: true });
  await page.screenshot({ path: path.join(out(), 'history-certificate.png'), fullPage: true });
});

test('as a technician would: an erase from the Sanitization screen, a decommission refused meanwhile, its certificate exported twice', async ({ page, browser }) => {
  test.setTimeout(120_000);
  // Slow enough progress for a second window to try the same systems meanwhile.
  await writeScenario('se-step-ms=80,se-partial');
  await skipTour(page);
  await page.addInitScript(() =>
    window.localStorage.setItem('orvik.reportOperator', JSON.stringify({ name: 'Ana Tech', organisation: 'Orvik Lab' })),
  );
  await page.goto(host.url);
  expect((await facade<{ ok: boolean }>(page, 'RunSecureErase', {
    isSingle: false, systemList: 'systems.txt', diskListFile: 'out/disks.json', isEraseAction: false, isOverwrite: true,
  })).ok).toBe(true);
  await page.getByTestId('nav-secure-erase').click();
  await page.getByLabel('Multi target (system list)').check();
  await page.getByLabel('System decommission and secure erase by disk list').check();
  await page.getByTestId('wf-next').click();
  await page.locator('#systemList').fill('systems.txt');
  await page.locator('#diskListFile').fill('out/disks.json');
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('disks-to-erase').locator('tbody tr')).toHaveCount(6);
  await page.getByTestId('wf-run').click();
  const dialog = page.getByTestId('confirm-dialog');
  await dialog.getByTestId('confirm-typed').fill('3');
  await dialog.locator('[data-role="confirm"]').click();
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'running');

  // A browser window beside it asks to decommission the same list: refused, the tool not started.
  const other = await browser.newPage();
  await other.goto(host.url);
  const refused = await facade<{ ok: boolean; error?: string }>(other, 'RunDecomServer', {
    isSingle: false, isDecom: true, systemList: 'systems.txt', diskListFile: 'out/disks.json',
  });
  expect(refused.ok).toBe(false);
  expect(refused.error).toMatch(/secure erase/i);
  expect(refused.error).toContain('10.0.0.1');
  await other.close();

  await expect(page.getByTestId('result-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Erase failed', { timeout: 60_000 });
  await page.getByTestId('wf-export-report').click();
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-filename')).toHaveValue(/^secure-erase-certificate-\d{8}-\d{6}\.html$/);
  const name = await picker.getByTestId('picker-filename').inputValue();
  await picker.getByTestId('picker-confirm').click();
  const saved = path.join(host.workspace, name);
  await expect(page.getByTestId('wf-export-report-done')).toHaveText(`Report saved to ${saved}`);
  const html = await readFile(saved, 'utf8');
  expect(html).toContain('<th>Operator</th><td>Ana Tech</td>');
  expect(html).toContain('<th>Disks failed</th><td class="bad">1</td>');

  // The second export of the same run asks before replacing the first.
  await page.getByTestId('wf-export-report').click();
  await picker.getByTestId('picker-confirm').click();
  const ask = page.getByTestId('confirm-dialog');
  await expect(ask.locator('.dialog__message')).toHaveText(`${saved} already exists. Replace it?`);
  await page.screenshot({ path: path.join(out(), 'certificate-replace.png') });
  await ask.locator('[data-role="confirm"]').click();
  await expect(page.getByTestId('wf-export-report-done')).toHaveText(`Report saved to ${saved}`);
  await page.screenshot({ path: path.join(out(), 'certificate-result-step.png'), fullPage: true });
});
