// The destructive side of System/Data Sanitization through the browser host and
// the simulator: a target is required before a preview passes, confirmations that
// cannot be mis-pressed, and Run held back while another run works on the systems.
import { execFile } from 'node:child_process';
import { rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Page } from '@playwright/test';
import { expect, simulatorBinary, skipTour, startHost, test, type HostRun } from './ui-lab/fixtures';

const run = promisify(execFile);

let host: HostRun;
test.beforeAll(async () => {
  host = await startHost({ withTool: true });
  await writeFile(path.join(host.workspace, 'systems.txt'), '10.0.0.21\n10.0.0.22\n10.0.0.23\n');
  const env = { ...process.env };
  delete env['RIDORIVO_SIM_SCENARIO'];
  await run(simulatorBinary(), ['-c', 'SecureErase', '--no_banner', '-l', 'systems.txt', '--list', '--file', 'rack.json', '--overwrite'], {
    cwd: host.workspace,
    env,
  });
});
test.afterAll(async () => {
  await host.stop();
});
test.afterEach(async () => {
  await rm(path.join(host.workspace, 'ridorivo-sim.scenario'), { force: true });
});

async function openScreen(page: Page): Promise<void> {
  await skipTour(page);
  await page.goto(host.url);
  await page.getByTestId('nav-secure-erase').click();
  await expect(page.locator('.page-header__title')).toHaveText('System/Data Sanitization');
}

async function eraseList(page: Page, mode: 'Secure Erase' | 'Decommission Server'): Promise<void> {
  await page.getByLabel('Multi target (system list)').check();
  await page.getByLabel('System decommission and secure erase by disk list').check();
  await page.getByText(mode, { exact: true }).click();
  await page.getByTestId('wf-next').click();
  await page.locator('#systemList').fill('systems.txt');
  await page.locator('#diskListFile').fill('rack.json');
  await page.getByTestId('wf-preview-btn').click();
}

test('a preview without its BMC address fails with the field message and starts nothing', async ({ page }) => {
  await openScreen(page);
  const runs: string[] = [];
  page.on('request', (r) => {
    const op = r.url().endsWith('/bridge/call') ? (r.postDataJSON() as { op: string }).op : '';
    if (op.startsWith('Run')) runs.push(op);
  });
  await page.getByLabel('System decommission and secure erase by disk list').check();
  await page.getByTestId('wf-next').click();
  await page.locator('#bmcUsername').fill('admin');
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.locator('.error-card').first()).toContainText('BMC IP is required.');
  await expect(page.locator('[data-testid="wf-run"]:enabled')).toHaveCount(0);
  expect(runs).toEqual([]);
});

test('an erase of three systems asks for their number, starts on Cancel and ignores Enter', async ({ page }) => {
  await openScreen(page);
  await eraseList(page, 'Secure Erase');
  await expect(page.getByTestId('disks-to-erase').locator('tbody tr')).toHaveCount(6);
  await page.getByTestId('wf-run').click();
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__message')).toHaveText(
    'Erase 6 disks on 3 systems? This cannot be undone.\n\nSystem list: systems.txt\nDisk list: rack.json',
  );
  const ok = dialog.locator('[data-role="confirm"]');
  await expect(ok).toHaveText('Erase disks');
  await expect(dialog.locator('[data-role="cancel"]')).toBeFocused();
  await expect(ok).toBeDisabled();
  const typed = dialog.getByTestId('confirm-typed');
  await typed.fill('2');
  await expect(ok).toBeDisabled();
  await typed.fill('3');
  await expect(ok).toBeEnabled();
  // Enter in the box is no answer; only a press of the button is.
  await typed.press('Enter');
  await expect(dialog).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(page.getByTestId('wf-result')).toHaveCount(0);
});

