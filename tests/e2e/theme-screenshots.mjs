// Takes the documentation screenshots of both themes (the shell, a preview and a
// result of Local Update) with the browser host and the simulator in a temporary
// workspace. The session starts with a light system preference, so the shell is
// shown as it opens; the dark ones come from the sidebar's switch.
//   node tests/e2e/theme-screenshots.mjs [OUTDIR]   (default docs/screenshots)
import { copyFileSync } from 'node:fs';
import path from 'node:path';
import { repo, withScreenshotSession } from './support/screenshot-session.mjs';

await withScreenshotSession({
  viewport: { width: 1024, height: 768 },
  colorScheme: 'light',
  prepare: ({ workspace }) => {
    copyFileSync(path.join(repo, 'demo/orviksvcrc.xml'), path.join(workspace, 'orviksvcrc.xml'));
  },
  shoot: async ({ page, out }) => {
    await page.evaluate(() => document.fonts.ready);
    const both = async (name) => {
      await page.mouse.move(0, 0);
      for (const theme of ['light', 'dark']) {
        await page.getByTestId(`theme-${theme}`).click();
        await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
        await page.waitForTimeout(400); // the colours' transitions
        await page.screenshot({ path: path.join(out, `theme-${theme}-${name}.png`) });
      }
      await page.getByTestId('theme-system').click();
    };
    await both('shell');

    await page.getByTestId('nav-local-update').click();
    await page.getByTestId('wf-next').click();
    await page.getByTestId('bundle-availability').waitFor();
    await page.getByTestId('wf-preview-btn').click();
    await page.getByTestId('preview-heading').waitFor();
    await page.waitForTimeout(300);
    await both('preview');

    await page.getByTestId('wf-run').click();
    await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
    await page.getByTestId('result-heading').waitFor({ timeout: 60_000 });
    await page.waitForTimeout(600);
    await page.evaluate(() => document.querySelector('.page__work')?.scrollTo(0, 0));
    await both('result');
  },
});
