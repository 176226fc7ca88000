// Firmware updates of lists of systems through the browser host and the
// simulator: the verdict follows the systems, a continuing run is not a failure,
// a retry of the failed systems only, per-system evidence in the dry run, the
// status filter of a 50-system result, the live progress of a 20-system run, the
// wizard's staged local run, the list checks before any dry run, and the list
// editor's columns per interface.
import { copyFile, readFile, stat, writeFile } from 'node:fs/promises';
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

const currentStep = (page: Page) => page.locator('.stepper [aria-current="step"]');
const light = (page: Page, heading: string) => page.getByTestId(heading).getByTestId('status-light');
const remoteRuns = async () => (await ws.recorded()).filter((a) => a[1] === 'RemoteUpdate');
const blockingCards = (page: Page) => page.locator('[data-testid^="error-card-"]');

/**
 * The result's first next step is `primary`; the plain Retry is secondary, asks
 * `question` first, and Cancel starts no run.
 */
async function expectPrimaryThenAskingRetry(page: Page, primary: string, question: string): Promise<void> {
  const actions = page.getByTestId('next-steps').locator('button');
  await expect(actions.first()).toHaveText(primary);
  await expect(actions.first()).toHaveClass(/btn--primary/);
  await expect(page.getByTestId('retry-run')).not.toHaveClass(/btn--primary/);
  const before = (await remoteRuns()).length;
  await page.getByTestId('retry-run').click();
  await expect(page.getByTestId('confirm-dialog').locator('.dialog__message')).toHaveText(question);
  await confirm(page, 'Cancel');
  expect((await remoteRuns()).length).toBe(before);
}

/**
 * The boxes of the first element of each selector, read in one frame once the
 * animations that end have ended: the page scrolls a focused card into view
 * meanwhile, so boxes read one after another can disagree.
 */
async function boxesInOneFrame(page: Page, selectors: string[]): Promise<{ top: number; bottom: number }[]> {
  return page.evaluate(async (sels) => {
    await Promise.all(
      document
        .getAnimations()
        .filter((a) => Number.isFinite(Number(a.effect?.getComputedTiming().endTime)))
        .map((a) => a.finished.catch(() => undefined)),
    );
    return sels.map((sel) => {
      const r = document.querySelector(sel)!.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom };
    });
  }, selectors);
}
const rows = (page: Page, table: string) => page.getByTestId(table).locator('tbody tr');

/** A list of n systems 192.0.2.1 … 192.0.2.n with BMC credentials. */
async function listOf(name: string, n: number): Promise<string> {
  const lines = Array.from({ length: n }, (_, i) => `192.0.2.${i + 1} admin pw${i + 1}`);
  await writeFile(ws.file(name), `${lines.join('\n')}\n`);
  return name;
}

async function choose(page: Page, field: string, label: string): Promise<void> {
  await page.getByTestId(`${field}-button`).click();
  await page.getByRole('option', { name: label, exact: true }).click();
}

async function confirm(page: Page, button: string): Promise<void> {
  await page.getByTestId('confirm-dialog').getByRole('button', { name: button, exact: true }).click();
}

/** Remote Update with a (Multi) OOB list, on the Option step with the bundles loaded. */
async function multiOob(page: Page, list: string): Promise<void> {
  await openTab(page, ws, 'remote-update');
  await choose(page, 'remoteInterface', '(Multi) OOB');
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText('Login Information');
  await page.locator('#systemList').fill(list);
  await page.locator('#systemList').press('Tab');
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText('Option');
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
}

async function dryRun(page: Page, verdict: string): Promise<void> {
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', verdict, { timeout: 60_000 });
}

async function run(page: Page, verdict: string): Promise<void> {
  await page.getByTestId('wf-run').click();
  await confirm(page, 'Run');
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', verdict, { timeout: 90_000 });
}

