// The History screen through the browser host and the simulator: a disk-list
// generation and a partly failed erase found in History newest first, filtered,
// opened, and both report formats saved through the save picker (the erase's
// report is its certificate: the first export asks who issues it).
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Page } from '@playwright/test';
import { expect, facade, skipTour, startHost, test, type HostRun } from './ui-lab/fixtures';

const SECRET = 'Hist0ry-Secret';
let host: HostRun;

test.beforeAll(async () => {
  host = await startHost({ withTool: true });
  await writeFile(path.join(host.workspace, 'systems.txt'), `10.0.0.1 admin ${SECRET}\n10.0.0.2 admin other-pw\n`);
  await writeFile(path.join(host.workspace, 'ridorivo-sim.scenario'), 'se-step-ms=1,se-partial\n');
});
test.afterAll(async () => {
  await host.stop();
});

async function saveHere(page: Page, suggested: string): Promise<string> {
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-filename')).toHaveValue(suggested);
  await picker.getByTestId('picker-confirm').click();
  return path.join(host.workspace, suggested);
}

test('an erase is found in History, opened and exported as HTML and JSON', async ({ page }) => {
  await skipTour(page);
  await page.goto(host.url);
  await expect(page.getByTestId('nav-history')).toBeVisible();

  const request = { isSingle: false, systemList: 'systems.txt', diskListFile: 'disks.json' };
  const gen = await facade<{ ok: boolean; historyId?: string }>(page, 'RunSecureErase', { ...request, isEraseAction: false });
  expect(gen.ok).toBe(true);
  const erase = await facade<{ ok: boolean; historyId?: string }>(page, 'RunSecureErase', { ...request, isEraseAction: true });
  expect(erase.ok).toBe(false); // se-partial: the last disk fails
  expect(erase.historyId).toBeTruthy();

  await page.getByTestId('nav-history').click();
  const rows = page.getByTestId('history-row');
  await expect(rows).toHaveCount(2);
  // Newest first: the erase, then the generation.
  await expect(rows.nth(0)).toHaveAttribute('data-operation', 'secure-erase');
  await expect(rows.nth(0)).toHaveAttribute('data-result', 'failed');
  await expect(rows.nth(1)).toHaveAttribute('data-operation', 'disk-list');

  await page.getByTestId('history-filter-operation').selectOption('disk-list');
  await expect(rows).toHaveCount(1);
  await expect(rows.nth(0)).toHaveAttribute('data-operation', 'disk-list');
  await page.getByTestId('history-filter-operation').selectOption('');
  await page.getByTestId('history-filter-result').selectOption('failed');
  await expect(rows).toHaveCount(1);
  await expect(rows.nth(0)).toHaveAttribute('data-run-id', erase.historyId!);

  await rows.nth(0).getByTestId('history-open').click();
  const detail = page.getByTestId('history-detail');
  await expect(detail.getByTestId('history-target')).toHaveCount(2);
  // Failed first, in the targets as in the disks.
  await expect(detail.getByTestId('history-target').first()).toHaveAttribute('data-target', '10.0.0.2');
  const disks = detail.getByTestId('history-disks').locator('tbody tr');
  await expect(disks).toHaveCount(4);
  await expect(disks.first()).toContainText('Failed');
  await expect(detail.getByTestId('history-command')).toContainText('--erase_file disks.json');
  await expect(page.locator('body')).not.toContainText(SECRET);
  await page.screenshot({ path: path.join(process.env['ORVIK_E2E_OUT'] ?? host.workspace, 'history-screen.png'), fullPage: true });

  const record = await facade<{ record: { startedAt: string; disks: { serialNumber: string }[] } }>(
    page, 'GetRunRecord', erase.historyId,
  );
  const stamp = record.record.startedAt.replace(/[^0-9T]/g, '').replace('T', '-');

  await detail.getByTestId('history-export-html').click();
  // No operator remembered yet: the certificate asks who issues it.
  const who = page.getByTestId('report-operator-dialog');
  await who.getByTestId('report-operator-name').fill('Ana Tech');
  await who.getByTestId('report-operator-org').fill('Orvik Lab');
  await who.getByTestId('report-operator-ok').click();
  const htmlPath = await saveHere(page, `secure-erase-certificate-${stamp}.html`);
  await expect(detail.getByTestId('history-export-done')).toContainText(htmlPath);
  const html = await readFile(htmlPath, 'utf8');
  expect(html).toContain('Erasure report');
  expect(html).toContain('<td>Ana Tech</td>');
  expect(html).toContain('System 10.0.0.1');
  expect(html).toContain('System 10.0.0.2');
  for (const d of record.record.disks) expect(html).toContain(d.serialNumber);
  expect(html).not.toContain(SECRET);
  expect(html).not.toMatch(/<script|src=|href=/);

  await detail.getByTestId('history-export-json').click();
  // Remembered: the second export asks no more.
  const jsonPath = await saveHere(page, `secure-erase-certificate-${stamp}.json`);
  await expect(detail.getByTestId('history-export-done')).toContainText(jsonPath);
  const text = await readFile(jsonPath, 'utf8');
  expect(text).not.toContain(SECRET);
  const json = JSON.parse(text) as {
    record: { id: string; disks: { result: string }[]; targets: unknown[] };
    operator: { name: string };
  };
  expect(json.record.id).toBe(erase.historyId);
  expect(json.record.disks.map((d) => d.result)).toEqual(['Success', 'Success', 'Success', 'Failed']);
  expect(json.record.targets).toHaveLength(2);
  expect(json.operator.name).toBe('Ana Tech');

  // Opened offline as a file, the report shows its disk tables.
  await page.goto(`file://${htmlPath}`);
  await expect(page.getByRole('heading', { name: 'Secure erase certificate' })).toBeVisible();
  // Run facts, totals, targets and one disk table per system.
  await expect(page.locator('table')).toHaveCount(5);
  await page.screenshot({ path: path.join(process.env['ORVIK_E2E_OUT'] ?? host.workspace, 'history-report.png'), fullPage: true });
});

