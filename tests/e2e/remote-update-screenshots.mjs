// Takes the documentation screenshot of the Remote Update screen with the browser
// host and the simulator in a temporary workspace: the result of a five-system
// OOB update in which two systems fail.
//   node tests/e2e/remote-update-screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { copyFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { repo, withScreenshotSession } from './support/screenshot-session.mjs';

await withScreenshotSession({
  viewport: { width: 1024, height: 860 },
  prepare: ({ workspace }) => {
    for (const name of ['orviksvcrc.xml', 'five_systems.txt']) {
      copyFileSync(path.join(repo, 'demo', name), path.join(workspace, name));
    }
    writeFileSync(path.join(workspace, 'ridorivo-sim.scenario'), 'ru-fail=2+4\n');
  },
  shoot: async ({ page, out }) => {
    await page.getByTestId('nav-remote-update').click();
    await page.evaluate(() => document.fonts.ready);

    await page.getByTestId('remoteInterface-button').click();
    await page.getByRole('option', { name: '(Multi) OOB', exact: true }).click();
    await page.getByTestId('wf-next').click();
    await page.locator('#systemList').fill('five_systems.txt');
    await page.locator('#systemList').press('Tab');
    await page.getByTestId('wf-next').click();
    await page.getByTestId('bundle-availability').waitFor({ timeout: 30_000 });
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('preview-heading').waitFor({ timeout: 30_000 });
    await page.getByTestId('wf-run').click();
    await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
    await page.getByTestId('result-heading').waitFor({ timeout: 90_000 });
    await page.waitForTimeout(600);
    await page.evaluate(() => {
      for (const el of document.querySelectorAll('*')) if (el.scrollTop > 0) el.scrollTop = 0;
    });
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(out, 'remote-update-result.png') });
  },
});
