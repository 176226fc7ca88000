// The System/Data Sanitization screen through the browser host and the simulator:
// generating disk lists, a partly failed erase, a decommission, cancelling a
// preview, the navigation lock and the Home control.
import { execFile } from 'node:child_process';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Page, Request } from '@playwright/test';
import { expect, holdBridgeAnswer, holdBridgeCall, simulatorBinary, skipTour, startHost, test, type HostRun } from './ui-lab/fixtures';

const run = promisify(execFile);

let host: HostRun;
test.beforeAll(async () => {
  host = await startHost({ withTool: true });
});
test.afterAll(async () => {
  await host.stop();
});

async function scenario(words: string): Promise<void> {
  const file = path.join(host.workspace, 'ridorivo-sim.scenario');
  if (words) await writeFile(file, `${words}\n`);
  else await rm(file, { force: true });
}

/** Disk-list files written by the simulator itself, as a generate run would. */
async function generateDiskLists(args: string[]): Promise<void> {
  const env = { ...process.env };
  delete env['RIDORIVO_SIM_SCENARIO'];
  await run(simulatorBinary(), ['-c', 'SecureErase', '--no_banner', ...args, '--list', '--overwrite'], { cwd: host.workspace, env });
}

// Holds back "operation:started" events while window.__holdStarted is true, and
// records every event's name and arguments, so a test can press Cancel before the
// operation's identifier reaches the page.
async function instrumentEvents(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as {
      __events: { name: string; args: unknown[] }[];
      __held: (() => void)[];
      __holdStarted: boolean;
      __releaseStarted: () => void;
    };
    w.__events = [];
    w.__held = [];
    w.__holdStarted = false;
    w.__releaseStarted = () => {
      w.__holdStarted = false;
      for (const deliver of w.__held.splice(0)) deliver();
    };
    // The page reads its events with fetch(): pass the stream's messages through
    // one by one, keeping back the held ones until they are released.
    const originalFetch = window.fetch.bind(window);
    window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
      const response = await originalFetch(input, init);
      if (!String(input instanceof Request ? input.url : input).includes('/bridge/events') || !response.body) return response;
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      const encoder = new TextEncoder();
      let buffer = '';
      const body = new ReadableStream<Uint8Array>({
        async pull(controller) {
          const { value, done } = await reader.read();
          if (done) {
            controller.close();
            return;
          }
          buffer += value;
          let end: number;
          while ((end = buffer.indexOf('\n\n')) !== -1) {
            const message = buffer.slice(0, end + 2);
            buffer = buffer.slice(end + 2);
            let name = '';
            if (message.startsWith('data: ')) {
              try {
                const parsed = JSON.parse(message.slice(6)) as { name?: string; args?: unknown[] };
                name = parsed.name ?? '';
                w.__events.push({ name, args: parsed.args ?? [] });
              } catch {
                /* not ours */
              }
            }
            const pass = () => controller.enqueue(encoder.encode(message));
            if (name === 'operation:started' && w.__holdStarted) w.__held.push(pass);
            else pass();
          }
        },
        cancel: (reason) => reader.cancel(reason),
      });
      return new Response(body, { status: response.status, headers: response.headers });
    };
  });
}

async function openScreen(page: Page): Promise<void> {
  await skipTour(page);
  await instrumentEvents(page);
  await page.goto(host.url);
  await page.getByTestId('nav-secure-erase').click();
  await expect(page.locator('.page-header__title')).toHaveText('System/Data Sanitization');
}

const light = (page: Page, heading: string) => page.getByTestId(heading).getByTestId('status-light');

function callsOf(page: Page, op: string): { args: unknown[] }[] {
  const seen: { args: unknown[] }[] = [];
  page.on('request', (r: Request) => {
    if (!r.url().endsWith('/bridge/call')) return;
    const body = r.postDataJSON() as { op: string; args: unknown[] };
    if (body.op === op) seen.push({ args: body.args });
  });
  return seen;
}

async function singleTarget(page: Page, o: { erase?: 'Secure Erase' | 'Decommission Server' } = {}): Promise<void> {
  if (o.erase) {
    await page.getByLabel('System decommission and secure erase by disk list').check();
    await page.getByText(o.erase, { exact: true }).click();
  }
  await page.getByTestId('wf-next').click();
  await page.locator('#bmcIp').fill('10.0.0.5');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('s3cret-pw');
}

async function confirm(page: Page, message: string | RegExp, danger: boolean, typed = ''): Promise<void> {
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__message')).toHaveText(message);
  const ok = dialog.locator('[data-role="confirm"]');
  await expect(ok).toHaveClass(danger ? /btn--danger/ : /btn--primary/);
  if (typed) await dialog.getByTestId('confirm-typed').fill(typed);
  await ok.click();
}