test('after an erase, History finds it by a disk serial number, opens it and exports its report', async ({ page }) => {
  await skipTour(page);
  await page.addInitScript(() =>
    window.localStorage.setItem('orvik.reportOperator', JSON.stringify({ name: 'Ana Tech', organisation: '' })),
  );
  await page.goto(host.url);
  const erase = await facade<{ ok: boolean; historyId?: string }>(page, 'RunSecureErase', {
    isSingle: false, systemList: 'systems.txt', diskListFile: 'disks.json', isEraseAction: true,
  });
  expect(erase.historyId).toBeTruthy();
  const record = await facade<{ record: { startedAt: string; disks: { target: string; diskName: string; serialNumber: string }[] } }>(
    page, 'GetRunRecord', erase.historyId,
  );
  const disk = record.record.disks.find((d) => d.target === '10.0.0.2')!;
  expect(disk).toBeTruthy();

  await page.getByTestId('nav-history').click();
  // A technician types the serial number from the disk's label, in any case.
  await page.getByTestId('history-filter-serial').fill(disk.serialNumber.toLowerCase());
  await page.getByTestId('history-filter-serial').press('Enter');
  // The disk was listed by the generation and erased twice (by the earlier test and this one).
  const found = page.getByTestId('history-found-disk');
  await expect(found).toHaveCount(3);
  await expect(page.getByTestId('history-row')).toHaveCount(3);
  await expect(found.first()).toHaveAttribute('data-run-id', erase.historyId!);
  await expect(found.first()).toContainText(disk.serialNumber);
  await expect(found.first()).toContainText('10.0.0.2');
  await expect(found.first()).toContainText('Secure erase');
  await expect(found.last()).toContainText('listed');

  await found.first().getByTestId('history-found-open').click();
  const detail = page.getByTestId('history-detail');
  await expect(page.getByTestId('history-row').first()).toHaveClass(/is-selected/);
  await expect(detail.getByTestId('history-disks')).toContainText(disk.serialNumber);
  await page.getByTestId('history-found-disks').screenshot({ path: path.join(process.env['ORVIK_E2E_OUT'] ?? host.workspace, 'history-found.png') });

  const stamp = record.record.startedAt.replace(/[^0-9T]/g, '').replace('T', '-');
  await found.first().getByTestId('history-found-export').click();
  const htmlPath = await saveHere(page, `secure-erase-certificate-${stamp}.html`);
  await expect(detail.getByTestId('history-export-done')).toContainText(htmlPath);
  const html = await readFile(htmlPath, 'utf8');
  expect(html).toContain(disk.serialNumber);
  expect(html).toContain(erase.historyId!);
  expect(html).not.toContain(SECRET);

  // A system address finds every run on it; a serial number that no disk has, nothing.
  await page.getByTestId('history-clear').click();
  await page.getByTestId('history-filter-system').fill('10.0.0.2');
  await page.getByTestId('history-search').click();
  await expect(page.getByTestId('history-row')).toHaveCount(3);
  await page.getByTestId('history-filter-system').fill('');
  await page.getByTestId('history-filter-serial').fill('NO-SUCH-DISK');
  await page.getByTestId('history-filter-serial').press('Enter');
  await expect(page.getByTestId('history-empty')).toHaveText('No run matches the search.');
  await page.screenshot({ path: path.join(process.env['ORVIK_E2E_OUT'] ?? host.workspace, 'history-search.png'), fullPage: true });
});

test('records older than a day are deleted only after the user confirms', async ({ page }) => {
  await skipTour(page);
  await page.goto(host.url);
  await page.getByTestId('nav-history').click();
  const rows = page.getByTestId('history-row');
  await expect(rows).toHaveCount(3);
  const tomorrow = new Date(Date.now() + 86_400_000).toISOString().slice(0, 10);
  await page.getByTestId('history-delete-before').fill(tomorrow);

  await page.getByTestId('history-delete').click();
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog).toContainText(`Delete the records of 3 runs started before ${tomorrow} (UTC)?`);
  await expect(dialog.locator('[data-role="confirm"]')).toHaveText('Delete 3 runs');
  await dialog.locator('[data-role="cancel"]').click();
  await expect(dialog).toHaveCount(0);
  await page.getByTestId('history-refresh').click();
  await expect(rows).toHaveCount(3);

  await page.getByTestId('history-delete').click();
  await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
  await expect(page.getByTestId('history-delete-done')).toContainText('Deleted the records of 3 run(s)');
  await expect(page.getByTestId('history-empty')).toHaveText('No runs recorded yet.');
});
