// Takes the documentation screenshots of the Local Update screen with the browser
// host and the simulator in a temporary workspace:
//   node tests/e2e/local-update-screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { copyFileSync } from 'node:fs';
import path from 'node:path';
import { repo, withScreenshotSession } from './support/screenshot-session.mjs';

await withScreenshotSession({
  viewport: { width: 1024, height: 860 },
  prepare: ({ workspace, sim }) => {
    copyFileSync(path.join(repo, 'demo/orviksvcrc.xml'), path.join(workspace, 'orviksvcrc.xml'));
  },
  shoot: async ({ page, workspace, out }) => {
    await page.getByTestId('nav-local-update').click();
    await page.evaluate(() => document.fonts.ready);

    // The Option step once the bundles have loaded, with a rollback chosen.
    await page.getByTestId('wf-next').click();
    await page.getByTestId('bundle-availability').waitFor();
    await page.getByLabel('Reboot after update').check();
    await page.getByLabel('Rollback', { exact: true }).check();
    await page.getByTestId('rollbackVersion-button').click();
    await page.getByRole('option').nth(2).click();
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(out, 'local-update-option.png') });

    // The result of the update with its per-target card.
    await page.getByLabel('Rollback', { exact: true }).uncheck();
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('preview-heading').waitFor();
    await page.getByTestId('wf-run').click();
    await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
    await page.getByTestId('result-heading').waitFor({ timeout: 60_000 });
    await page.waitForTimeout(600);
    await page.evaluate(() => document.querySelector('.page__work')?.scrollTo(0, 0));
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(out, 'local-update-result.png') });
  },
});