test.afterEach(async () => {
  await scenario('');
});

test('generate with an existing planned file, then overwrite, run and read the disks', async ({ page }) => {
  await writeFile(path.join(host.workspace, 'disk_list.json'), '[]');
  await openScreen(page);
  await expect(page.locator('.stepper__label')).toHaveText(['Action Selection', 'System Information', 'Preview', 'Result']);
  await expect(page.locator('.wf-hint').first()).toHaveText('Choose the target type, the action, and the RC file.');
  await singleTarget(page);
  await expect(page.getByTestId('field-isOverwrite')).toContainText('Overwrite disk list file');
  await page.getByTestId('wf-preview-btn').click();

  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Disk list files already exist');
  // The status line says what the light says, not that the tool's dry run passed.
  await expect(page.getByTestId('wf-status')).toHaveText('Preview completed with warnings');
  const plan = page.getByTestId('disk-plan');
  await expect(plan.locator('h3')).toHaveText('Disk list generation plan');
  await expect(plan.locator('th')).toHaveText(['Target system', 'Generated disk-list file', 'Status']);
  await expect(plan.getByTestId('plan-status')).toHaveText('Already exists — Please enable overwrite option');
  await expect(page.getByTestId('wf-run')).toHaveText('Generate Disk List');
  await expect(page.getByTestId('wf-run')).toBeDisabled();
  await expect(page.getByTestId('wf-run')).toHaveAttribute('data-tooltip', 'Resolve the preview warning before running.');
  await page.getByTestId('argv-section').locator('summary').click();
  await expect(page.getByTestId('argv')).toContainText('-p ****');
  await expect(page.getByTestId('argv')).not.toContainText('s3cret-pw');

  await page.getByTestId('wf-back').click();
  await page.getByLabel('Overwrite disk list file').check();
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Preview succeeded');
  await expect(plan.getByTestId('plan-status')).toHaveText('Already exists — overwrite enabled');
  await page.getByTestId('wf-run').click();
  await confirm(page, 'Generate disk-list files for the selected systems now?', false);
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Disk list generated');
  await expect(page.getByTestId('count-success')).toContainText('1');
  await expect(page.getByTestId('wf-result')).not.toContainText('Instruction');

  // The list just written is what an erase shows.
  await page.getByTestId('start-over').click();
  await page.getByLabel('System decommission and secure erase by disk list').check();
  await page.getByTestId('wf-next').click();
  await expect(page.getByTestId('field-isOverwrite')).toHaveCount(0);
  await expect(page.locator('#bmcPassword')).toHaveValue('');
  const previews = callsOf(page, 'BuildSecureErasePreview');
  // Enter in the last step's text box starts the preview.
  await page.locator('#bmcPassword').fill('s3cret-pw');
  await page.locator('#bmcPassword').press('Enter');
  const disks = page.getByTestId('disks-to-erase');
  await expect(disks.locator('h3')).toHaveText('Disks to erase');
  await expect(disks.locator('th')).toHaveText(['Target', 'Disk Name', 'Serial Number', 'Need Password']);
  await expect(disks.locator('tbody tr')).toHaveCount(2);
  await expect(page.getByTestId('wf-run')).toHaveText('Run Secure Erase');
  expect(previews[0]!.args[0]).toMatchObject({ isEraseAction: true, isOverwrite: false });
});

test('a disk list planned into a folder that does not exist says so and holds Run', async ({ page }) => {
  await openScreen(page);
  await singleTarget(page);
  await page.locator('#diskListFile').fill('no-such-folder/disks.json');
  await page.getByLabel('Overwrite disk list file').check();
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Disk list folder does not exist');
  const plan = page.getByTestId('disk-plan');
  await expect(plan.locator('tbody td').nth(1)).toHaveText('no-such-folder/disks.json');
  await expect(plan.getByTestId('plan-status')).toHaveText('Folder does not exist — create it or choose another path');
  await expect(page.getByTestId('wf-run')).toBeDisabled();
  await expect(page.getByTestId('wf-run')).toHaveAttribute('data-tooltip', 'Resolve the preview warning before running.');

  // Once the folder is there, the same request passes.
  await mkdir(path.join(host.workspace, 'no-such-folder'));
  await page.getByTestId('wf-retry-preview').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Preview succeeded');
  await expect(plan.getByTestId('plan-status')).toHaveText('New file');
  await expect(page.getByTestId('wf-run')).toBeEnabled();
});

