// The Local Update screen through the browser host and the simulator: a bundle
// update from preview to the log of its result, individual updates from the
// fetched list and from a firmware config file, the repository-mode gate, the
// continuation of a staged session, the bundle Retry and the switch to the
// Redfish Host Interface that a dry run can ask for; Run held back while another
// page updates this machine.
import { execFile } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import type { Page } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { openTab, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

const steps = (page: Page) => page.locator('.stepper__label');
const currentStep = (page: Page) => page.locator('.stepper [aria-current="step"]');
const light = (page: Page, heading: string) => page.getByTestId(heading).getByTestId('status-light');
const localRuns = async () => (await ws.recorded()).filter((a) => a[1] === 'LocalUpdate');

async function openScreen(page: Page): Promise<void> {
  await openTab(page, ws, 'local-update');
  await expect(page.locator('.page-header__title')).toHaveText('Local Update');
  await expect(page.locator('.page-header__description')).toHaveText('Firmware update via in-band method.');
}

async function choose(page: Page, field: string, label: string): Promise<void> {
  await page.getByTestId(`${field}-button`).click();
  await page.getByRole('option', { name: label, exact: true }).click();
}

/** Action Selection → Option, waiting until the bundles have loaded. */
async function toOption(page: Page): Promise<void> {
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText('Option');
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.');
}

async function confirmDialog(page: Page, title: string, message: string, button: string): Promise<void> {
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__title')).toHaveText(title);
  await expect(dialog.locator('.dialog__message')).toHaveText(message);
  await dialog.getByRole('button', { name: button, exact: true }).click();
}

test('a bundle update: preview, run, result with details and the log', async ({ page }) => {
  await openScreen(page);
  await expect(steps(page)).toHaveText(['Action Selection', 'Option', 'Preview', 'Result']);
  await expect(page.getByTestId('localInterface-button')).toContainText('In-Band');
  await expect(page.getByTestId('action-button')).toContainText('Create a new update session');
  await toOption(page);
  // The demo RC file is an offline repository: no login was asked for.
  await expect(page.getByTestId('confirm-dialog')).toHaveCount(0);
  await expect(page.getByTestId('wf-status')).toHaveText('PPM: OSV-2U-A100 | 4 firmware type(s), 2 bundle ID(s)');
  await expect(page.locator('.wf-group legend')).toHaveText(['Update scope', 'Update checks', 'Target selection']);
  await page.getByLabel('Reboot after update').check();
  await page.getByLabel('Skip current package check').check();

  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded');
  await expect(page.getByTestId('selected-options').locator('li')).toHaveText([
    'Interface: In-Band',
    'Action: Create a new update session',
    'Update type: Bundle',
    'Reboot after update',
    'Skip current package check',
  ]);
  await page.getByTestId('wf-run').click();
  await confirmDialog(page, 'Local Update', 'Run Local Update now?', 'Run');
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Update succeeded', { timeout: 60_000 });
  await expect(page.getByTestId('count-success')).toContainText('1');

  await page.locator('tr[data-target="localhost"]').getByRole('button', { name: 'Details' }).click();
  const details = page.getByTestId('wide-dialog');
  await expect(details.locator('.dialog__title')).toHaveText('Log Details — localhost');
  await expect(details.getByTestId('firmware-table')).toContainText('BIOS');
  await details.getByTestId('view-log').click();
  await expect(details.locator('.dialog__title')).toHaveText('Log file — localhost');
  await expect(details.getByTestId('log-content')).toContainText('Executed command:');
  await page.keyboard.press('Escape');
  await expect(details).toHaveCount(0);

  // Everything was updated: no session is left to continue.
  await expect(page.getByTestId('success-action')).toHaveCount(0);
  await expect(page.getByTestId('start-over')).toBeVisible();

  const runs = await localRuns();
  expect(runs.find((a) => a.includes('--dry-run'))).toEqual(
    expect.arrayContaining(['--dry-run', '--skip_curpkg_check', '--rc_path', './orviksvcrc.xml']),
  );
  const run = runs.find((a) => a.includes('--force_init'))!;
  expect(run).toContain('--skip_curpkg_check');
  // The tool reboots on its own terms in a new session; only a continuation carries --reboot.
  expect(run).not.toContain('--reboot');
  expect(run).not.toContain('--dry-run');
});

test('an individual update from the fetched list, then from a firmware config file', async ({ page }) => {
  await writeFile(
    ws.file('fw_cfg.json'),
    JSON.stringify({ TASK: [{ FirmwareType: 'BMC', FirmwareIndex: '1', ProductPartNumber: 'PN-7', PcbRevision: 'A01' }] }),
  );
  await openScreen(page);
  await toOption(page);
  await choose(page, 'updateType', 'Individual');
  await expect(steps(page)).toHaveText(['Action Selection', 'Option', 'Firmware', 'Preview', 'Result']);
  await expect(page.getByLabel('Forward update')).toHaveCount(0);
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText('Firmware');
  await expect(page.getByTestId('wf-extra-lu-fetch-fw')).toHaveText('Fetch Firmware List');
  // Preview without a component is refused with the reason.
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.locator('.error-card')).toContainText('Select at least one firmware component.');
  await page.locator('[data-firmware="BIOS"]').check();
  await page.locator('[data-firmware="NIC_X710"]').check();
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded');
  await expect(page.getByTestId('selected-options')).toContainText('Components: BIOS, NIC_X710');
  const fetched = (await localRuns()).at(-1)!;
  expect(fetched.slice(fetched.indexOf('--firmware'), fetched.indexOf('--firmware') + 2)).toEqual(['--firmware', 'BIOS;NIC_X710']);

  await page.getByTestId('wf-back').click();
  await page.getByText('Load from file', { exact: true }).click();
  await expect(page.getByTestId('wf-extra-lu-fetch-fw')).toHaveCount(0);
  await expect(page.getByTestId('firmware-config-guide').locator('summary')).toHaveText('Firmware config format');
  await expect(page.locator('#firmwareCfg')).toHaveAttribute('placeholder', '/path/to/firmware_cfg.json');
  await page.locator('#firmwareCfg').fill('fw_cfg.json');
  await page.locator('#firmwareCfg').press('Tab');
  const table = page.getByTestId('firmware-config-table');
  await expect(table.locator('th')).toHaveText(['Firmware Type', 'Index', 'Product Part Number', 'PCB Revision']);
  await expect(table.locator('tbody td')).toHaveText(['BMC', '1', 'PN-7', 'A01']);
  await expect(page.getByTestId('wf-status')).toHaveText('Loaded 1 firmware task(s) from config.');
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded');
  await expect(page.getByTestId('selected-options')).toContainText('Firmware source: Load from file');
  const fromFile = (await localRuns()).at(-1)!;
  expect(fromFile).toContain('--firmware_cfg');
  expect(fromFile).not.toContain('--firmware');
});

