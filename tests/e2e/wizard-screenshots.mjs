// Takes the documentation screenshots of the wizard with the browser host and the
// simulator in a temporary workspace:
//   node tests/e2e/wizard-screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { repo, withScreenshotSession } from './support/screenshot-session.mjs';

await withScreenshotSession({
  viewport: { width: 1024, height: 768 },
  prepare: ({ workspace, sim }) => {
    writeFileSync(path.join(workspace, 'systems.txt'), '10.20.0.11 admin pw\n10.20.0.12 admin pw\n10.20.0.13 admin pw\n');
    sim(['-c', 'SecureErase', '--no_banner', '-l', 'systems.txt', '--list', '--file', 'erase.json']);
  },
  shoot: async ({ page, workspace, out }) => {
    await page.evaluate(() => document.fonts.ready);

    // The task choice of a workspace without an RC file: the callout leads to RC Setting.
    await page.getByTestId('rc-missing').waitFor();
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(out, 'wizard-tasks.png') });

    // The confirmation of a secure erase of a system list, with its danger question.
    await page.getByTestId('task-sanitize').click();
    await page.getByTestId('scope-multi').click();
    await page.locator('#systemList').fill('systems.txt');
    await page.getByTestId('wz-next').click();
    await page.getByTestId('action-secure-erase').click();
    await page.locator('#diskListFile').fill('erase.json');
    await page.getByTestId('wz-next').click();
    await page.getByTestId('preview-text').waitFor();
    await page.getByTestId('wz-run').click();
    await page.getByTestId('confirm-dialog').waitFor();
    // Pressing Run brought the footer into view; show the step from its top.
    await page.evaluate(() => document.querySelectorAll('main, .page, .page__work').forEach((el) => el.scrollTo(0, 0)));
    await page.waitForTimeout(400);
    await page.screenshot({ path: path.join(out, 'wizard-sanitize-confirm.png') });
  },
});