test('a partly failed erase of a system list: danger confirmation, counts, details and a log', async ({ page }) => {
  await writeFile(path.join(host.workspace, 'systems.txt'), '10.0.0.11\n10.0.0.12\n');
  await generateDiskLists(['-l', 'systems.txt', '--file', 'rack.json']);
  // Progress lines 150 ms apart keep the erase running while its running view is looked at.
  await scenario('se-partial,se-step-ms=150');
  // Erase runs name no per-target log; one is attached here to the failed target
  // so the log dialog reads a real file through the facade.
  const logDir = path.join(host.workspace, 'RidorivoUpdate', 'log');
  await mkdir(logDir, { recursive: true });
  const logPath = path.join(logDir, 'SecureErase_10.0.0.12.log');
  await writeFile(logPath, 'Erasing nvme1n1 of 10.0.0.12\nSanitize command rejected by the drive.\n');
  await openScreen(page);
  await page.route(`${host.origin}/bridge/call`, async (route) => {
    const body = route.request().postDataJSON() as { op: string };
    if (body.op !== 'RunSecureErase') return route.continue();
    const response = await route.fetch();
    const answer = (await response.json()) as { result: { targets?: { targetId: string; logDetails?: unknown }[] } };
    for (const t of answer.result.targets ?? []) {
      if (t.targetId === '10.0.0.12') t.logDetails = { logPath, summary: 'One disk failed.', errors: ['Sanitize command rejected'] };
    }
    return route.fulfill({ response, json: answer });
  });

  await page.getByLabel('Multi target (system list)').check();
  await page.getByLabel('System decommission and secure erase by disk list').check();
  await page.getByTestId('wf-next').click();
  await expect(page.locator('#bmcIp')).toHaveCount(0);
  await page.locator('#systemList').fill('systems.txt');
  await page.locator('#diskListFile').fill('rack.json');
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Preview succeeded');
  await expect(page.getByTestId('disks-to-erase').locator('tbody tr')).toHaveCount(4);

  await page.getByTestId('wf-run').click();
  await confirm(page, 'Erase 4 disks on 2 systems? This cannot be undone.\n\nSystem list: systems.txt\nDisk list: rack.json', true, '2');
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'running');
  await expect(page.locator('.wf-result h2')).toHaveText('Running secure erase');
  await expect(page.getByTestId('wf-result')).toContainText('Erasing disks via orviksvc…');
  await expect(page.getByTestId('wf-result')).toContainText('Command output');
  await expect(page.getByTestId('nav-wizard')).toBeDisabled();

  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Erase failed', { timeout: 30_000 });
  await expect(page.getByTestId('nav-wizard')).toBeEnabled();
  await expect(page.getByTestId('count-success')).toContainText('1');
  await expect(page.getByTestId('count-error')).toContainText('1');
  await expect(page.getByTestId('target-table').locator('th')).toHaveText(['Target', 'Status', 'Message', 'Details']);
  await expect(page.locator('.error-card').first()).toBeVisible();
  await expect(page.getByTestId('retry-run')).toHaveText('Retry');

  await page.locator('tr[data-target="10.0.0.11"]').getByRole('button', { name: 'Details' }).click();
  const details = page.getByTestId('wide-dialog');
  await expect(details.locator('.dialog__title')).toHaveText('Details — 10.0.0.11');
  await expect(details).toContainText('Severity: success');
  await details.getByTestId('details-console').click();
  await expect(page.getByTestId('console-section')).toHaveAttribute('open', '');

  await page.locator('tr[data-target="10.0.0.12"]').getByRole('button', { name: 'Details' }).click();
  await expect(details.locator('.dialog__title')).toHaveText('Log Details — 10.0.0.12');
  await expect(details).toContainText('One disk failed.');
  await details.getByTestId('view-log').click();
  await expect(details.locator('.dialog__title')).toHaveText('Log file — 10.0.0.12');
  await expect(details.getByTestId('log-content')).toContainText('Sanitize command rejected by the drive.');
  await page.keyboard.press('Escape');
  await expect(details).toHaveCount(0);

  // Review settings: the previous attempt stands under the preview; once a setting
  // changes, a new dry run is needed before retrying.
  await page.getByTestId('review-settings').click();
  const previous = page.getByTestId('previous-attempt');
  await expect(previous.locator('h2')).toHaveText('Previous erase attempt');
  await expect(previous.getByTestId('count-error')).toContainText('1');
  await expect(page.getByTestId('wf-retry-run')).toHaveText('Retry erase');
  await expect(page.getByTestId('wf-retry-run')).toBeEnabled();
  await expect(page.getByTestId('wf-preview')).not.toContainText('update');
  await page.getByTestId('wf-back').click();
  await page.locator('#diskListFile').fill('./rack.json');
  await page.getByTestId('wf-preview-btn').click();
  await expect(previous).toContainText('Previous attempt — settings changed. Run the preview again before erasing.');
  await expect(page.getByTestId('wf-retry-run')).toBeDisabled();
  await expect(page.getByTestId('wf-retry-run')).toHaveAttribute('data-tooltip', 'Settings changed — run the preview again before retrying the erase.');
  await expect(page.getByTestId('wf-run')).toBeEnabled();

  // Another action's preview carries no attempt of the erase: neither its counts nor its Retry.
  await page.getByTestId('wf-back').click();
  await page.getByTestId('wf-back').click();
  await page.getByLabel('Generate disk list').check();
  await page.getByTestId('wf-next').click();
  await page.getByLabel('Overwrite disk list file').check();
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('wf-preview')).toHaveAttribute('data-state', 'ok');
  await expect(page.getByTestId('previous-attempt')).toHaveCount(0);
  await expect(page.getByTestId('wf-retry-run')).toHaveCount(0);
});

