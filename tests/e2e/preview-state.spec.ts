// The preview step says what happened to the dry run: after a run, "Review
// settings" shows the dry run's own output under its own light; a cancelled dry
// run says so, with the output it had printed. On Local Update and on the
// sanitization screen.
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

const light = (page: Page, heading: string) => page.getByTestId(heading).getByTestId('status-light');

async function sanitizationForm(page: Page): Promise<void> {
  await openTab(page, ws, 'secure-erase');
  await page.getByTestId('wf-next').click();
  await page.locator('#bmcIp').fill('10.0.0.5');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('s3cret-pw');
  await page.locator('#diskListFile').fill('fresh.json');
}

async function localUpdateForm(page: Page): Promise<void> {
  await openTab(page, ws, 'local-update');
  await page.getByTestId('wf-next').click();
  await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.');
}

const screens = [
  { name: 'Local Update', form: localUpdateForm, okLight: 'Dry-run succeeded', streams: true },
  { name: 'the sanitization screen', form: sanitizationForm, okLight: 'Preview succeeded', streams: false },
];

for (const sc of screens) {
  test(`Review settings after a failed run shows the dry run under its own light on ${sc.name}`, async ({ page }) => {
    await sc.form(page);
    await page.getByTestId('wf-preview-btn').click();
    await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', sc.okLight);
    await ws.scenario('runner-lines=3,runner-block=inline');
    await page.getByTestId('wf-run').click();
    await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
    await expect(page.getByTestId('wf-result')).toHaveAttribute('data-state', 'failed', { timeout: 30_000 });
    await page.getByTestId('review-settings').click();
    await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', sc.okLight);
    const preview = page.getByTestId('wf-preview');
    // The run's output is only in the previous attempt's console, never under "Dry-run output".
    await expect(preview.getByTestId('preview-output')).not.toContainText('Progress line');
    await expect(preview.getByTestId('preview-output')).not.toContainText('Missing option');
    await expect(preview.getByTestId('previous-attempt')).toBeVisible();
  });

  test(`a cancelled dry run says so and keeps its output on ${sc.name}`, async ({ page }) => {
    await sc.form(page);
    await ws.scenario('runner-lines=200,runner-slow=100');
    await page.getByTestId('wf-preview-btn').click();
    await expect(page.getByTestId('wf-preview')).toHaveAttribute('data-state', 'running');
    if (sc.streams) await expect(page.locator('#lu-live')).toContainText('Progress line 2', { timeout: 15_000 });
    // The identifier has to be known for the tool to be stopped.
    await page.waitForTimeout(500);
    await page.getByTestId('wf-cancel').click();
    await expect(page.getByTestId('preview-cancelled')).toHaveText('Dry run cancelled.');
    await expect(light(page, 'preview-heading')).toHaveAttribute('aria-label', 'Dry run cancelled');
    await expect(page.getByTestId('wf-preview')).not.toContainText('Dry-run did not pass');
    await expect(page.getByTestId('wf-preview')).not.toContainText('Dry-run failed');
    await expect(page.getByTestId('wf-run')).toBeDisabled();
    if (sc.streams) await expect(page.getByTestId('preview-output')).toContainText('Progress line 2');
  });
}
