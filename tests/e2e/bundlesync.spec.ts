// The BundleSync screen through the browser host and the simulator: the login
// gate of On-Prem uploads, pulls onto an existing mirror file, the reset of the
// pull fields and what an upload sends to the tool, a run accepted with warnings and
// a date range that ends before it starts.
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import type { Page } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { OPERATOR, openTab, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

/** Writes a mirror archive with the simulator, as a pull would. */
async function makeMirror(name: string): Promise<void> {
  await promisify(execFile)(
    './ridorivo',
    ['-c', 'BundleSync', '--no_banner', '--action', 'pull_all', '--ppm', 'SYS-A221-TN,SYS-B441-GE', '--mirror_file', name, '--overwrite'],
    { cwd: ws.workspace, env: { ...process.env, RIDORIVO_SIM_RECORD: '', RIDORIVO_SIM_SCENARIO: '' } },
  );
}

async function chooseAction(page: Page, label: string, rc: string): Promise<void> {
  await page.getByTestId('bs-action-button').click();
  await page.getByRole('option', { name: label, exact: true }).click();
  await page.locator('#bs-rc-file').fill(rc);
  await page.getByTestId('bs-next').click();
}

const currentStep = (page: Page) => page.locator('.stepper [aria-current="step"]');
const bundleSyncRuns = async () => (await ws.recorded()).filter((a) => a[1] === 'BundleSync');

test('an On-Prem upload without login leads through the login and back to a successful push', async ({ page }) => {
  await makeMirror('up.zip');
  await openTab(page, ws, 'bundlesync');
  await expect(page.locator('.page-header__description')).toHaveText('Firmware bundles synchronization.');
  await chooseAction(page, 'Upload Bundle to Server', 'onprem-orviksvcrc.xml');

  const prompt = page.getByTestId('confirm-dialog');
  await expect(prompt.locator('.dialog__title')).toHaveText('Backend login required');
  await expect(prompt.locator('.dialog__message')).toHaveText(
    'You are not logged in. Repository source is set to proxy, please login via BackendAccess tab first.',
  );
  await expect(currentStep(page)).toContainText('Action Selection');
  await prompt.getByRole('button', { name: 'Go to Backend Access' }).click();

  await expect(page.locator('.page-header__title')).toHaveText('Backend Access');
  await expect(page.getByTestId('login-panel')).toHaveClass(/is-highlighted/);
  await expect(page.locator('#ba-username')).toBeFocused();
  await page.keyboard.type(OPERATOR.user);
  await page.locator('#ba-password').fill(OPERATOR.password);
  await page.locator('#ba-rc-file').fill('onprem-orviksvcrc.xml');
  await page.keyboard.press('Enter');
  await expect(page.getByTestId('login-hint')).toHaveText('Signed in as operator (user)');

  await page.getByTestId('nav-bundlesync').click();
  // The login cleared the login error of the screen.
  await expect(page.locator('.error-card')).toHaveCount(0);
  await page.getByTestId('bs-next').click();
  await expect(currentStep(page)).toContainText('Option');
  await expect(page.locator('.bs-panel__hint')).toHaveText('Configure mirror file.');
  await page.locator('#bs-mirror-file').fill('up.zip');
  await page.getByTestId('bs-preview').click();
  await expect(currentStep(page)).toContainText('Preview');
  await expect(page.getByTestId('bs-preview-action')).toHaveText('Upload Bundle to Server');
  await expect(page.getByTestId('bs-preview-repository')).toHaveText('demo');
  await expect(page.getByTestId('bs-upload-list')).toContainText('Product Part Model Number (PPM): SYS-A221-TN');

  await page.getByTestId('bs-run').click();
  const confirm = page.getByTestId('confirm-dialog');
  await expect(confirm.locator('.dialog__message')).toHaveText('Run BundleSync now?');
  await expect(confirm.locator('.dialog__title')).toHaveText('BundleSync');
  await confirm.getByRole('button', { name: 'Run' }).click();
  await expect(page.getByTestId('bs-status')).toHaveText('Completed.');
  await expect(page.locator('#bs-output')).not.toBeEmpty();
  await expect(page.getByTestId('bs-done')).toBeEnabled();
  await expect(page.getByTestId('nav-wizard')).toBeEnabled();

  const push = (await bundleSyncRuns()).at(-1)!;
  expect(push).toEqual(['-c', 'BundleSync', '--no_banner', '--action', 'push', '--mirror_file', 'up.zip', '--rc_path', 'onprem-orviksvcrc.xml']);
});

test('a pull onto an existing mirror stays on Option until overwrite is ticked', async ({ page }) => {
  await makeMirror('mirror.zip');
  await openTab(page, ws, 'bundlesync');
  await chooseAction(page, 'Pull Bundle from Server', 'bundlesync-orviksvcrc.xml');
  await expect(page.locator('.bs-panel__hint')).toHaveText('Configure mirror file and pull selection.');
  await expect(page.locator('#bs-mirror-file')).toHaveValue('mirror.zip');

  // The in-page save picker gives the mirror's absolute path.
  await page.getByTestId('bs-mirror-file-browse').click();
  await expect(page.getByTestId('picker-filename')).toHaveValue('mirror.zip');
  await page.getByTestId('picker-confirm').click();
  await expect(page.locator('#bs-mirror-file')).toHaveValue(ws.file('mirror.zip'));

  await page.getByTestId('bs-pull-method').getByText('PPM', { exact: true }).click();
  await page.locator('#bs-ppm').fill('SYS-B441-GE');
  await page.locator('#bs-tail').fill('2.5');
  await page.getByTestId('bs-preview').click();
  await expect(page.locator('.error-card')).toContainText('Enter a positive whole number for latest records.');
  await page.locator('#bs-tail').fill('2');
  await page.getByTestId('bs-preview').click();

  const warning = page.locator('.error-card[data-card-key="bundlesync:mirror-exists"]');
  await expect(warning).toContainText('Mirror file already exists — Please enable overwrite option');
  await expect(currentStep(page)).toContainText('Option');
  await expect(page.getByTestId('bs-run')).toHaveCount(0);
  await page.getByTestId('bs-preview').click();
  await expect(warning).toBeVisible();
  await expect(currentStep(page)).toContainText('Option');

  await page.getByText('Overwrite existing file').click();
  await expect(warning).toHaveCount(0);
  await page.getByTestId('bs-preview').click();
  await expect(currentStep(page)).toContainText('Preview');
  await expect(page.getByTestId('bs-preview-server-url')).toHaveText('https://gitea.kelmaran.example/ridorivo');
  await page.getByTestId('bs-run').click();
  await page.getByTestId('confirm-dialog').getByRole('button', { name: 'Run' }).click();
  await expect(page.getByTestId('bs-status')).toHaveText('Completed.');
  await expect(page.getByTestId('bs-file-list')).toContainText('Product Part Model Number (PPM): SYS-B441-GE');
  await expect(page.getByTestId('bs-file-list')).toContainText('2. Bundle ID: ');

  const pull = (await bundleSyncRuns()).at(-1)!;
  expect(pull).toEqual([
    '-c', 'BundleSync', '--no_banner', '--action', 'pull', '--mirror_file', ws.file('mirror.zip'),
    '--ppm', 'SYS-B441-GE', '--overwrite', '--rc_path', 'bundlesync-orviksvcrc.xml', '--tail', '2',
  ]);

  await page.getByTestId('bs-done').click();
  await expect(currentStep(page)).toContainText('Action Selection');
  await expect(page.getByTestId('bs-action-button')).toHaveText(/Select action…/);
});

test('pull, then back and pull_all, resets the pull fields; an upload sends none of them', async ({ page }) => {
  await makeMirror('up.zip');
  await openTab(page, ws, 'bundlesync');
  await chooseAction(page, 'Pull Bundle from Server', 'bundlesync-orviksvcrc.xml');
  const methods = page.getByTestId('bs-pull-method').locator('label');
  await expect(methods).toHaveText(['Bundle ID', 'BMC information', 'PPM']);
  await expect(page.locator('#bs-bundle-id')).toBeVisible();
  await methods.getByText('BMC information').click();
  await page.locator('#bs-bmc-ip').fill('192.0.2.10');
  await page.locator('#bs-bmc-user').fill('root');
  await page.locator('#bs-bmc-password').fill('bmc-secret');
  await page.getByTestId('bs-record-mode').getByText('Date range').click();
  await page.locator('#bs-range-start').fill('2026-01-01');

  await page.getByTestId('bs-back').click();
  await page.getByTestId('bs-action-button').click();
  await page.getByRole('option', { name: 'Pull All Bundles', exact: true }).click();
  await page.getByTestId('bs-next').click();
  await expect(methods).toHaveText(['BMC information', 'PPM']);
  await expect(page.getByTestId('bs-pull-method').locator('input:checked')).toHaveValue('bmc');
  await expect(page.locator('#bs-bmc-ip')).toHaveValue('');
  await expect(page.locator('#bs-bmc-password')).toHaveValue('');
  await expect(page.getByTestId('bs-records')).toHaveCount(0);

  // Fill the pull fields again, then upload instead.
  await page.locator('#bs-bmc-ip').fill('192.0.2.10');
  await page.locator('#bs-bmc-user').fill('root');
  await page.locator('#bs-bmc-password').fill('bmc-secret');
  await page.getByTestId('bs-back').click();
  await page.getByTestId('bs-action-button').click();
  await page.getByRole('option', { name: 'Force Upload Bundle to Server', exact: true }).click();
  await page.getByTestId('bs-next').click();
  await expect(page.getByTestId('bs-pull-method')).toHaveCount(0);
  await page.locator('#bs-mirror-file').fill('up.zip');
  await page.getByTestId('bs-preview').click();
  await page.getByTestId('bs-run').click();
  const confirm = page.getByTestId('confirm-dialog');
  await expect(confirm.locator('[data-role="confirm"]')).toHaveClass(/btn--danger/);
  await expect(confirm.locator('.dialog__message')).toContainText('Run BundleSync now?');
  await expect(confirm.locator('.dialog__message')).toContainText('up.zip');
  // A forced upload is a danger question: it starts on Cancel and names its action.
  await expect(confirm.locator('[data-role="cancel"]')).toBeFocused();
  await confirm.getByRole('button', { name: 'Force upload' }).click();
  await expect(page.getByTestId('bs-status')).toHaveText('Completed.');

  const upload = (await bundleSyncRuns()).at(-1)!;
  expect(upload).toEqual(['-c', 'BundleSync', '--no_banner', '--action', 'force_push', '--mirror_file', 'up.zip', '--rc_path', 'bundlesync-orviksvcrc.xml']);
});

async function uploadToRun(page: Page): Promise<void> {
  await makeMirror('up.zip');
  await openTab(page, ws, 'bundlesync');
  await chooseAction(page, 'Upload Bundle to Server', 'bundlesync-orviksvcrc.xml');
  await page.locator('#bs-mirror-file').fill('up.zip');
  await page.getByTestId('bs-preview').click();
  await page.getByTestId('bs-run').click();
  await page.getByTestId('confirm-dialog').getByRole('button', { name: 'Run' }).click();
}

test('a run streams its output and holds the navigation and Home until it ends', async ({ page }) => {
  await ws.scenario('runner-lines=12,runner-slow=150');
  await uploadToRun(page);
  await expect(page.locator('#bs-live-output')).toContainText('Progress line 2');
  // Said once, by the result step, not again in the status line.
  await expect(page.getByText('Running orviksvc…')).toHaveCount(1);
  await expect(page.getByTestId('nav-wizard')).toBeDisabled();
  await expect(page.getByTestId('nav-bundlesync')).toBeEnabled();
  await expect(page.getByTestId('page-home')).toBeDisabled();
  await expect(page.getByTestId('bs-done')).toBeDisabled();

  await expect(page.getByTestId('bs-status')).toHaveText('Completed.');
  await expect(page.locator('#bs-output')).toContainText('Progress line 12');
  await expect(page.getByTestId('nav-wizard')).toBeEnabled();
  await expect(page.getByTestId('page-home')).toBeEnabled();

  // The finished run is in the run history; its report is saved from the result.
  await page.getByTestId('wf-export-report').click();
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-filename')).toHaveValue(/^bundle-sync-report-\d{8}-\d{6}\.html$/);
  await picker.getByTestId('picker-filename').fill('upload');
  await picker.getByTestId('picker-confirm').click();
  const saved = ws.file('upload.html');
  await expect(page.getByTestId('wf-export-report-done')).toHaveText(`Report saved to ${saved}`);
  const report = await readFile(saved, 'utf8');
  expect(report).toContain('--action push --mirror_file up.zip');
  expect(report).toContain('<h1>Bundle sync report</h1>');
});

test('an upload the tool accepted with a warning block says so, with its message, and History records a warning', async ({ page }) => {
  await ws.scenario('bs-exists');
  await uploadToRun(page);
  await expect(page.getByTestId('bs-verdict')).toHaveText('Completed with warnings');
  await expect(page.getByTestId('bs-verdict').getByTestId('status-light')).toHaveAttribute('data-kind', 'warning');
  const card = page.locator('.error-card[data-card-key="bundlesync:run-warning"]');
  await expect(card).toHaveAttribute('data-variant', 'warning');
  await expect(card).toContainText('Some bundles already exist on the server');
  await expect(card).toContainText('8 bundle(s) were not uploaded because they already exist.');
  await expect(page.getByTestId('bs-status')).toHaveText('Completed with warnings');
  await expect(page.locator('.error-card[data-card-key="bundlesync:run-failed"]')).toHaveCount(0);

  await page.getByTestId('nav-history').click();
  const row = page.getByTestId('history-row').first();
  await expect(row).toHaveAttribute('data-operation', 'bundle-sync');
  await expect(row.getByTestId('status-light')).toHaveAttribute('data-kind', 'warning');
});

test('a date range that ends before it starts is refused at its fields before the tool runs', async ({ page }) => {
  await openTab(page, ws, 'bundlesync');
  await chooseAction(page, 'Pull Bundle from Server', 'bundlesync-orviksvcrc.xml');
  await page.getByTestId('bs-pull-method').getByText('PPM').click();
  await page.locator('#bs-ppm').fill('SYS-A221-TN');
  await page.getByTestId('bs-record-mode').getByText('Date range').click();
  await page.locator('#bs-range-start').fill('2026-09-02');
  await page.locator('#bs-range-end').fill('2026-09-01');
  const message = 'Range start must not be after range end.';
  await expect(page.getByTestId('bs-range-error')).toHaveText(message);
  await expect(page.locator('#bs-range-start')).toHaveAttribute('aria-invalid', 'true');
  await expect(page.locator('#bs-range-end')).toHaveAttribute('aria-describedby', 'bs-range-error');
  await page.getByTestId('bs-preview').click();
  await expect(page.locator('.error-card[data-card-key="bundlesync:status-card"]')).toContainText(message);
  await expect(currentStep(page)).toContainText('Option');

  // The facade refuses it too, whoever asks.
  const answer = await page.evaluate(() => {
    const app = (window as unknown as { guiapp: { App: Record<string, (...a: unknown[]) => Promise<unknown>> } }).guiapp.App;
    const request = { action: 'pull', rcFile: 'bundlesync-orviksvcrc.xml', mirrorFile: 'm.zip', ppm: 'SYS-A221-TN', rangeStart: '2026-09-02', rangeEnd: '2026-09-01' };
    return app['RunBundleSync']!(request);
  });
  expect(JSON.stringify(answer)).toContain(message);
  expect(await bundleSyncRuns()).toEqual([]);

  await page.locator('#bs-range-end').fill('2026-11-30');
  await expect(page.getByTestId('bs-range-error')).toHaveCount(0);
  await expect(page.locator('#bs-range-start')).not.toHaveAttribute('aria-invalid', 'true');
});

test('a failed run shows its card; Home keeps the data and returns to the first step', async ({ page }) => {
  await ws.scenario('bs-fail-auth');
  await uploadToRun(page);
  const card = page.locator('.error-card[data-card-key="bundlesync:run-failed"]');
  await expect(card).toContainText('288.2');
  await expect(page.getByTestId('bs-status')).toHaveCount(0);
  await page.getByTestId('page-home').click();
  await page.getByTestId('home-dialog').locator('[data-role="keep"]').click();
  await expect(currentStep(page)).toContainText('Action Selection');
  await expect(card).toHaveCount(0);
  await expect(page.locator('#bs-rc-file')).toHaveValue('bundlesync-orviksvcrc.xml');
});

test('staying on the page keeps the login error, whose card leads to the highlighted login panel', async ({ page }) => {
  await openTab(page, ws, 'bundlesync');
  await chooseAction(page, 'Force Upload Bundle to Server', 'onprem-orviksvcrc.xml');
  await page.getByTestId('confirm-dialog').getByRole('button', { name: 'Stay on this page' }).click();
  const card = page.locator('.error-card[data-card-key="bundlesync:status-card"]');
  await expect(card).toContainText('You are not logged in.');
  await expect(page.getByTestId('nav-bundlesync')).toHaveAttribute('aria-current', 'page');
  await card.locator('[data-card-toggle]').click();
  await card.getByTestId('go-backend-access').click();
  await expect(page.locator('.page-header__title')).toHaveText('Backend Access');
  await expect(page.getByTestId('login-panel')).toHaveClass(/is-highlighted/);
  await expect(page.locator('#ba-username')).toBeFocused();
});

test('a card about the pull fields goes when the pull method changes', async ({ page }) => {
  await openTab(page, ws, 'bundlesync');
  await chooseAction(page, 'Pull Bundle from Server', 'bundlesync-orviksvcrc.xml');
  await page.locator('#bs-mirror-file').fill('fresh.zip');
  await page.getByTestId('bs-preview').click();
  await expect(page.locator('.error-card')).toContainText('Bundle ID is required.');
  await page.getByTestId('bs-pull-method').getByText('PPM', { exact: true }).click();
  await expect(page.locator('.error-card')).toHaveCount(0);
  await page.getByTestId('bs-preview').click();
  await expect(page.locator('.error-card')).toContainText(/PPM/);
  await page.locator('#bs-ppm').fill('SYS-B441-GE');
  await expect(page.locator('.error-card')).toHaveCount(0);
});
