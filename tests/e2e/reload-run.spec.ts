// A reload, or a second browser tab, does not lose a run: the notice of the run in
// progress offers "Show", which opens the run's screen in its running state with
// its output from the start, follows it to its end and then points to History.
// On Local Update (after a reload) and on the sanitization screen (a second tab).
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

// Long enough (about 18 s) for a second page to load and find it still running.
const LINES = 120;
const RUN = `runner-lines=${LINES},runner-slow=150`;

async function confirmRun(page: Page): Promise<void> {
  await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
}

/** On a page that did not start the run: Show, the output from its start, then the end. */
async function showAndFollow(page: Page, liveBox: string, consoleBox: string): Promise<void> {
  await expect(page.getByTestId('run-notice')).toBeVisible();
  await page.getByTestId('run-notice-show').click();
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'running');
  await expect(page.locator(liveBox)).toContainText('Progress line 1\n');
  await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'ended-elsewhere', { timeout: 60_000 });
  await expect(page.locator(consoleBox)).toContainText(`Progress line ${LINES}`);
  await expect(page.locator(consoleBox)).toContainText('Progress line 1\n');
  await page.getByTestId('open-history').click();
  await expect(page.locator('.page-header__title')).toHaveText('History');
}

test('after a reload, Show opens the running local update with its output from the start', async ({ page }) => {
  await openTab(page, ws, 'local-update');
  await page.getByTestId('wf-next').click();
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.');
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('preview-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Dry-run succeeded');
  await ws.scenario(RUN);
  await page.getByTestId('wf-run').click();
  await confirmRun(page);
  await expect(page.locator('#lu-live')).toContainText('Progress line 3');
  await page.reload();
  await showAndFollow(page, '#lu-live', '#lu-console');
});

test('a second tab shows the running erase with Show', async ({ page }) => {
  await openTab(page, ws, 'secure-erase');
  await page.getByTestId('wf-next').click();
  await page.locator('#bmcIp').fill('10.0.0.5');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('s3cret-pw');
  await page.locator('#diskListFile').fill('fresh.json');
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('preview-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Preview succeeded');
  await ws.scenario(RUN);
  await page.getByTestId('wf-run').click();
  await confirmRun(page);
  await expect(page.locator('#se-live')).toContainText('Progress line 3');
  const other = await page.context().newPage();
  await other.goto(ws.url);
  await showAndFollow(other, '#se-live', '#se-console');
  // The page that started the run shows its own result.
  await expect(page.getByTestId('wf-result')).not.toHaveAttribute('data-state', 'running');
});
