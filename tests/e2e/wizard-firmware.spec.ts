// The wizard's firmware flow through the browser host and the simulator: a missing
// RC file, the In-Band paths, the On-Prem login, the Online-to-Offline switch, the
// dry run that arms Run only for its request, both interface-switch recoveries, and
// Run held back while another page updates the same system.
import { readFile, rm, writeFile } from 'node:fs/promises';
import type { Page } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { ADMIN, ON_PREM_RC, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.afterEach(async () => {
  await ws?.stop();
});

async function openFirmware(page: Page, scenario = ''): Promise<void> {
  ws = await startWorkspace(scenario);
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(ws.url);
  await expect(page.locator('.page-header__title')).toHaveText('Wizard');
}

const stepTitle = (page: Page) => page.getByTestId('step-title');
const status = (page: Page) => page.getByTestId('wz-status');
const next = (page: Page) => page.getByTestId('wz-next');
const dialog = (page: Page) => page.getByRole('dialog');

async function chooseFirmware(page: Page): Promise<void> {
  await page.getByTestId('task-fw').click();
  await expect(page.locator('.page-header__description')).toHaveText('Guided setup for firmware update.');
  await expect(stepTitle(page)).toHaveText('Choose Update Mode');
}

async function pick(page: Page, field: string, label: string): Promise<void> {
  await page.getByTestId(`field-${field}`).getByText(label, { exact: true }).click();
}

async function oobTarget(page: Page): Promise<void> {
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Target Selection');
  await page.locator('#bmcIp').fill('192.0.2.10');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('bmc-secret');
  await next(page).click();
}

async function atConfirmation(page: Page): Promise<void> {
  await expect(stepTitle(page)).toHaveText('Configuration File');
  await expect(page.getByTestId('guided-rc')).toBeVisible();
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Update Options');
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.');
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Pre-update Confirmation');
}

test('without an RC file Configuration says so and offers a retry', async ({ page }) => {
  await openFirmware(page);
  await rm(ws.file('orviksvcrc.xml'));
  await page.reload();
  await expect(page.getByTestId('rc-missing').locator('p')).toHaveText('No RC configuration yet? Create or open one in RC Setting first.');
  await chooseFirmware(page);
  await oobTarget(page);
  await expect(stepTitle(page)).toHaveText('Configuration File');
  await expect(page.locator('.error-card').first()).toContainText('Unable to load RC settings: Error: RC file does not exist: ./orviksvcrc.xml');
  await expect(status(page)).toHaveCount(0);
  await expect(page.getByTestId('rc-not-loaded')).toContainText('RC settings could not be loaded.');
  await expect(page.getByTestId('rc-retry')).toHaveText('Retry loading RC settings');
});

test('In-Band: create goes straight to Configuration, continue runs from Target Selection', async ({ page }) => {
  await openFirmware(page);
  await chooseFirmware(page);
  await pick(page, 'interface', 'In-Band');
  await expect(page.getByTestId('field-targets')).toHaveCount(0);
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Configuration File');
  await expect(page.getByTestId('online-note')).toContainText('In-Band does not support the Online repository type.');
  await expect(page.getByTestId('repo-Online')).toBeDisabled();

  await page.getByTestId('wz-back').click();
  await pick(page, 'action', 'Continue update session');
  await expect(page.getByTestId('field-scope').locator('input')).toHaveCount(2);
  for (const input of await page.getByTestId('field-scope').locator('input').all()) await expect(input).toBeDisabled();
  await expect(page.locator('.stepper__label')).toHaveText(['Update Mode', 'Target Selection', 'Result']);
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Target Selection');
  await expect(page.getByText('No target credentials required for kernel in-band update.')).toBeVisible();
  await next(page).click();
  await expect(dialog(page)).toContainText(
    'Are you sure you want to continue the unfinished LocalUpdate session? The system will restart if necessary during the process.',
  );
  await dialog(page).getByRole('button', { name: 'Continue' }).click();
  await expect(page.getByTestId('result-heading')).toContainText('Update Result');
  await expect(page.getByTestId('result-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Update failed');
  expect((await ws.recorded()).some((argv) => argv.includes('LocalUpdate') && argv.includes('--continue'))).toBe(true);
});

test('On-Prem: the login panel while signed out, the notice while signed in', async ({ page }) => {
  await openFirmware(page);
  await writeFile(ws.file('orviksvcrc.xml'), ON_PREM_RC);
  await chooseFirmware(page);
  await oobTarget(page);
  await expect(page.getByTestId('repo-OnPrem')).toHaveAttribute('aria-pressed', 'true');
  await next(page).click();
  await expect(page.getByTestId('login-panel')).toBeVisible();
  await expect(page.getByTestId('login-onprem')).toHaveText('On-Prem repository requires backend verification. Sign in to continue.');
  await expect(next(page)).toHaveCount(0);
  await page.locator('#wz-login-user').fill(ADMIN.user);
  await page.locator('#wz-login-password').fill(ADMIN.password);
  await page.getByTestId('wz-login').click();
  await expect(stepTitle(page)).toHaveText('Update Options');
  await expect(status(page)).toHaveText('Login successful.');

  await page.getByTestId('wz-back').click();
  await expect(stepTitle(page)).toHaveText('Configuration File');
  await next(page).click();
  await expect(dialog(page)).toContainText('You are already signed in. The Backend Login step will be skipped.');
  await dialog(page).getByRole('button', { name: 'Continue' }).click();
  await expect(stepTitle(page)).toHaveText('Update Options');
});

test('Remote-INB with an Online RC switches to Offline and writes source 2', async ({ page }) => {
  await openFirmware(page);
  await writeFile(ws.file('orviksvcrc.xml'), ON_PREM_RC.replace('<RepositorySourceId>1<', '<RepositorySourceId>0<'));
  await chooseFirmware(page);
  await pick(page, 'interface', 'Remote-INB');
  await next(page).click();
  await page.locator('#osIp').fill('192.0.2.20');
  await page.locator('#osUsername').fill('root');
  await page.locator('#osPassword').fill('os-secret');
  await next(page).click();
  await expect(stepTitle(page)).toHaveText('Configuration File');
  await expect(status(page)).toContainText('Remote-INB does not support the Online repository type');
  await expect(page.getByTestId('repo-Online')).toBeDisabled();
  await expect(page.getByTestId('repo-Offline')).toHaveAttribute('aria-pressed', 'true');
  await next(page).click();
  await expect(dialog(page)).toContainText('repository source switches to Offline');
  await dialog(page).getByRole('button', { name: 'Save and continue' }).click();
  await expect(stepTitle(page)).toHaveText('Update Options');
  expect(await readFile(ws.file('orviksvcrc.xml'), 'utf8')).toMatch(/<RepositorySourceId>2<\/RepositorySourceId>/);
});

test('a changed option after a good dry run hides Run update until the next dry run', async ({ page }) => {
  await openFirmware(page);
  await chooseFirmware(page);
  await oobTarget(page);
  await atConfirmation(page);
  await page.getByTestId('wz-dry-run').click();
  await expect(page.getByTestId('preview-light')).toContainText('Dry-run succeeded');
  await expect(page.getByTestId('wz-run')).toHaveText('Run update');
  await page.getByTestId('wz-back').click();
  await page.locator('#wz-reboot').check();
  await next(page).click();
  await expect(page.getByTestId('wz-run')).toHaveCount(0);
  await expect(page.getByTestId('wz-dry-run')).toHaveText('Retry dry-run →');
  await page.getByTestId('wz-dry-run').click();
  await page.getByTestId('wz-run').click();
  await expect(dialog(page)).toContainText('Run firmware update now?');
  await dialog(page).getByRole('button', { name: 'Run update' }).click();
  await expect(page.getByTestId('result-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Update succeeded');
  await expect(page.getByTestId('target-table')).toContainText('192.0.2.10');
  const runs = (await ws.recorded()).filter((argv) => argv.includes('RemoteUpdate') && !argv.includes('--dry-run'));
  expect(runs).toHaveLength(1);
  expect(runs[0]).toContain('--reboot');
  expect(runs[0]!.join(' ')).not.toContain('bmc-secret');
});

test('a dry run that needs the Redfish Host Interface offers both switches', async ({ page }) => {
  await openFirmware(page, 'redfish-hi-required');
  await chooseFirmware(page);
  await pick(page, 'interface', 'In-Band');
  await next(page).click();
  await atConfirmation(page);
  await page.getByTestId('wz-dry-run').click();
  await expect(dialog(page)).toContainText(
    'This system requires Redfish Host Interface for In-Band updates. Switch interface and enter BMC credentials?',
  );
  await dialog(page).getByRole('button', { name: 'Switch interface' }).click();
  await expect(stepTitle(page)).toHaveText('Target Selection');
  await expect(status(page)).toHaveText('In-Band requires Redfish Host Interface on this system. Switched to Redfish Host Interface.');
  await expect(page.getByTestId('resolved-interface')).toHaveText('Interface: Redfish Host Interface (local)');

  await page.goto(ws.url);
  await chooseFirmware(page);
  await pick(page, 'interface', 'Remote-INB');
  await next(page).click();
  await page.locator('#osIp').fill('192.0.2.20');
  await page.locator('#osUsername').fill('root');
  await page.locator('#osPassword').fill('os-secret');
  await next(page).click();
  await atConfirmation(page);
  await page.getByTestId('wz-dry-run').click();
  await expect(dialog(page)).toContainText('The system requires Remote-RHI updates. Switch interface and enter the required credentials?');
  await dialog(page).getByRole('button', { name: 'Switch interface' }).click();
  await expect(status(page)).toHaveText('Remote-INB requires Remote-RHI on this system. Switched to Remote-RHI.');
  await expect(page.getByTestId('resolved-interface')).toHaveText('Interface: Remote-RHI (remote)');
  await expect(page.locator('#osIp')).toHaveValue('192.0.2.20');
  await expect(page.locator('#osUsername')).toHaveValue('root');
  await expect(page.locator('#osPassword')).toHaveValue('os-secret');
  await expect(page.locator('#bmcUsername')).toHaveValue('');
});

test('Run update waits while another page updates the same system', async ({ page, context }) => {
  await openFirmware(page);
  async function toDryRun(p: Page): Promise<void> {
    await chooseFirmware(p);
    await oobTarget(p);
    await atConfirmation(p);
    await p.getByTestId('wz-dry-run').click();
    await expect(p.getByTestId('preview-light')).toContainText('Dry-run succeeded');
  }
  await toDryRun(page);
  await ws.scenario('runner-hang');
  await page.getByTestId('wz-run').click();
  await dialog(page).getByRole('button', { name: 'Run update' }).click();
  const pids = () => readFile(ws.file('ridorivo-sim.pids'), 'utf8').catch(() => '');
  await expect.poll(async () => (await pids()).includes('child'), { timeout: 10_000 }).toBe(true);
  await ws.scenario('');

  const second = await context.newPage();
  await second.goto(ws.url);
  await toDryRun(second);
  await expect(second.getByTestId('targets-busy')).toHaveText(
    'A remote update is running on 192.0.2.10. Wait for it to end before starting another run on this system.',
  );
  await expect(second.getByTestId('wz-run')).toBeDisabled();

  for (const line of (await pids()).split('\n')) {
    const [word, pid] = line.split(' ');
    if (word === 'child' && pid) process.kill(Number(pid), 'SIGKILL');
  }
  await expect(second.getByTestId('targets-busy')).toHaveCount(0, { timeout: 15_000 });
  await expect(second.getByTestId('wz-run')).toBeEnabled();
});
