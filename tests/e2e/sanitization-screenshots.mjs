// Takes the documentation screenshots of the System/Data Sanitization screen with
// the browser host and the simulator in a temporary workspace:
//   node tests/e2e/sanitization-screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { repo, withScreenshotSession } from './support/screenshot-session.mjs';

await withScreenshotSession({
  viewport: { width: 1024, height: 768 },
  prepare: ({ workspace, sim }) => {
    writeFileSync(path.join(workspace, 'systems.txt'), '10.20.0.11\n10.20.0.12\n10.20.0.13\n');
    writeFileSync(path.join(workspace, 'rack.json.10.20.0.12'), '[]');
    sim(['-c', 'SecureErase', '--no_banner', '-l', 'systems.txt', '--list', '--file', 'erase.json']);
    writeFileSync(path.join(workspace, 'ridorivo-sim.scenario'), 'se-partial,se-step-ms=5\n');
  },
  shoot: async ({ page, workspace, out }) => {
    await page.getByTestId('nav-secure-erase').click();
    await page.evaluate(() => document.fonts.ready);

    // Preview of a disk-list generation whose plan meets an existing file.
    await page.getByLabel('Multi target (system list)').check();
    await page.getByTestId('wf-next').click();
    await page.locator('#systemList').fill('systems.txt');
    await page.locator('#diskListFile').fill('rack.json');
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('disk-plan').waitFor();
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(out, 'sanitization-preview.png') });

    // Result of an erase of the list in which one disk fails.
    await page.getByTestId('wf-back').click();
    await page.getByTestId('wf-back').click();
    await page.getByLabel('System decommission and secure erase by disk list').check();
    await page.getByTestId('wf-next').click();
    await page.locator('#diskListFile').fill('erase.json');
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('disks-to-erase').waitFor();
    await page.getByTestId('wf-run').click();
    // An erase of several systems asks for their number to be typed first.
    const dialog = page.getByTestId('confirm-dialog');
    const typed = dialog.getByTestId('confirm-typed');
    if (await typed.count()) {
      const label = await dialog.locator('label[for="confirm-typed"]').textContent();
      await typed.fill(/Type (\d+)/.exec(label ?? '')?.[1] ?? '');
    }
    await dialog.locator('[data-role="confirm"]').click();
    await page.getByTestId('result-heading').waitFor({ timeout: 60_000 });
    await page.waitForTimeout(600);
    await page.evaluate(() => document.querySelectorAll('main, .page, .page__work').forEach((el) => el.scrollTo(0, 0)));
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(out, 'sanitization-result.png') });
  },
});
