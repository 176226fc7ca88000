// The wizard through the browser host and the simulator: the task choice with the
// RC callout, the sanitization flow from scope to result, Home keep and reset, and
// what is remembered across a reload.
import { execFile } from 'node:child_process';
import { readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Page } from '@playwright/test';
import { expect, simulatorBinary, test } from './ui-lab/fixtures';
import { startWorkspace, type Workspace } from './support/backend-workspace';

const run = promisify(execFile);
const RECENT_KEY = 'orvik-gui-wizard-recent-v1';
const RECENT_KEYS = ['bundleSyncRcFile', 'fwRcFile', 'fwWizardMode', 'localRcFile', 'sanitizeDiskListFile', 'sanitizeIsSingle', 'sanitizeRcFile'];

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

async function openWizard(page: Page): Promise<void> {
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(ws.url);
  await expect(page.locator('.page-header__title')).toHaveText('Wizard');
}

async function sanitizeTask(page: Page): Promise<void> {
  await page.getByTestId('task-sanitize').click();
  await expect(page.locator('.page-header__description')).toHaveText('Guided setup for data sanitization.');
}

const stepTitle = (page: Page) => page.getByTestId('step-title');
const status = (page: Page) => page.getByTestId('wz-status');

/** A failure is shown once: as its card, not again in the status line. */
async function shownOnce(page: Page, text: string): Promise<void> {
  await expect(page.locator('.error-card').first()).toContainText(text);
  await expect(status(page)).toHaveCount(0);
}
const next = (page: Page) => page.getByTestId('wz-next');

async function readRecent(page: Page): Promise<string | null> {
  return page.evaluate((key) => window.localStorage.getItem(key), RECENT_KEY);
}

/** Disk-list files written by the simulator itself, as a generate run would. */
async function generateDiskLists(args: string[]): Promise<void> {
  const env = { ...process.env };
  delete env['RIDORIVO_SIM_SCENARIO'];
  delete env['RIDORIVO_SIM_RECORD'];
  await run(simulatorBinary(), ['-c', 'SecureErase', '--no_banner', ...args, '--list', '--overwrite'], { cwd: ws.workspace, env });
}

test('without an RC file the task choice offers RC Setting', async ({ page }) => {
  await rm(ws.file('orviksvcrc.xml'));
  await openWizard(page);
  await expect(page.locator('.page-header__description')).toHaveText('Guided setup for firmware update and data sanitization.');
  const callout = page.getByTestId('rc-missing');
  await expect(callout.locator('p')).toHaveText('No RC configuration yet? Create or open one in RC Setting first.');
  await expect(page.locator('.wz-question')).toHaveText('What do you want to do?');
  await expect(page.locator('.wz-card__title')).toHaveText(['System Firmware Update', 'System Data Sanitization']);
  await callout.getByRole('button', { name: 'Go to RC Setting' }).click();
  await expect(page.locator('.page-header__title')).toHaveText('RC Setting');

  // With the file back, the callout goes on the next visit.
  await writeFile(ws.file('orviksvcrc.xml'), await readFile(ws.file('bundlesync-orviksvcrc.xml')));
  await page.getByTestId('nav-wizard').click();
  await expect(page.getByTestId('wizard-tasks')).toBeVisible();
  await expect(page.getByTestId('rc-missing')).toHaveCount(0);
});

test('a scope card moves on at once and one system needs only its BMC address', async ({ page }) => {
  await openWizard(page);
  await expect(page.getByTestId('rc-missing')).toHaveCount(0);
  await sanitizeTask(page);
  await expect(page.locator('.stepper__label')).toHaveText(['System Scope', 'Target Selection', 'Action', 'Confirmation', 'Result']);
  await expect(stepTitle(page)).toHaveText('System Data Sanitization');
  await next(page).click();
  await shownOnce(page, 'Select Single System or Multi System.');

  await page.getByTestId('scope-single').click();
  await expect(stepTitle(page)).toHaveText('Data Sanitization — Target Selection');
  await expect(status(page)).toHaveCount(0);
  await next(page).click();
  await shownOnce(page, 'Provide a valid target IP or system list file.');
  await page.locator('#bmcIp').fill('10.0.0.5');
  // The card was about the empty target: it goes once the target is typed.
  await expect(page.locator('.error-card')).toHaveCount(0);
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Data Sanitization — Choose Action');
  await next(page).click();
  await shownOnce(page, 'Select an action.');
});