test('a decommission is held back while an erase works on the same systems', async ({ page, context }) => {
  await writeFile(path.join(host.workspace, 'ridorivo-sim.scenario'), 'runner-hang\n');
  await openScreen(page);
  await eraseList(page, 'Secure Erase');
  await page.getByTestId('wf-run').click();
  const dialog = page.getByTestId('confirm-dialog');
  await dialog.getByTestId('confirm-typed').fill('3');
  await dialog.locator('[data-role="confirm"]').click();
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'running');

  const second = await context.newPage();
  await openScreen(second);
  await eraseList(second, 'Decommission Server');
  const busy = 'A secure erase is running on 10.0.0.21, 10.0.0.22 and 10.0.0.23. Wait for it to end before starting another run on these systems.';
  await expect(second.getByTestId('targets-busy')).toHaveText(busy);
  await expect(second.getByTestId('wf-run')).toBeDisabled();

  // The erase ends (its tool is stopped here): Run comes back by itself.
  const pids = (await import('node:fs/promises')).readFile(path.join(host.workspace, 'ridorivo-sim.pids'), 'utf8');
  for (const line of (await pids).split('\n')) {
    const [word, pid] = line.split(' ');
    if (word === 'child' && pid) process.kill(Number(pid), 'SIGKILL');
  }
  await expect(page.getByTestId('wf-result')).not.toHaveAttribute('data-state', 'running', { timeout: 15_000 });
  await expect(second.getByTestId('targets-busy')).toHaveCount(0, { timeout: 10_000 });
  await expect(second.getByTestId('wf-run')).toBeEnabled();
});

test('a partly failed erase shows the Disk Result table with the failed disk first', async ({ page }) => {
  await writeFile(path.join(host.workspace, 'ridorivo-sim.scenario'), 'se-partial,se-step-ms=1\n');
  await openScreen(page);
  await eraseList(page, 'Secure Erase');
  await page.getByTestId('wf-run').click();
  const dialog = page.getByTestId('confirm-dialog');
  await dialog.getByTestId('confirm-typed').fill('3');
  await dialog.locator('[data-role="confirm"]').click();
  const table = page.getByTestId('disk-result');
  await expect(table.locator('h3')).toHaveText('Disk Result', { timeout: 30_000 });
  await expect(table.locator('th')).toHaveText(['System', 'Disk', 'Serial Number', 'Status']);
  await expect(table.getByTestId('disk-result-counts')).toHaveText('5 of 6 disks erased, 1 failed');
  await expect(table.locator('tbody tr')).toHaveCount(6);
  await expect(table.locator('tbody tr').first()).toHaveAttribute('data-failed', 'true');
  await expect(table.locator('tbody tr').first().locator('td').first()).toHaveText('10.0.0.23');
  const [, failedDisk, failedSerial] = await table.locator('tbody tr').first().locator('td').allTextContents();

  // The failed system's Details name the disk that was not erased; the others' do not.
  await page.locator('tr[data-target="10.0.0.23"]').getByRole('button', { name: 'Details' }).click();
  const details = page.getByTestId('wide-dialog');
  await expect(details.getByTestId('details-failed-disks')).toContainText('Disk not erased:');
  await expect(details.getByTestId('details-failed-disks').locator('li')).toHaveText(
    `${failedDisk!.trim()}, serial number ${failedSerial!.trim()}: Failed`,
  );
  await page.keyboard.press('Escape');
  await page.locator('tr[data-target="10.0.0.21"]').getByRole('button', { name: 'Details' }).click();
  await expect(details).toBeVisible();
  await expect(details.getByTestId('details-failed-disks')).toHaveCount(0);
  await page.keyboard.press('Escape');

  // The failure's card says where to look and leads there.
  const card = page.locator('.error-card').first();
  await expect(card).toContainText('See the Disk Result table for the disks that were not erased.');
  await page.evaluate(() => window.scrollTo(0, 0));
  await card.getByRole('button', { name: 'Show the Disk Result table' }).click();
  await expect(table).toBeFocused();
  await expect(table).toBeInViewport();
});
