// The History screen through the browser host and the simulator: a disk-list
// generation and a partly failed erase found in History newest first, filtered,
// opened, and both report formats saved through the save picker.
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Page } from '@playwright/test';
import { expect, skipTour, startHost, test, type HostRun } from './ui-lab/fixtures';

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

async function facade<T>(page: Page, op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([name, a]) => {
      const app = (window as unknown as { guiapp: { App: Record<string, (...x: unknown[]) => Promise<unknown>> } }).guiapp.App;
      return app[name as string]!(...(a as unknown[]));
    },
    [op, args] as const,
  ) as Promise<T>;
}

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
  const disks = detail.getByTestId('history-disks').locator('tbody tr');
  await expect(disks).toHaveCount(4);
  await expect(disks.last()).toContainText('Failed');
  await expect(detail.getByTestId('history-command')).toContainText('--erase_file disks.json');
  await expect(page.locator('body')).not.toContainText(SECRET);
  await page.screenshot({ path: path.join(process.env['ORVIK_E2E_OUT'] ?? host.workspace, 'history-screen.png'), fullPage: true });

  const record = await facade<{ record: { startedAt: string; disks: { serialNumber: string }[] } }>(
    page, 'GetRunRecord', erase.historyId,
  );
  const stamp = record.record.startedAt.replace(/[^0-9T]/g, '').replace('T', '-');

  await detail.getByTestId('history-export-html').click();
  const htmlPath = await saveHere(page, `secure-erase-report-${stamp}.html`);
  await expect(detail.getByTestId('history-export-done')).toContainText(htmlPath);
  const html = await readFile(htmlPath, 'utf8');
  expect(html).toContain('Erasure report');
  expect(html).toContain('System 10.0.0.1');
  expect(html).toContain('System 10.0.0.2');
  for (const d of record.record.disks) expect(html).toContain(d.serialNumber);
  expect(html).not.toContain(SECRET);
  expect(html).not.toMatch(/<script|src=|href=/);

  await detail.getByTestId('history-export-json').click();
  const jsonPath = await saveHere(page, `secure-erase-report-${stamp}.json`);
  await expect(detail.getByTestId('history-export-done')).toContainText(jsonPath);
  const text = await readFile(jsonPath, 'utf8');
  expect(text).not.toContain(SECRET);
  const json = JSON.parse(text) as { id: string; disks: { result: string }[]; targets: unknown[] };
  expect(json.id).toBe(erase.historyId);
  expect(json.disks.map((d) => d.result)).toEqual(['Success', 'Success', 'Success', 'Failed']);
  expect(json.targets).toHaveLength(2);

  // Opened offline as a file, the report shows its disk tables.
  await page.goto(`file://${htmlPath}`);
  await expect(page.getByRole('heading', { name: 'Secure erase report' })).toBeVisible();
  await expect(page.locator('table')).toHaveCount(4);
  await page.screenshot({ path: path.join(process.env['ORVIK_E2E_OUT'] ?? host.workspace, 'history-report.png'), fullPage: true });
});
