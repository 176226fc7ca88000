// The Remote Update screen through the browser host and the simulator: a single
// OOB update, a five-system update where two systems fail, the CMM interfaces and
// labels, the blade interfaces, the repository-mode gate for in-band interfaces,
// the phases of the bundle query and the switch from Remote-INB to Remote-RHI
// that a dry run can ask for; Run held back while another page updates the same
// system.
import { copyFile, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { openTab, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
  await copyFile(path.resolve(__dirname, '../../demo/five_systems.txt'), ws.file('five_systems.txt'));
});
test.afterEach(async () => {
  await ws.stop();
});

const steps = (page: Page) => page.locator('.stepper__label');
const currentStep = (page: Page) => page.locator('.stepper [aria-current="step"]');
const light = (page: Page, heading: string) => page.getByTestId(heading).getByTestId('status-light');
const remoteRuns = async () => (await ws.recorded()).filter((a) => a[1] === 'RemoteUpdate');
const errorCard = (page: Page) => page.locator('.error-card');

async function openScreen(page: Page): Promise<void> {
  await openTab(page, ws, 'remote-update');
  await expect(page.locator('.page-header__title')).toHaveText('Remote Update');
  await expect(page.locator('.page-header__description')).toHaveText('Firmware update via out-of-band or remote-in-band method.');
}

async function choose(page: Page, field: string, label: string): Promise<void> {
  await page.getByTestId(`${field}-button`).click();
  await page.getByRole('option', { name: label, exact: true }).click();
}

async function offered(page: Page, field: string): Promise<string[]> {
  await page.getByTestId(`${field}-button`).click();
  const names = await page.getByRole('option').allTextContents();
  await page.keyboard.press('Escape');
  return names.map((n) => n.trim());
}

async function fill(page: Page, values: Record<string, string>): Promise<void> {
  for (const [id, value] of Object.entries(values)) {
    await page.locator(`#${id}`).fill(value);
    await page.locator(`#${id}`).press('Tab');
  }
}

async function next(page: Page, step: string): Promise<void> {
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText(step);
}

/** Login Information → Option, waiting until the bundles have loaded. */
async function toOption(page: Page): Promise<void> {
  await next(page, 'Option');
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
}

async function confirmDialog(page: Page, title: string, message: string, button: string): Promise<void> {
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__title')).toHaveText(title);
  await expect(dialog.locator('.dialog__message')).toHaveText(message);
  await dialog.getByRole('button', { name: button, exact: true }).click();
}

async function previewAndRun(page: Page): Promise<void> {
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 30_000 });
  await page.getByTestId('wf-run').click();
  await confirmDialog(page, 'Remote Update', 'Run Remote Update now?', 'Run');
}