test('the repository mode gates Action Selection', async ({ page }) => {
  await openScreen(page);
  // Leaving the box commits the path before Next is pressed.
  await page.locator('#rcFile').fill('bundlesync-orviksvcrc.xml');
  await page.locator('#rcFile').press('Tab');
  await page.getByTestId('wf-next').click();
  await expect(page.locator('.error-card')).toContainText(
    'Setting <RepositorySourceId> to Kelmaran Gitea Server is not supported for Local Update. Change it to On-Prem or Offline in RC Setting.',
  );
  await expect(currentStep(page)).toContainText('Action Selection');

  await page.locator('#rcFile').fill('onprem-orviksvcrc.xml');
  await page.locator('#rcFile').press('Tab');
  await page.getByTestId('wf-next').click();
  await confirmDialog(
    page,
    'Backend login required',
    'Please login via Backend Access tab before using the On-Prem repository.',
    'Stay on this page',
  );
  await expect(currentStep(page)).toContainText('Action Selection');
  expect(await localRuns()).toEqual([]);
});

test('--continue of a staged session runs at once without a preview', async ({ page }) => {
  // A staged run leaves the session behind, as the tool does after a partial flash.
  await promisify(execFile)('./ridorivo', ['-c', 'LocalUpdate', '--no_banner', '--force_init'], {
    cwd: ws.workspace,
    env: { ...process.env, RIDORIVO_SIM_RECORD: '', RIDORIVO_SIM_SCENARIO: 'lu-staged' },
  }).catch(() => undefined);
  await openScreen(page);
  await choose(page, 'action', 'Continue Update Session');
  await page.getByTestId('wf-next').click();
  await confirmDialog(
    page,
    'Continue LocalUpdate Session',
    'Are you sure you want to continue the unfinished LocalUpdate session? The system will restart if necessary during the process.',
    'Continue',
  );
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Update succeeded', { timeout: 60_000 });
  const runs = await localRuns();
  expect(runs).toHaveLength(1);
  expect(runs[0]).toEqual(['-c', 'LocalUpdate', '--no_banner', '--continue', '--reboot', '--rc_path', './orviksvcrc.xml']);
  // A continuation offers no second continuation.
  await expect(page.getByTestId('success-action')).toHaveCount(0);
  await expect(page.getByTestId('start-over')).toBeVisible();
});