test('a list run in which no system failed completed with warnings: no red card, Start over first', async ({ page }) => {
  await ws.scenario('ru-warn=2+4');
  await multiOob(page, 'five_systems.txt');
  await dryRun(page, 'Dry-run completed with warnings');
  await run(page, 'Update completed with warnings');
  await expect(page.getByTestId('count-error')).toContainText('0');
  await expect(page.getByTestId('count-warning')).toContainText('2');
  await expect(blockingCards(page)).toHaveCount(0);
  const result = page.getByTestId('wf-result');
  await expect(result).not.toContainText('Multi-system command failed');
  await expect(page.getByTestId('screen-remote-update')).not.toContainText('[GUI]');
  // What the tool said is information: the log of the list and its reboot notice.
  const notice = page.getByTestId('result-notice');
  await expect(notice).toContainText('Please check log file:');
  await expect(notice).toContainText('Reboot those systems when convenient.');
  await expect(page.getByTestId('next-steps').locator('button').first()).toHaveText('Start over');
  await expect(page.getByTestId('retry-run')).toHaveCount(0);
});

test('a run that continues in another stage shows the notice and Done; Retry asks first', async ({ page }) => {
  await ws.scenario('ru-continue=92');
  await openTab(page, ws, 'remote-update');
  await choose(page, 'remoteInterface', 'Remote-INB');
  await page.getByTestId('wf-next').click();
  for (const [id, value] of [['osIp', '192.0.2.50'], ['osUsername', 'root'], ['osPassword', 'os-pw']]) {
    await page.locator(`#${id}`).fill(value!);
  }
  await page.getByTestId('wf-next').click();
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
  await dryRun(page, 'Dry-run succeeded');
  await run(page, 'Update completed with warnings');
  await expect(page.getByTestId('continuing-notice')).toHaveText('The system reboots and continues the update; do not start it again.');
  await expect(page.getByTestId('result-notice')).toContainText('The Orvik Service will reboot the managed system and continue the update.');
  await expect(blockingCards(page)).toHaveCount(0);
  await expectPrimaryThenAskingRetry(page, 'Done', 'The update continues in another stage on its own. Start the update again anyway?');
  await page.getByTestId('next-done').click();
  await expect(currentStep(page)).toContainText('Interface Selection');
});

test('a five-system run with two failures retries the failed systems only, dry run first', async ({ page }) => {
  await ws.scenario('ru-fail=2+4');
  await multiOob(page, 'five_systems.txt');
  await dryRun(page, 'Dry-run succeeded');
  await run(page, 'Update failed');
  const primary = page.getByTestId('retry-failed');
  await expect(primary).toHaveText('Retry failed systems (2)');
  await expect(primary).toHaveClass(/btn--primary/);
  await expect(page.getByTestId('next-steps').locator('button').first()).toHaveText('Retry failed systems (2)');

  // The whole list again asks, naming what would be flashed again.
  await page.getByTestId('retry-run').click();
  await expect(page.getByTestId('confirm-dialog').locator('.dialog__message')).toHaveText(
    'Retry the update of all 5 systems? 3 systems succeeded and would be flashed again.',
  );
  await confirm(page, 'Cancel');

  const runsBefore = (await remoteRuns()).length;
  await primary.click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 60_000 });
  const notice = page.getByTestId('retry-notice');
  await expect(notice).toContainText('Retry list of the 2 failed systems:');
  const written = (await notice.textContent())!.match(/(\/\S+\.retry-\d{8}-\d{6}\.txt)/)![1]!;
  expect(path.dirname(written)).toBe(ws.workspace);
  const original = (await readFile(ws.file('five_systems.txt'), 'utf8')).split('\n');
  expect(await readFile(written, 'utf8')).toBe(`${original[1]}\n${original[3]}\n`);
  expect((await stat(written)).mode & 0o777).toBe(0o600);
  await expect(rows(page, 'preview-target-table')).toHaveCount(2);

  const dry = (await remoteRuns()).slice(runsBefore);
  expect(dry).toHaveLength(1);
  expect(dry[0]).toEqual(expect.arrayContaining(['--dry-run', '-l', written]));
});