test('a single OOB update: preview, run, result with the log and the report', async ({ page }) => {
  await openScreen(page);
  await expect(steps(page)).toHaveText(['Interface Selection', 'Login Information', 'Option', 'Preview', 'Result']);
  await expect(page.getByTestId('remoteInterface-button')).toContainText('OOB');
  await next(page, 'Login Information');
  await expect(page.locator('.wf-field__label')).toHaveText(['BMC IP * (required)', 'BMC username * (required)', 'BMC password * (required)']);
  await expect(page.locator('#bmcIp')).toHaveAttribute('placeholder', '192.168.1.100');
  await page.getByTestId('wf-next').click();
  await expect(errorCard(page)).toContainText('BMC IP is required.');
  await fill(page, { bmcIp: '192.0.2.10', bmcUsername: 'admin', bmcPassword: 'Bmc-Secret-1' });
  await toOption(page);
  await expect(page.locator('.wf-group legend')).toHaveText(['Update scope', 'Update checks', 'Target selection', 'Advanced']);
  await expect(page.getByTestId('field-rackCfg')).toContainText('Optional. Only for Non-CMM OOB and (Multi) OOB.');
  await page.getByLabel('Reboot after update').check();
  await page.getByLabel('Acknowledge to power on system').check();

  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 30_000 });
  await expect(page.getByTestId('selected-options').locator('li')).toHaveText([
    'Target type: Non-CMM',
    'Interface: OOB',
    'Update type: Bundle',
    'Reboot after update',
    'Power-on acknowledgement',
  ]);
  await expect(page.getByTestId('wf-preview')).not.toContainText('Bmc-Secret-1');
  await page.getByTestId('wf-run').click();
  await confirmDialog(page, 'Remote Update', 'Run Remote Update now?', 'Run');
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Update succeeded', { timeout: 60_000 });
  await expect(page.getByTestId('count-success')).toContainText('1');

  await page.locator('tr[data-target="192.0.2.10"]').getByRole('button', { name: 'Details' }).click();
  const details = page.getByTestId('wide-dialog');
  await expect(details.locator('.dialog__title')).toHaveText('Log Details — 192.0.2.10');
  await expect(details.getByTestId('firmware-table')).toContainText('BIOS');
  await page.keyboard.press('Escape');
  await expect(details).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Export report' })).toBeVisible();

  const runs = await remoteRuns();
  expect(runs.find((a) => a.includes('--dry-run'))).toEqual(expect.arrayContaining(['-i', '192.0.2.10', '-u', 'admin', '--poweron_check']));
  const run = runs.find((a) => !a.includes('--dry-run'))!;
  expect(run).toEqual(expect.arrayContaining(['-i', '192.0.2.10', '--poweron_check', '--rc_path', './orviksvcrc.xml']));
  expect(JSON.stringify(runs)).not.toContain('Bmc-Secret-1');

  // Done forgets the password.
  await page.getByTestId('wf-done').click();
  await next(page, 'Login Information');
  await expect(page.locator('#bmcPassword')).toHaveValue('');
});

test('an individual update from the list the target reports', async ({ page }) => {
  await openScreen(page);
  await next(page, 'Login Information');
  await fill(page, { bmcIp: '192.0.2.10', bmcUsername: 'admin', bmcPassword: 'pw' });
  await toOption(page);
  await choose(page, 'updateType', 'Individual');
  await expect(steps(page)).toHaveText(['Interface Selection', 'Login Information', 'Option', 'Firmware', 'Preview', 'Result']);
  await expect(page.getByLabel('Forward update')).toHaveCount(0);
  await expect(page.getByTestId('field-updateTargetVersion')).toContainText('Leave empty to use the latest bundle.');
  await next(page, 'Firmware');
  await expect(page.getByTestId('wf-extra-ru-fetch-fw')).toHaveText('Refresh');
  await expect(page.locator('[data-firmware="BIOS"]')).toBeVisible({ timeout: 30_000 });
  await page.locator('[data-firmware="BMC"]').check();
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 30_000 });
  await expect(page.getByTestId('selected-options')).toContainText('Components: BMC');
  const dry = (await remoteRuns()).at(-1)!;
  expect(dry.slice(dry.indexOf('--firmware'), dry.indexOf('--firmware') + 2)).toEqual(['--firmware', 'BMC']);
  await page.getByTestId('wf-back').click();
  await page.getByText('Load from file', { exact: true }).click();
  await expect(page.getByTestId('wf-extra-ru-fetch-fw')).toHaveCount(0);
});