test('a failed bundle load blocks Next until Retry succeeds', async ({ page }) => {
  await ws.scenario('bundle-fail');
  await openScreen(page);
  await page.getByTestId('wf-next').click();
  const box = page.getByTestId('bundle-availability');
  await expect(box).toHaveAttribute('data-state', 'error');
  await expect(box.locator('.error-card')).toBeVisible();
  await expect(page.getByTestId('wf-preview-btn')).toBeDisabled();
  await expect(page.getByLabel('Rollback', { exact: true })).toBeDisabled();

  await ws.scenario('');
  await box.getByRole('button', { name: 'Retry' }).click();
  await expect(box).toHaveText('2 bundle versions are available.');
  await expect(page.getByTestId('wf-preview-btn')).toBeEnabled();
  await expect(page.getByLabel('Rollback', { exact: true })).toBeEnabled();
});

test('a dry run that demands the Redfish Host Interface switches to it', async ({ page }) => {
  await ws.scenario('redfish-hi-required');
  await openScreen(page);
  await toOption(page);
  await page.getByTestId('wf-preview-btn').click();
  await confirmDialog(
    page,
    'Switch interface?',
    'This system requires Redfish Host Interface for In-Band updates. Switch interface and enter BMC credentials?',
    'Switch interface',
  );
  await expect(currentStep(page)).toContainText('Login Information');
  await expect(steps(page)).toHaveText(['Action Selection', 'Login Information', 'Option', 'Preview', 'Result']);
  await expect(page.getByTestId('wf-status')).toHaveText(
    'In-Band requires Redfish Host Interface on this system. Switched to Redfish Host Interface.',
  );
  await page.getByTestId('wf-next').click();
  await expect(page.locator('.error-card')).toContainText('BMC username is required for Redfish Host Interface.');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('Bmc-Secret-9');
  await toOption(page);
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded');
  await expect(page.getByTestId('selected-options')).toContainText('Interface: Redfish Host Interface');
  const dry = (await localRuns()).at(-1)!;
  expect(dry).toEqual(expect.arrayContaining(['-I', 'Redfish_HI', '-u', 'admin']));
  expect(dry).not.toContain('Bmc-Secret-9');
});

test('Run waits while another page updates this machine', async ({ page, context }) => {
  async function toPreview(p: Page): Promise<void> {
    await openScreen(p);
    await toOption(p);
    await p.getByTestId('wf-preview-btn').click();
    await expect(light(p, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded');
  }
  await toPreview(page);
  await ws.scenario('runner-hang');
  await page.getByTestId('wf-run').click();
  await confirmDialog(page, 'Local Update', 'Run Local Update now?', 'Run');
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'running');
  const pids = () => readFile(ws.file('ridorivo-sim.pids'), 'utf8').catch(() => '');
  await expect.poll(async () => (await pids()).includes('child'), { timeout: 10_000 }).toBe(true);
  await ws.scenario('');

  const second = await context.newPage();
  await toPreview(second);
  await expect(second.getByTestId('targets-busy')).toHaveText(
    'A local update is running on this machine. Wait for it to end before starting another run on this system.',
  );
  await expect(second.getByTestId('wf-run')).toHaveAttribute('aria-disabled', 'true');

  for (const line of (await pids()).split('\n')) {
    const [word, pid] = line.split(' ');
    if (word === 'child' && pid) process.kill(Number(pid), 'SIGKILL');
  }
  await expect(page.getByTestId('wf-result')).not.toHaveAttribute('data-state', 'running', { timeout: 15_000 });
  await expect(second.getByTestId('targets-busy')).toHaveCount(0, { timeout: 10_000 });
  await expect(second.getByTestId('wf-run')).toBeEnabled();
});