test('a dry run with an unreachable system shows the table of each system above the output', async ({ page }) => {
  await ws.scenario('ru-unreachable=3');
  await multiOob(page, 'five_systems.txt');
  await dryRun(page, 'Dry-run failed');
  const table = page.getByTestId('preview-target-table');
  await expect(rows(page, 'preview-target-table')).toHaveCount(5);
  // Failed first.
  const first = rows(page, 'preview-target-table').first();
  await expect(first).toHaveAttribute('data-target', '192.0.2.23');
  await expect(first).toContainText('Cannot connect to the BMC of 192.0.2.23.');
  // The closing block is the run's: the last system keeps its own (empty) message.
  await expect(table.locator('tr[data-target="192.0.2.25"]')).not.toContainText('See the status of each system above.');
  const card = blockingCards(page).first();
  await expect(card).toContainText('See the status of each system above.');
  const [tableBox, outputBox, cardBox] = await boxesInOneFrame(page, [
    '[data-testid="preview-target-table"]', '[data-testid="preview-output"]', '[data-testid^="error-card-"]',
  ]);
  expect(tableBox!.top).toBeLessThan(outputBox!.top);
  expect(tableBox!.top).toBeLessThan(cardBox!.top);
  await expect(page.getByTestId('wf-run')).toBeDisabled();
});

test('the status filter narrows a 50-system result, failed first', async ({ page }) => {
  await listOf('fifty.txt', 50);
  await ws.scenario('ru-fail=7+21+33,ru-warn=40,no-pause');
  await multiOob(page, 'fifty.txt');
  await dryRun(page, 'Dry-run completed with warnings');
  await run(page, 'Update failed');
  const table = page.getByTestId('targets');
  await expect(rows(page, 'targets')).toHaveCount(50);
  await expect(rows(page, 'targets').first()).toHaveAttribute('data-status', 'error');
  await expect(table.getByTestId('status-filter-all')).toHaveText('All 50');
  await expect(table.getByTestId('status-filter-error')).toHaveText('Error 3');
  await expect(table.getByTestId('status-filter-warning')).toHaveText('Warning 1');
  await expect(table.getByTestId('status-filter-success')).toHaveText('Success 46');
  await table.getByTestId('status-filter-error').click();
  await expect(table.getByTestId('status-filter-error')).toHaveAttribute('aria-pressed', 'true');
  await expect(rows(page, 'targets')).toHaveCount(3);
  expect(await rows(page, 'targets').evaluateAll((trs) => trs.map((tr) => tr.getAttribute('data-target')))).toEqual([
    '192.0.2.7',
    '192.0.2.21',
    '192.0.2.33',
  ]);
  await expect(rows(page, 'targets').first()).toContainText('image verification error');
  await table.getByTestId('status-filter-warning').click();
  await expect(rows(page, 'targets')).toHaveCount(1);
  await table.getByTestId('status-filter-all').click();
  await expect(rows(page, 'targets')).toHaveCount(50);

  // Details show the message above the log's table.
  await page.locator('tr[data-target="192.0.2.7"]').getByRole('button', { name: 'Details' }).click();
  const details = page.getByTestId('wide-dialog');
  await expect(details.getByTestId('details-message')).toContainText('image verification error');
  const messageBox = (await details.getByTestId('details-message').boundingBox())!;
  const firmwareBox = (await details.getByTestId('firmware-table').boundingBox())!;
  expect(messageBox.y).toBeLessThan(firmwareBox.y);
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('retry-failed')).toHaveText('Retry failed systems (3)');
});

test('the live progress table fills while a 20-system run streams', async ({ page }) => {
  await listOf('twenty.txt', 20);
  await ws.scenario('ru-fail=5,ru-slow,ru-steps=2');
  await multiOob(page, 'twenty.txt');
  await dryRun(page, 'Dry-run succeeded');
  await page.getByTestId('wf-run').click();
  await confirm(page, 'Run');
  const live = page.getByTestId('live-progress');
  await expect(live).toBeVisible();
  await expect(live.getByTestId('live-total')).toHaveText('20');
  await expect(rows(page, 'live-table')).toHaveCount(20);
  // Seen while the run is still going: some done, others still waiting.
  await expect(live.getByTestId('live-failed')).toHaveText('1', { timeout: 60_000 });
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'running');
  expect(Number(await live.getByTestId('live-done').textContent())).toBeLessThan(20);
  await expect(live.locator('tr[data-state="waiting"]').first()).toBeVisible();
  await expect(live.locator('tr[data-target="192.0.2.5"]')).toHaveAttribute('data-state', 'error');
  await expect(live.locator('tr[data-target="192.0.2.5"]')).toContainText('image verification error');
  // The console is one click away.
  await expect(page.getByTestId('live-output-section')).not.toHaveAttribute('open', '');
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Update failed', { timeout: 120_000 });
  await expect(page.getByTestId('count-success')).toContainText('19');
});