test('a decommission of one system', async ({ page }) => {
  await generateDiskLists(['-i', '10.0.0.5', '-u', 'admin', '-p', 'pw', '--file', 'decom.json']);
  await openScreen(page);
  await singleTarget(page, { erase: 'Decommission Server' });
  await page.locator('#diskListFile').fill('decom.json');
  const previews = callsOf(page, 'BuildDecomServerPreview');
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('disks-to-erase').locator('tbody tr')).toHaveCount(2);
  expect(previews[0]!.args[0]).toMatchObject({ isDecom: true, bmcIp: '10.0.0.5' });
  expect(previews[0]!.args[0]).not.toHaveProperty('isOverwrite');
  await expect(page.getByTestId('wf-run')).toHaveText('Run Decommission');
  await page.getByTestId('wf-run').click();
  await confirm(page, 'Decommission 1 system and erase its 2 disks? This cannot be undone.\n\nBMC address: 10.0.0.5\nDisk list: decom.json', true);
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Decommission succeeded', { timeout: 30_000 });
  await page.getByTestId('next-console').click();
  await expect(page.locator('#se-console')).toContainText('System(10.0.0.5) decommissioned.');
  await page.getByTestId('wf-done').click();
  await expect(page.getByTestId('wf-form')).toHaveAttribute('data-step', 'action');
});

test('Cancel of a running preview stops its operation; the tabs are free again at once', async ({ page }) => {
  await openScreen(page);
  await singleTarget(page);
  const cancels = callsOf(page, 'CancelOperation');
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('nav-wizard')).toBeDisabled();
  await page.waitForFunction(() => (window as unknown as { __events: { name: string }[] }).__events.some((e) => e.name === 'operation:started'));
  const [id] = await page.evaluate(() => (window as unknown as { __events: { name: string; args: unknown[] }[] }).__events.find((e) => e.name === 'operation:started')!.args);
  const answer = page.waitForResponse((r) => r.url().endsWith('/bridge/call') && (r.request().postDataJSON() as { op: string }).op === 'CancelOperation');
  await page.getByTestId('wf-cancel').click();
  expect(await (await answer).json()).toEqual({ result: { ok: true } });
  expect(cancels).toEqual([{ args: [id] }]);
  await expect(page.getByTestId('preview-cancelled')).toHaveText('Dry run cancelled.');
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry run cancelled');
  await expect(page.getByTestId('wf-run')).toBeDisabled();
  await expect(page.getByTestId('nav-wizard')).toBeEnabled();
  await expect(page.locator('.error-card')).toHaveCount(0);
});