test('a five-system OOB update where two systems fail: a card and a log per system', async ({ page }) => {
  await ws.scenario('ru-fail=2+4');
  await openScreen(page);
  await choose(page, 'remoteInterface', '(Multi) OOB');
  await next(page, 'Login Information');
  await expect(page.locator('#systemList')).toHaveAttribute('placeholder', '/path/to/system_list.txt');
  await expect(page.getByTestId('ru-edit-systemList')).toHaveText('New system list…');
  await fill(page, { systemList: 'five_systems.txt' });
  await expect(page.getByTestId('ru-edit-systemList')).toHaveText('Edit system list…');
  await toOption(page);
  await previewAndRun(page);
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Update failed', { timeout: 90_000 });
  await expect(page.getByTestId('count-success')).toContainText('3');
  await expect(page.getByTestId('count-error')).toContainText('2');
  for (const host of ['192.0.2.21', '192.0.2.22', '192.0.2.23', '192.0.2.24', '192.0.2.25']) {
    await expect(page.locator(`tr[data-target="${host}"]`)).toHaveCount(1);
  }
  await expect(page.locator('tr[data-target="192.0.2.22"]')).toContainText('error');

  await page.locator('tr[data-target="192.0.2.22"]').getByRole('button', { name: 'Details' }).click();
  const details = page.getByTestId('wide-dialog');
  await expect(details.locator('.dialog__title')).toHaveText('Log Details — 192.0.2.22');
  await expect(details.getByTestId('firmware-table')).toContainText('FAILED');
  await details.getByTestId('view-log').click();
  await expect(details.getByTestId('log-content')).toContainText('192.0.2.22');
  await page.keyboard.press('Escape');

  const run = (await remoteRuns()).find((a) => !a.includes('--dry-run'))!;
  expect(run).toEqual(expect.arrayContaining(['-l', 'five_systems.txt']));
  expect(run).not.toContain('-i');
});

test('a system list made in the editor on the Login step is the list of the update', async ({ page }) => {
  await openScreen(page);
  await choose(page, 'remoteInterface', '(Multi) OOB');
  await next(page, 'Login Information');
  await page.getByTestId('ru-edit-systemList').click();
  const editor = page.getByTestId('system-list-editor');
  const rows = editor.getByTestId('system-row');
  await rows.first().locator('input').nth(0).fill('192.0.2.61');
  await rows.first().locator('input').nth(1).fill('admin');
  await rows.first().locator('input').nth(2).fill('pw61');
  await editor.getByTestId('editor-save').click();
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-status')).not.toHaveText(/^(|Loading…)$/);
  await picker.getByTestId('picker-filename').fill('made.txt');
  await picker.getByTestId('picker-confirm').click();
  const listPath = ws.file('made.txt');
  await expect(page.locator('#systemList')).toHaveValue(listPath);
  await expect(page.getByTestId('ru-edit-systemList')).toHaveText('Edit system list…');
  await toOption(page);
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 30_000 });
  expect((await remoteRuns()).at(-1)).toEqual(expect.arrayContaining(['-l', listPath]));
});

test('CMM offers only its interfaces, falls back to OOB and names its fields', async ({ page }) => {
  await openScreen(page);
  await choose(page, 'remoteInterface', 'Remote-INB');
  await choose(page, 'targetType', 'CMM');
  await expect(page.getByTestId('remoteInterface-button')).toContainText('OOB');
  expect(await offered(page, 'remoteInterface')).toEqual([
    'OOB',
    '(Multi) OOB',
    '(Multi) OOB with Blade',
    '(Multi) No specific interface with Blade',
  ]);
  await next(page, 'Login Information');
  await expect(page.locator('.wf-field__label')).toHaveText(['CMM IP * (required)', 'CMM username * (required)', 'CMM password * (required)']);
  await page.locator('#bmcIp').fill('192.0.2.30');
  await page.getByTestId('wf-next').click();
  await expect(errorCard(page)).toContainText('CMM username is required.');
  await fill(page, { bmcUsername: 'admin', bmcPassword: 'Cmm-Secret' });
  await toOption(page);
  await expect(page.getByTestId('field-rackCfg')).toHaveCount(0);

  // Non-CMM (Multi) OOB offers the rack config; (Multi) Remote-INB does not.
  await page.getByTestId('wf-back').click();
  await page.getByTestId('wf-back').click();
  await choose(page, 'targetType', 'Non-CMM');
  await choose(page, 'remoteInterface', '(Multi) OOB');
  await next(page, 'Login Information');
  await fill(page, { systemList: 'five_systems.txt' });
  await toOption(page);
  await expect(page.getByTestId('field-rackCfg')).toBeVisible();
  await expect(page.getByTestId('ru-edit-rackCfg')).toHaveText('New rack config…');
});