test('a bad list line is refused with its line number before any tool run', async ({ page }) => {
  await writeFile(ws.file('bad.txt'), '192.0.2.1 admin pw\n\n192.0.2.300 admin pw\n');
  await writeFile(ws.file('short.txt'), '192.0.2.1 admin pw\n192.0.2.2 admin\n');
  await openTab(page, ws, 'remote-update');
  await choose(page, 'remoteInterface', '(Multi) OOB');
  await page.getByTestId('wf-next').click();
  for (const [file, message] of [
    ['bad.txt', 'System list file: Line 3 has an invalid BMC IP.'],
    ['short.txt', 'System list file: Line 2 must contain BMC IP, BMC username, BMC password.'],
    ['missing.txt', 'System list file: '],
  ] as const) {
    await page.locator('#systemList').fill(file);
    await page.locator('#systemList').press('Tab');
    await page.getByTestId('wf-next').click();
    await expect(blockingCards(page).first()).toContainText(message);
    await expect(currentStep(page)).toContainText('Login Information');
  }
  expect(await ws.recorded()).toEqual([]);

  // The wizard refuses the same line on Target Selection.
  await page.getByTestId('nav-wizard').click();
  await page.getByTestId('task-fw').click();
  await page.getByTestId('field-targets').getByText('Multiple', { exact: true }).click();
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('step-title')).toHaveText('Target Selection');
  await page.locator('#systemList').fill('bad.txt');
  await page.getByTestId('wz-next').click();
  await expect(page.locator('.wz-errors')).toContainText('System list file: Line 3 has an invalid BMC IP.');
  await expect(page.getByTestId('step-title')).toHaveText('Target Selection');
  expect(await ws.recorded()).toEqual([]);
});

test('the list editor of Remote Update opens with the columns of the chosen interface', async ({ page }) => {
  await openTab(page, ws, 'remote-update');
  await choose(page, 'remoteInterface', '(Multi) Remote-RHI');
  await page.getByTestId('wf-next').click();
  await page.getByTestId('ru-edit-systemList').click();
  const editor = page.getByTestId('system-list-editor');
  await expect(editor.locator('thead tr').first().locator('th')).toContainText(['OS', 'BMC']);
  await expect(editor.locator('thead tr').nth(1).locator('th')).toContainText(['IP', 'Username', 'Password', 'Username', 'Password']);
  await expect(editor.getByTestId('system-row').first().locator('input')).toHaveCount(5);
});

test('the wizard shows the instruction of a staged local run', async ({ page }) => {
  await ws.scenario('lu-staged');
  await openTab(page, ws, 'wizard');
  await page.getByTestId('task-fw').click();
  await page.getByTestId('field-interface').getByText('In-Band', { exact: true }).click();
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('step-title')).toHaveText('Configuration File');
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('step-title')).toHaveText('Pre-update Confirmation');
  await page.getByTestId('wz-dry-run').click();
  // The dry run's table stands open, with its instruction column.
  const preview = page.getByTestId('preview-target-table');
  await expect(preview).toBeVisible({ timeout: 30_000 });
  await expect(preview.locator('thead th')).toContainText(['Target', 'Status', 'Message', 'Instruction']);
  await page.getByTestId('wz-run').click();
  await confirm(page, 'Run update');
  await expect(page.getByTestId('result-heading')).toContainText('Update Result', { timeout: 60_000 });
  await expect(page.getByTestId('result-notice')).toContainText('Reboot the system, then continue the session with --continue.');
  await expect(page.getByTestId('wz-result').getByTestId('target-table').locator('thead th')).toContainText(['Instruction']);
  await expect(blockingCards(page)).toHaveCount(0);
});

