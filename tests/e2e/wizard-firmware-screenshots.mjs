// Takes the documentation screenshots of the wizard's firmware flow with the browser
// host and the simulator in a temporary workspace:
//   node tests/e2e/wizard-firmware-screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { copyFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { repo, withScreenshotSession } from './support/screenshot-session.mjs';

await withScreenshotSession({
  viewport: { width: 1024, height: 768 },
  prepare: ({ workspace }) => {
    copyFileSync(path.join(repo, 'demo/orviksvcrc.xml'), path.join(workspace, 'orviksvcrc.xml'));
    writeFileSync(path.join(workspace, 'systems.txt'), '10.20.0.11 admin pw\n10.20.0.12 admin pw\n10.20.0.13 admin pw\n');
    // One system fails a component, one keeps a component pending.
    writeFileSync(path.join(workspace, 'ridorivo-sim.scenario'), 'ru-fail=2,ru-warn=3\n');
  },
  shoot: async ({ page, out }) => {
    await page.evaluate(() => document.fonts.ready);
    const next = () => page.getByTestId('wz-next').click();
    const top = () => page.evaluate(() => document.querySelectorAll('main, .page, .page__work').forEach((el) => el.scrollTo(0, 0)));

    await page.getByTestId('task-fw').click();
    await page.getByTestId('field-targets').getByText('Multiple', { exact: true }).click();
    await next();
    await page.locator('#systemList').fill('systems.txt');
    await next();

    // Configuration: repository cards, the source block and the guided sections.
    await page.getByTestId('guided-rc').waitFor();
    await page.getByTestId('source-block').locator('summary').click();
    await page.mouse.move(0, 0);
    await top();
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(out, 'wizard-fw-configuration.png') });

    await next();
    await page.getByTestId('bundle-availability').waitFor();
    await next();
    await page.getByTestId('wz-dry-run').click();
    await page.getByTestId('wz-run').click();
    await page.getByTestId('confirm-dialog').getByRole('button', { name: 'Run update' }).click();
    await page.getByTestId('next-steps').waitFor({ timeout: 60_000 });
    await page.mouse.move(0, 0);
    await top();
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(out, 'wizard-fw-result.png') });
  },
});