test('a blade interface needs both lists and offers only Bundle', async ({ page }) => {
  await writeFile(ws.file('cmm_list.txt'), '192.0.2.40 admin cmm-pw\n');
  await writeFile(ws.file('blade_list.txt'), '192.0.2.41 admin blade-pw\n192.0.2.42 admin blade-pw\n');
  await openScreen(page);
  await choose(page, 'targetType', 'CMM');
  await choose(page, 'remoteInterface', '(Multi) OOB with Blade');
  await next(page, 'Login Information');
  await expect(page.locator('#bladeList')).toHaveAttribute('placeholder', '/path/to/blade_list.txt');
  await page.getByTestId('wf-next').click();
  await expect(errorCard(page)).toContainText('System list file is required.');
  await fill(page, { systemList: 'cmm_list.txt' });
  await page.getByTestId('wf-next').click();
  await expect(errorCard(page)).toContainText('Blade list file is required.');
  await fill(page, { bladeList: 'blade_list.txt' });
  await toOption(page);
  expect(await offered(page, 'updateType')).toEqual(['Bundle']);
  await expect(page.getByTestId('ru-blade-hint')).toHaveText('Individual updates are unavailable with Blade list interfaces.');
  await expect(page.getByLabel('Rollback', { exact: true })).toHaveCount(0);
  await expect(page.getByTestId('field-rackCfg')).toHaveCount(0);
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 30_000 });
  const dry = (await remoteRuns()).at(-1)!;
  expect(dry).toEqual(expect.arrayContaining(['-l', 'cmm_list.txt', '--blade_list', 'blade_list.txt']));
});

test('an Online RC refuses Remote-RHI but not OOB', async ({ page }) => {
  await openScreen(page);
  await fill(page, { rcFile: 'bundlesync-orviksvcrc.xml' });
  await choose(page, 'remoteInterface', 'Remote-RHI');
  await page.getByTestId('wf-next').click();
  await expect(errorCard(page)).toContainText(
    'Setting <RepositorySourceId> to Kelmaran Gitea Server is not supported for Remote-INB/Remote-RHI. Change it to On-Prem or Offline in RC Setting.',
  );
  await expect(currentStep(page)).toContainText('Interface Selection');
  await choose(page, 'remoteInterface', 'OOB');
  await next(page, 'Login Information');
});

test('the banner follows the phases of the bundle query', async ({ page }) => {
  await ws.scenario('identity-delay=2500,bundle-delay=2500');
  await openScreen(page);
  await next(page, 'Login Information');
  await fill(page, { bmcIp: '192.0.2.10', bmcUsername: 'admin', bmcPassword: 'pw' });
  await page.getByTestId('wf-next').click();
  const banner = page.getByTestId('bundle-banner');
  await expect(banner).toContainText('Identifying target system…');
  await expect(banner).toContainText('Typically takes 5–10 seconds. You can configure the options below while waiting.');
  await expect(page.getByTestId('wf-preview-btn')).toBeDisabled();
  // No second query while one runs: the footer Retry comes back when it has ended.
  await expect(page.getByTestId('wf-extra-ru-retry-bundle')).toHaveCount(0);
  await expect(banner).toContainText('Fetching bundle information…', { timeout: 15_000 });
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 15_000 });
  await expect(banner).toHaveCount(0);
  await expect(page.getByTestId('wf-extra-ru-retry-bundle')).toBeVisible();
});