test('Local Update offers "Continue update session" after a staged run only', async ({ page }) => {
  await ws.scenario('lu-staged');
  await openTab(page, ws, 'local-update');
  await page.getByTestId('wf-next').click();
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
  await dryRun(page, 'Dry-run succeeded');
  await run(page, 'Update completed with warnings');
  await expect(page.getByTestId('result-notice')).toContainText('Reboot the system, then continue the session with --continue.');
  const action = page.getByTestId('success-action');
  await expect(action).toHaveText('Continue update session');
  await expect(page.getByTestId('next-steps').locator('button').first()).toHaveText('Continue update session');
  await expect(page.getByTestId('continuing-notice')).toHaveCount(0);
  await action.click();
  await expect(page.getByTestId('action-button')).toContainText('Continue Update Session');
});

/** The wizard's firmware flow over a (Multi) OOB list, on Pre-update Confirmation with its dry run done. */
async function wizardList(page: Page, list: string, verdict: string): Promise<void> {
  await openTab(page, ws, 'wizard');
  await page.getByTestId('task-fw').click();
  await page.getByTestId('field-targets').getByText('Multiple', { exact: true }).click();
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('step-title')).toHaveText('Target Selection');
  await page.locator('#systemList').fill(list);
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('step-title')).toHaveText('Configuration File');
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('step-title')).toHaveText('Pre-update Confirmation');
  await page.getByTestId('wz-dry-run').click();
  await expect(light(page, 'preview-light')).toHaveAttribute('aria-label', verdict, { timeout: 60_000 });
}

test('the wizard retries the failed systems of a five-system run only, dry run first', async ({ page }) => {
  await ws.scenario('ru-fail=2+4');
  await wizardList(page, 'five_systems.txt', 'Dry-run succeeded');
  await page.getByTestId('wz-run').click();
  await confirm(page, 'Run update');
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Update failed', { timeout: 90_000 });
  const runsBefore = (await remoteRuns()).length;
  // The whole list again asks, naming what would be flashed again.
  await expectPrimaryThenAskingRetry(page, 'Retry failed systems (2)', 'Retry the update of all 5 systems? 3 systems succeeded and would be flashed again.');

  await page.getByTestId('retry-failed').click();
  await expect(page.getByTestId('step-title')).toHaveText('Pre-update Confirmation');
  await expect(light(page, 'preview-light')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 60_000 });
  const notice = page.getByTestId('retry-notice');
  await expect(notice).toContainText('Retry list of the 2 failed systems:');
  const written = (await notice.textContent())!.match(/(\/\S+\.retry-\d{8}-\d{6}\.txt)/)![1]!;
  const original = (await readFile(ws.file('five_systems.txt'), 'utf8')).split('\n');
  expect(await readFile(written, 'utf8')).toBe(`${original[1]}\n${original[3]}\n`);
  expect((await stat(written)).mode & 0o777).toBe(0o600);
  await expect(rows(page, 'preview-target-table')).toHaveCount(2);
  const dry = (await remoteRuns()).slice(runsBefore);
  expect(dry).toHaveLength(1);
  expect(dry[0]).toEqual(expect.arrayContaining(['--dry-run', '-l', written]));
  // The retry is armed for the list it wrote: Run updates those two systems.
  await expect(page.getByTestId('wz-run')).toHaveText('Run update');
});

test('the wizard shows the live progress table while a 20-system run streams', async ({ page }) => {
  await listOf('twenty.txt', 20);
  await ws.scenario('ru-fail=5,ru-slow,ru-steps=2');
  await wizardList(page, 'twenty.txt', 'Dry-run succeeded');
  await page.getByTestId('wz-run').click();
  await confirm(page, 'Run update');
  const live = page.getByTestId('live-progress');
  await expect(live).toBeVisible();
  await expect(live.getByTestId('live-total')).toHaveText('20');
  await expect(rows(page, 'live-table')).toHaveCount(20);
  // Seen while the run is still going: some done, others still waiting.
  await expect(live.getByTestId('live-failed')).toHaveText('1', { timeout: 60_000 });
  await expect(page.getByTestId('run-live')).toBeVisible();
  expect(Number(await live.getByTestId('live-done').textContent())).toBeLessThan(20);
  await expect(live.locator('tr[data-state="waiting"]').first()).toBeVisible();
  await expect(live.locator('tr[data-target="192.0.2.5"]')).toHaveAttribute('data-state', 'error');
  await expect(live.locator('tr[data-target="192.0.2.5"]')).toContainText('image verification error');
  // The console is one click away.
  await expect(page.getByTestId('live-output-section')).not.toHaveAttribute('open', '');
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Update failed', { timeout: 120_000 });
  await expect(page.getByTestId('count-success')).toContainText('19');
  await expect(page.getByTestId('retry-failed')).toHaveText('Retry failed systems (1)');
});

