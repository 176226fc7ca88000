// Takes the documentation screenshots of list updates on the Remote Update screen
// with the browser host and the simulator in a temporary workspace: the dry run of
// five systems with one unreachable (its table of each system), the live progress
// of a 20-system run, and the result of a 50-system run filtered to its failures.
//   node tests/e2e/update-fleet-screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { copyFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { repo, withScreenshotSession } from './support/screenshot-session.mjs';

const list = (n) => Array.from({ length: n }, (_, i) => `192.0.2.${i + 1} admin pw${i + 1}`).join('\n') + '\n';

await withScreenshotSession({
  viewport: { width: 1024, height: 860 },
  prepare: ({ workspace }) => {
    for (const name of ['orviksvcrc.xml', 'five_systems.txt']) {
      copyFileSync(path.join(repo, 'demo', name), path.join(workspace, name));
    }
    writeFileSync(path.join(workspace, 'twenty.txt'), list(20));
    writeFileSync(path.join(workspace, 'fifty.txt'), list(50));
    writeFileSync(path.join(workspace, 'ridorivo-sim.scenario'), 'ru-unreachable=3\n');
  },
  shoot: async ({ page, out, workspace }) => {
    const scenario = (words) => writeFileSync(path.join(workspace, 'ridorivo-sim.scenario'), `${words}\n`);
    const top = async () => {
      await page.evaluate(() => {
        for (const el of document.querySelectorAll('*')) if (el.scrollTop > 0) el.scrollTop = 0;
      });
      await page.mouse.move(0, 0);
    };
    const toOption = async (file) => {
      await page.getByTestId('nav-remote-update').click();
      await page.evaluate(() => document.fonts.ready);
      await page.getByTestId('remoteInterface-button').click();
      await page.getByRole('option', { name: '(Multi) OOB', exact: true }).click();
      await page.getByTestId('wf-next').click();
      await page.locator('#systemList').fill(file);
      await page.locator('#systemList').press('Tab');
      await page.getByTestId('wf-next').click();
      await page.getByTestId('bundle-availability').waitFor({ timeout: 30_000 });
    };
    const runNow = async () => {
      await page.getByTestId('wf-run').click();
      await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
    };

    // The dry run with one unreachable system.
    await toOption('five_systems.txt');
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('preview-target-table').waitFor({ timeout: 30_000 });
    await page.waitForTimeout(400);
    await top();
    await page.getByTestId('preview-targets').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(out, 'remote-update-dry-run-table.png') });

    // The live progress of 20 systems.
    scenario('ru-fail=5+12,ru-warn=9,ru-slow,ru-steps=3');
    await page.getByTestId('wf-back').click();
    await page.getByTestId('wf-back').click();
    await page.locator('#systemList').fill('twenty.txt');
    await page.locator('#systemList').press('Tab');
    await page.getByTestId('wf-next').click();
    await page.getByTestId('bundle-availability').waitFor({ timeout: 30_000 });
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('preview-heading').waitFor({ timeout: 30_000 });
    await runNow();
    await page.getByTestId('live-progress').waitFor();
    await page.waitForFunction(() => Number(document.querySelector('[data-testid="live-done"]')?.textContent) >= 11, undefined, { timeout: 120_000 });
    await top();
    await page.screenshot({ path: path.join(out, 'remote-update-live-progress.png') });
    await page.getByTestId('result-heading').waitFor({ timeout: 120_000 });

    // The result of 50 systems, filtered to the failed ones.
    scenario('ru-fail=7+21+33,ru-warn=40+41,no-pause');
    await page.getByTestId('wf-done').click();
    await page.getByTestId('wf-next').click();
    await page.locator('#systemList').fill('fifty.txt');
    await page.locator('#systemList').press('Tab');
    await page.getByTestId('wf-next').click();
    await page.getByTestId('bundle-availability').waitFor({ timeout: 30_000 });
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('preview-heading').waitFor({ timeout: 30_000 });
    await runNow();
    await page.getByTestId('result-heading').waitFor({ timeout: 90_000 });
    await page.getByTestId('targets').getByTestId('status-filter-error').click();
    await page.waitForTimeout(400);
    await top();
    await page.screenshot({ path: path.join(out, 'remote-update-result-filtered.png') });
  },
});