test('a dry run that demands Remote-RHI switches Remote-INB to it', async ({ page }) => {
  await ws.scenario('redfish-hi-required');
  await openScreen(page);
  await choose(page, 'remoteInterface', 'Remote-INB');
  await next(page, 'Login Information');
  await expect(page.locator('.wf-field__label')).toHaveText(['OS IP * (required)', 'OS username * (required)', 'OS password * (required)']);
  await fill(page, { osIp: '192.0.2.50', osUsername: 'root', osPassword: 'Os-Secret-5' });
  await toOption(page);
  await page.getByTestId('wf-preview-btn').click();
  await confirmDialog(
    page,
    'Switch interface?',
    'The system requires Remote-RHI updates. Switch interface and enter the required credentials?',
    'Switch interface',
  );
  await expect(currentStep(page)).toContainText('Login Information');
  await expect(page.getByTestId('wf-status')).toHaveText('Remote-INB requires Remote-RHI on this system. Switched to Remote-RHI.');
  await page.getByTestId('wf-next').click();
  await expect(errorCard(page)).toContainText('BMC username is required.');
  await fill(page, { bmcUsername: 'admin', bmcPassword: 'Bmc-Secret-5' });
  await toOption(page);
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 30_000 });
  await expect(page.getByTestId('selected-options')).toContainText('Interface: Remote-RHI');
  const dry = (await remoteRuns()).at(-1)!;
  expect(dry).toEqual(expect.arrayContaining(['-I', 'Remote_RHI', '--oi', '192.0.2.50']));
});

test('a dry run that demands Multi Remote-RHI switches (Multi) Remote-INB to it', async ({ page }) => {
  await ws.scenario('redfish-hi-required');
  await openScreen(page);
  await choose(page, 'remoteInterface', '(Multi) Remote-INB');
  await next(page, 'Login Information');
  await fill(page, { systemList: 'five_systems.txt' });
  await toOption(page);
  await page.getByTestId('wf-preview-btn').click();
  await confirmDialog(
    page,
    'Switch interface?',
    'These systems require Multi Remote-RHI updates. Switch interface and enter the required credentials?',
    'Switch interface',
  );
  await expect(currentStep(page)).toContainText('Login Information');
  await expect(page.getByTestId('wf-status')).toHaveText(
    'Multi Remote-INB requires Multi Remote-RHI on this system. Switched to Multi Remote-RHI.',
  );
  await page.getByTestId('wf-back').click();
  await expect(page.getByTestId('remoteInterface-button')).toContainText('(Multi) Remote-RHI');
});

test('Run waits while another run updates the same system, and comes back when it ends', async ({ page, context }) => {
  async function toPreview(p: Page, address: string): Promise<void> {
    await openScreen(p);
    await next(p, 'Login Information');
    await fill(p, { bmcIp: address, bmcUsername: 'admin', bmcPassword: 'Bmc-Secret-1' });
    await toOption(p);
    await p.getByTestId('wf-preview-btn').click();
    await expect(light(p, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 30_000 });
  }
  await toPreview(page, '192.0.2.10');
  // The first page's run hangs in the tool until it is stopped below.
  await ws.scenario('runner-hang');
  await page.getByTestId('wf-run').click();
  await confirmDialog(page, 'Remote Update', 'Run Remote Update now?', 'Run');
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'running');
  await expect.poll(async () => (await readFile(ws.file('ridorivo-sim.pids'), 'utf8').catch(() => '')).includes('child'), { timeout: 10_000 }).toBe(true);
  await ws.scenario('');

  const second = await context.newPage();
  await toPreview(second, '192.0.2.10');
  const busy = second.getByTestId('targets-busy');
  await expect(busy).toHaveText('A remote update is running on 192.0.2.10. Wait for it to end before starting another run on this system.');
  const run = second.getByTestId('wf-run');
  await expect(run).toHaveAttribute('aria-disabled', 'true');
  // A press of the held-back button asks nothing.
  await run.click({ force: true });
  await expect(second.getByTestId('confirm-dialog')).toHaveCount(0);

  for (const line of (await readFile(ws.file('ridorivo-sim.pids'), 'utf8')).split('\n')) {
    const [word, pid] = line.split(' ');
    if (word === 'child' && pid) process.kill(Number(pid), 'SIGKILL');
  }
  await expect(page.getByTestId('wf-result')).not.toHaveAttribute('data-state', 'running', { timeout: 15_000 });
  await expect(busy).toHaveCount(0, { timeout: 10_000 });
  await expect(run).toBeEnabled();
});