test('the retry of a blade run holds only the failed blades, or says why the blade list stays whole', async ({ page }) => {
  await writeFile(ws.file('cmm_list.txt'), '192.0.2.40 admin cmm-pw\n192.0.2.50 admin cmm-pw\n');
  await writeFile(ws.file('blade_list.txt'), ['41', '42', '43', '44'].map((n) => `192.0.2.${n} admin blade-${n}`).join('\n') + '\n');
  for (const c of [
    { failed: '192.0.2.42+192.0.2.44', notice: 'The chassis list', bladeRows: ['192.0.2.42 admin blade-42', '192.0.2.44 admin blade-44'], systemList: null },
    { failed: '192.0.2.50+192.0.2.43', notice: 'stays whole: it does not say which chassis each blade is in', bladeRows: null, systemList: ['192.0.2.50 admin cmm-pw'] },
  ]) {
    await ws.scenario(`ru-fail=${c.failed}`);
    await openTab(page, ws, 'remote-update');
    await choose(page, 'targetType', 'CMM');
    await choose(page, 'remoteInterface', '(Multi) OOB with Blade');
    await page.getByTestId('wf-next').click();
    await page.locator('#systemList').fill('cmm_list.txt');
    await page.locator('#bladeList').fill('blade_list.txt');
    await page.locator('#bladeList').press('Tab');
    await page.getByTestId('wf-next').click();
    await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
    await dryRun(page, 'Dry-run succeeded');
    await run(page, 'Update failed');
    await expect(page.getByTestId('retry-failed')).toHaveText('Retry failed systems (2)');
    await expect(page.getByTestId('retry-failed-hint')).toContainText('With a blade list the retry holds only the failed blades');
    const runsBefore = (await remoteRuns()).length;
    await page.getByTestId('retry-failed').click();
    await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry-run succeeded', { timeout: 60_000 });
    await expect(page.getByTestId('retry-notice')).toContainText(c.notice);
    const dry = (await remoteRuns()).slice(runsBefore);
    expect(dry).toHaveLength(1);
    const argv = dry[0]!;
    const listAfter = (opt: string) => (argv.includes(opt) ? argv[argv.indexOf(opt) + 1]! : null);
    if (c.bladeRows) {
      // Only the failed blades; no chassis module is checked again.
      expect(listAfter('-l')).toBeNull();
      expect(listAfter('--blade_list')).toMatch(/blade_list\.txt\.retry-\d{8}-\d{6}\.txt$/);
      expect(await readFile(listAfter('--blade_list')!, 'utf8')).toBe(`${c.bladeRows.join('\n')}\n`);
      await expect(rows(page, 'preview-target-table')).toHaveCount(2);
    } else {
      expect(await readFile(listAfter('-l')!, 'utf8')).toBe(`${c.systemList!.join('\n')}\n`);
      expect(listAfter('--blade_list')).toBe('blade_list.txt');
      await expect(rows(page, 'preview-target-table')).toHaveCount(5);
    }
  }
});

test('the wizard draws the dry run\'s card below the table it points at', async ({ page }) => {
  await ws.scenario('ru-unreachable=3');
  await wizardList(page, 'five_systems.txt', 'Dry-run failed');
  const card = blockingCards(page).first();
  await expect(card).toContainText('See the status of each system above.');
  const first = rows(page, 'preview-target-table').first();
  await expect(first).toContainText('Cannot connect to the BMC of 192.0.2.23.');
  const [tableBox, cardBox] = await boxesInOneFrame(page, ['[data-testid="preview-target-table"]', '[data-testid^="error-card-"]']);
  expect(tableBox!.bottom).toBeLessThanOrEqual(cardBox!.top);
  await expect(page.getByTestId('wz-run')).toHaveCount(0);
});