test('Cancel pressed before the operation identifier arrived cancels it once the identifier comes', async ({ page }) => {
  await openScreen(page);
  await singleTarget(page);
  const cancels = callsOf(page, 'CancelOperation');
  await page.evaluate(() => ((window as unknown as { __holdStarted: boolean }).__holdStarted = true));
  // The tool answers this preview at once: without holding the answer, it can end
  // the preview (and take its Cancel button away) before Cancel is pressed.
  const answer = await holdBridgeAnswer(page, 'BuildSecureErasePreview');
  await page.getByTestId('wf-preview-btn').click();
  await page.waitForFunction(() => (window as unknown as { __held: unknown[] }).__held.length === 1);
  // One Cancel button stays in the page while the preview waits.
  const first = await page.getByTestId('wf-cancel').elementHandle();
  await page.waitForTimeout(500);
  expect(await first!.evaluate((el) => el.isConnected && el === document.querySelector('[data-testid="wf-cancel"]'))).toBe(true);
  await page.getByTestId('wf-cancel').click();
  await expect(page.getByTestId('preview-cancelled')).toBeVisible();
  await expect(page.getByTestId('nav-wizard')).toBeEnabled();
  expect(cancels).toEqual([]);
  const [id] = await page.evaluate(() => {
    const w = window as unknown as { __events: { name: string; args: unknown[] }[]; __releaseStarted: () => void };
    w.__releaseStarted();
    return w.__events.find((e) => e.name === 'operation:started')!.args;
  });
  await expect.poll(() => cancels).toEqual([{ args: [id] }]);
  // The late answer of the cancelled preview leaves the cancelled view alone.
  answer.release();
  await answer.answered;
  await page.waitForTimeout(500);
  await expect(page.getByTestId('preview-cancelled')).toBeVisible();
  await expect(page.getByTestId('wf-run')).toBeDisabled();
});

test('tabs are locked during a preview and the same preview is shown after returning', async ({ page }) => {
  await writeFile(path.join(host.workspace, 'disk_list.json'), '[]');
  await openScreen(page);
  await singleTarget(page);
  // The tool answers this preview at once: its answer is held while the lock is looked at.
  const preview = await holdBridgeCall(page, 'BuildSecureErasePreview');
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('wf-preview')).toHaveAttribute('data-state', 'running');
  await expect(page.getByTestId('wf-preview')).toContainText('Running dry-run (no firmware update)…');
  await expect(page.getByTestId('nav-wizard')).toBeDisabled();
  await expect(page.getByTestId('page-home')).toBeDisabled();
  preview.release();
  await preview.answered;
  await expect(page.getByTestId('nav-wizard')).toBeEnabled();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Disk list files already exist');
  await page.getByTestId('nav-wizard').click();
  await expect(page.locator('.page-header__title')).toHaveText('Wizard');
  await page.getByTestId('nav-secure-erase').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Disk list files already exist');
  await expect(page.getByTestId('disk-plan').getByTestId('plan-status')).toHaveText('Already exists — Please enable overwrite option');
});

test('a run whose call fails is an unknown outcome without Retry; passwords stay out of storage', async ({ page }) => {
  await openScreen(page);
  await page.route(`${host.origin}/bridge/call`, (route) =>
    (route.request().postDataJSON() as { op: string }).op === 'RunSecureErase' ? route.abort('connectionreset') : route.continue(),
  );
  await singleTarget(page);
  await page.locator('#diskListFile').fill('fresh.json');
  await page.getByTestId('wf-preview-btn').click();
  await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Preview succeeded');
  await page.getByTestId('wf-run').click();
  await confirm(page, 'Generate disk-list files for the selected systems now?', false);
  await expect(light(page, 'result-heading')).toHaveAttribute('aria-label', 'Outcome unknown');
  const card = page.locator('.error-card').first();
  await expect(card).toContainText('the outcome is unknown and the tool may still be running');
  await card.locator('[data-card-toggle]').click();
  await expect(card).toContainText('log files');
  await expect(page.getByTestId('retry-run')).toHaveCount(0);
  await expect(page.getByTestId('review-settings')).toBeVisible();
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + location.href);
  expect(stored).not.toContain('s3cret-pw');
  await page.getByTestId('wf-done').click();
  await page.getByTestId('wf-next').click();
  await expect(page.locator('#bmcIp')).toHaveValue('10.0.0.5');
  await expect(page.locator('#bmcPassword')).toHaveValue('');
});

test('Home keeps or resets the entered data', async ({ page }) => {
  await openScreen(page);
  await page.getByLabel('Multi target (system list)').check();
  await page.getByTestId('wf-next').click();
  await page.locator('#systemList').fill('lists/rack.txt');
  await page.getByTestId('page-home').click();
  await page.getByTestId('home-dialog').locator('[data-role="keep"]').click();
  await expect(page.getByTestId('wf-form')).toHaveAttribute('data-step', 'action');
  await expect(page.getByLabel('Multi target (system list)')).toBeChecked();
  await page.getByTestId('wf-next').click();
  await expect(page.locator('#systemList')).toHaveValue('lists/rack.txt');

  await page.getByTestId('page-home').click();
  await page.getByTestId('home-dialog').locator('[data-role="reset"]').click();
  await expect(page.getByLabel('Single target')).toBeChecked();
  await page.getByTestId('wf-next').click();
  await expect(page.locator('#bmcIp')).toHaveValue('');
  await expect(page.locator('#diskListFile')).toHaveValue('./disk_list.json');
});