test('a disk list whose output exists stays on Action until overwrite is ticked', async ({ page }) => {
  await writeFile(ws.file('disk_list.json'), '[]');
  await openWizard(page);
  await sanitizeTask(page);
  await page.getByTestId('scope-single').click();
  await page.locator('#bmcIp').fill('10.0.0.5');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('s3cret-pw');
  await next(page).click();
  await page.getByTestId('action-disk-list').click();
  await expect(page.getByTestId('action-disk-list')).toHaveAttribute('aria-pressed', 'true');
  await next(page).click();

  await expect(stepTitle(page)).toHaveText('Data Sanitization — Choose Action');
  const warning = page.locator('.error-card[data-variant="warning"]');
  // The card alone says it: the status line does not repeat it.
  await expect(status(page)).toHaveCount(0);
  await expect(warning).toContainText('Output file already exists');
  await expect(warning).toContainText('Please enable overwrite option to continue.');
  const plan = page.getByTestId('disk-plan');
  await expect(plan.locator('h3')).toHaveText('Disk list generation plan');
  await expect(plan.getByTestId('plan-status')).toHaveText('Already exists — Please enable overwrite option');

  await page.getByLabel('Overwrite existing disk list').check();
  await expect(warning).toHaveCount(0);
  // No card about the old value stays behind, nor its status line.
  await expect(page.locator('.error-card')).toHaveCount(0);
  await expect(status(page)).toHaveCount(0);
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Data Sanitization — Disk List Confirmation');
  const options = page.getByTestId('selected-options');
  await expect(options.locator('li')).toHaveText(['Output file: ./disk_list.json', 'Overwrite: Yes', 'BIOS password file: Not used']);
  await expect(page.getByTestId('disk-plan').getByTestId('plan-status')).toHaveText('Already exists — overwrite enabled');
  const stored = await readRecent(page);
  expect(stored).not.toContain('s3cret-pw');

  await page.getByTestId('wz-run').click();
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__title')).toHaveText('Disk List');
  await expect(dialog.locator('.dialog__message')).toHaveText('Generate disk list now?');
  await dialog.locator('[data-role="confirm"]').click();
  await expect(page.getByTestId('result-heading')).toContainText('Data Sanitization — Result');
  await expect(page.getByTestId('result-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Disk list generated');
  const disks = page.getByTestId('disk-table');
  await expect(disks.locator('th')).toHaveText(['Target', 'Disk Name', 'Serial Number', 'Need Password']);
  await expect(disks.locator('tbody tr')).toHaveCount(2);
  await expect(page.getByTestId('next-steps').getByRole('button')).toHaveText(['Back to Wizard home', 'View console output', 'Run another system']);
  const argv = (await ws.recorded()).find((a) => a.includes('--list'));
  expect(argv).toContain('--overwrite');
  expect(argv?.join(' ')).not.toContain('s3cret-pw');

  await page.getByTestId('wz-done').click();
  await expect(page.getByTestId('wizard-tasks')).toBeVisible();
  await sanitizeTask(page);
  await page.getByTestId('scope-single').click();
  await expect(page.locator('#bmcPassword')).toHaveValue('');
});

test('a multi-system erase with a list made in the editor', async ({ page }) => {
  await writeFile(ws.file('seed.txt'), '10.0.0.11\n10.0.0.12\n');
  await generateDiskLists(['-l', 'seed.txt', '--file', 'rack.json']);
  await openWizard(page);
  await sanitizeTask(page);
  await page.getByTestId('scope-multi').click();
  await expect(page.getByTestId('systemList-edit')).toHaveText('New');
  await page.getByTestId('systemList-edit').click();
  const editor = page.getByTestId('system-list-editor');
  const rows = editor.getByTestId('system-row');
  await rows.first().locator('input').nth(0).fill('10.0.0.11');
  await rows.first().locator('input').nth(1).fill('admin');
  await rows.first().locator('input').nth(2).fill('pw11');
  await editor.getByTestId('add-system').click();
  await rows.nth(1).locator('input').nth(0).fill('10.0.0.12');
  await rows.nth(1).locator('input').nth(1).fill('admin');
  await rows.nth(1).locator('input').nth(2).fill('pw12');
  await editor.getByTestId('editor-save').click();
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-status')).not.toHaveText(/^(|Loading…)$/);
  await picker.getByTestId('picker-filename').fill('systems.txt');
  await picker.getByTestId('picker-confirm').click();
  const listPath = ws.file('systems.txt');
  await expect(page.locator('#systemList')).toHaveValue(listPath);
  await expect(page.getByTestId('systemList-edit')).toHaveText('Edit');
  expect(await readFile(listPath, 'utf8')).toBe('10.0.0.11 admin pw11\n10.0.0.12 admin pw12\n');

  await next(page).click();
  await page.getByTestId('action-secure-erase').click();
  await expect(page.getByLabel('Secure Erase')).toBeChecked();
  await page.getByTestId('field-eraseItem').getByText('Decommission Server', { exact: true }).click();
  await expect(page.getByLabel('Decommission Server')).toBeChecked();
  await expect(page.getByTestId('field-eraseItem')).toContainText('Decommission removes disk data and resets BIOS and BMC settings.');
  await page.getByTestId('field-eraseItem').getByText('Secure Erase', { exact: true }).click();
  await expect(page.getByTestId('field-eraseItem')).not.toContainText('Decommission removes');
  await page.locator('#diskListFile').fill(' ');
  await next(page).click();
  await shownOnce(page, 'Specify the disk list file or folder before continuing.');
  await page.locator('#diskListFile').fill('rack.json');
  await next(page).click();

  await expect(stepTitle(page)).toHaveText('Data Sanitization — Pre-erase Confirmation');
  await expect(page.getByTestId('selected-options').locator('li')).toHaveText(['Erase item: Secure erase', 'Disk list: rack.json']);
  await expect(page.getByTestId('preview-command')).toContainText('-l');
  const runButton = page.getByTestId('wz-run');
  await expect(runButton).toHaveText('Run secure erase');
  await expect(runButton).toBeEnabled();
  await runButton.click();
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__title')).toHaveText('Confirm data sanitization');
  await expect(dialog.locator('.dialog__message')).toHaveText(
    `Erase 4 disks on 2 systems? This cannot be undone.\n\nSystem list: ${listPath}\nDisk list: rack.json`,
  );
  await expect(dialog.locator('[data-role="confirm"]')).toHaveClass(/btn--danger/);
  await expect(dialog.locator('[data-role="confirm"]')).toHaveText('Erase disks');
  await expect(dialog.locator('[data-role="confirm"]')).toBeDisabled();
  await dialog.getByTestId('confirm-typed').fill('2');
  await dialog.locator('[data-role="confirm"]').click();

  await expect(page.getByTestId('result-heading')).toContainText('Data Sanitization — Result', { timeout: 30_000 });
  await expect(page.getByTestId('count-success')).toContainText('2');
  await expect(page.getByTestId('target-table').locator('tbody tr')).toHaveCount(2);
  await page.getByTestId('next-console').click();
  await expect(page.getByTestId('console-section')).toHaveAttribute('open', '');
  const erase = (await ws.recorded()).find((a) => a.includes('--erase_file'));
  expect(erase).toEqual(expect.arrayContaining(['-l', listPath, '--erase_file', 'rack.json']));
});

test('a failed erase: its card offers Retry, the Disk Result table, Back and Help, and the run is exported as a report', async ({ page }) => {
  await generateDiskLists(['-i', '10.0.0.5', '-u', 'admin', '-p', 'x', '--file', 'd.json']);
  await ws.scenario('se-step-ms=1,se-partial');
  await openWizard(page);
  await sanitizeTask(page);
  await page.getByTestId('scope-single').click();
  await page.locator('#bmcIp').fill('10.0.0.5');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('Wz-Secret-9');
  await next(page).click();
  await page.getByTestId('action-secure-erase').click();
  await page.locator('#diskListFile').fill('d.json');
  await next(page).click();
  await expect(page.getByTestId('wz-run')).toBeEnabled();
  await page.getByTestId('wz-run').click();
  const dialog = page.getByTestId('confirm-dialog');
  await dialog.locator('[data-role="confirm"]').click();
  await expect(page.getByTestId('wz-result')).toHaveAttribute('data-state', 'failed', { timeout: 30_000 });
  await expect(page.getByTestId('result-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Erase failed');

  const actions = page.locator('.wz-errors').getByTestId('card-actions').getByRole('button');
  await expect(actions).toHaveText(['Retry', 'Show the Disk Result table', 'Back', 'Help']);
  await actions.filter({ hasText: 'Show the Disk Result table' }).click();
  const diskResult = page.locator('#wz-disk-result');
  await expect(diskResult).toBeFocused();
  await expect(diskResult.locator('tbody tr').first()).toHaveAttribute('data-failed', 'true');
  // The one system's Details name the disk that was not erased.
  await page.locator('tr[data-target="10.0.0.5"]').getByRole('button', { name: 'Details' }).click();
  await expect(page.getByTestId('details-failed-disks').locator('li')).toHaveCount(1);
  await expect(page.getByTestId('details-failed-disks')).toContainText(/Disk not erased:.*: Failed/s);
  await page.keyboard.press('Escape');
  // Retry presses the result's Retry: the same danger question, which can still be declined.
  await actions.filter({ hasText: 'Retry' }).click();
  await expect(dialog.locator('.dialog__title')).toHaveText('Confirm data sanitization');
  await expect(dialog.locator('.dialog__message')).toHaveText(/^Erase \d+ disks? on 1 system\? This cannot be undone\.\n\nBMC address: 10\.0\.0\.5\n/);
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  expect((await ws.recorded()).filter((a) => a.includes('--erase_file'))).toHaveLength(1);

  await page.getByTestId('wf-export-report').click();
  // The erase's report is its certificate: the first export asks who issues it.
  const who = page.getByTestId('report-operator-dialog');
  await who.getByTestId('report-operator-name').fill('Ana Tech');
  await who.getByTestId('report-operator-ok').click();
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-filename')).toHaveValue(/^secure-erase-certificate-\d{8}-\d{6}\.html$/);
  await expect(picker.getByTestId('picker-status')).toHaveText('HTML files');
  const name = await picker.getByTestId('picker-filename').inputValue();
  await picker.getByTestId('picker-confirm').click();
  const saved = ws.file(name);
  await expect(page.getByTestId('wf-export-report-done')).toHaveText(`Report saved to ${saved}`);
  const report = await readFile(saved, 'utf8');
  // Each erased disk by the serial number its disk list gave it.
  const serials = [...(await readFile(ws.file('d.json'), 'utf8')).matchAll(/"SN"\s*:\s*"([^"]+)"/g)].map((m) => m[1]!);
  expect(serials).toHaveLength(2);
  for (const serial of serials) expect(report).toContain(serial);
  expect(report).toContain('10.0.0.5');
  expect(report).toContain('Failed');
  expect(report).toContain('<td>Ana Tech</td>');
  expect(report).not.toContain('Wz-Secret-9');

  // Back on the card, from the keyboard, is the footer's Back: to the confirmation of the same erase.
  await actions.filter({ hasText: 'Back' }).focus();
  await page.keyboard.press('Enter');
  await expect(stepTitle(page)).toHaveText('Data Sanitization — Pre-erase Confirmation');
});

test('Home keeps the entered data or resets it and forgets the remembered values', async ({ page }) => {
  await openWizard(page);
  await sanitizeTask(page);
  await page.getByTestId('scope-single').click();
  await page.locator('#bmcIp').fill('10.0.0.7');
  await page.locator('#bmcUsername').fill('operator');
  await page.locator('#bmcPassword').fill('pw-7');
  await page.locator('#rcFile').fill('mine.xml');
  await next(page).click();
  expect(JSON.parse((await readRecent(page)) ?? '{}')).toMatchObject({ sanitizeRcFile: 'mine.xml' });

  await page.getByTestId('page-home').click();
  const home = page.getByTestId('home-dialog');
  await expect(home.locator('.dialog__title')).toHaveText('Wizard: Return to First Step');
  await home.locator('[data-role="keep"]').click();
  await expect(page.getByTestId('wizard-tasks')).toBeVisible();
  await sanitizeTask(page);
  await page.getByTestId('scope-single').click();
  await expect(page.locator('#bmcIp')).toHaveValue('10.0.0.7');
  await expect(page.locator('#bmcUsername')).toHaveValue('operator');
  await expect(page.locator('#rcFile')).toHaveValue('mine.xml');
  await expect(page.locator('#bmcPassword')).toHaveValue('');

  await page.getByTestId('page-home').click();
  await home.locator('[data-role="reset"]').click();
  expect(await readRecent(page)).toBeNull();
  await sanitizeTask(page);
  await page.getByTestId('scope-single').click();
  await expect(page.locator('#bmcIp')).toHaveValue('');
  await expect(page.locator('#bmcUsername')).toHaveValue('');
  await expect(page.locator('#rcFile')).toHaveValue('./orviksvcrc.xml');
});

test('a reload keeps the remembered paths and choices and never a password', async ({ page }) => {
  await openWizard(page);
  await sanitizeTask(page);
  await page.getByTestId('scope-multi').click();
  await page.locator('#systemList').fill('five.txt');
  await page.locator('#rcFile').fill('site-rc.xml');
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Data Sanitization — Choose Action');

  await page.reload();
  await expect(page.locator('.page-header__title')).toHaveText('Wizard');
  const stored = JSON.parse((await readRecent(page)) ?? '{}') as Record<string, unknown>;
  expect(Object.keys(stored).sort()).toEqual(RECENT_KEYS);
  expect(stored).toMatchObject({ sanitizeRcFile: 'site-rc.xml', sanitizeIsSingle: false, sanitizeDiskListFile: './disk_list.json', fwWizardMode: 'OOB' });
  await sanitizeTask(page);
  await expect(page.getByTestId('scope-multi')).toHaveAttribute('aria-pressed', 'true');

  // A single system with a password: what is stored holds no password.
  await page.getByTestId('scope-single').click();
  await page.locator('#bmcIp').fill('10.0.0.8');
  await page.locator('#bmcPassword').fill('never-stored-pw');
  await next(page).click();
  await page.reload();
  const again = (await readRecent(page)) ?? '';
  expect(Object.keys(JSON.parse(again)).sort()).toEqual(RECENT_KEYS);
  expect(again).not.toContain('never-stored-pw');
  await sanitizeTask(page);
  await expect(page.getByTestId('scope-single')).toHaveAttribute('aria-pressed', 'true');
});
