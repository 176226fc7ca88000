// Output boxes that follow their end show their last line: the run's "Console
// output" on the sanitization screen and the "Dry-run output" of Local Update,
// after outputs of 40, 500 and 20,000 lines. The blocks of such a box are laid
// out lazily with an estimated height, so a box scrolled to its end once is short
// of it unless it measures and scrolls again.
import type { Locator, Page } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { openTab, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

/**
 * Where the line `text` lies against the box's visible area: the distance of the
 * line's bottom below the box's inner bottom edge and of its top above the inner
 * top edge (both at most 0 when it is visible), or null when it is not in the box.
 */
async function lineOutside(box: Locator, text: string): Promise<{ below: number; above: number } | null> {
  return box.evaluate((el, line) => {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const at = (n.nodeValue ?? '').lastIndexOf(line);
      if (at === -1) continue;
      const range = document.createRange();
      range.setStart(n, at);
      range.setEnd(n, at + line.length);
      const r = range.getBoundingClientRect();
      const b = el.getBoundingClientRect();
      const top = b.top + el.clientTop;
      return { below: Math.round(r.bottom - (top + el.clientHeight)), above: Math.round(top - r.top) };
    }
    return null;
  }, text);
}

async function expectLastLineVisible(box: Locator, lines: number): Promise<void> {
  await expect(box).toContainText(`Progress line ${lines}`, { timeout: 30_000 });
  await expect
    .poll(() => lineOutside(box, `Progress line ${lines}\n`), { timeout: 5_000 })
    .toEqual({ below: expect.any(Number), above: expect.any(Number) });
  await expect.poll(async () => (await lineOutside(box, `Progress line ${lines}\n`))!.below, { timeout: 5_000 }).toBeLessThanOrEqual(0);
  expect((await lineOutside(box, `Progress line ${lines}\n`))!.above).toBeLessThanOrEqual(0);
}

async function sanitizationRun(page: Page, lines: number): Promise<void> {
  await ws.scenario('');
  await page.getByTestId('wf-next').click();
  await page.locator('#bmcIp').fill('10.0.0.5');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('s3cret-pw');
  await page.locator('#diskListFile').fill(`lines-${lines}.json`);
  await page.getByTestId('wf-preview-btn').click();
  await expect(page.getByTestId('preview-heading').getByTestId('status-light')).toHaveAttribute('aria-label', 'Preview succeeded');
  await ws.scenario(`runner-lines=${lines}`);
  await page.getByTestId('wf-run').click();
  await page.getByTestId('confirm-dialog').locator('[data-role="confirm"]').click();
  await expect(page.getByTestId('wf-result')).not.toHaveAttribute('data-state', 'running', { timeout: 60_000 });
}

for (const lines of [40, 500, 20_000]) {
  test(`Console output of a sanitization run shows its last line after ${lines} lines`, async ({ page }) => {
    await openTab(page, ws, 'secure-erase');
    await sanitizationRun(page, lines);
    await page.getByTestId('console-section').locator('summary').click();
    await expectLastLineVisible(page.locator('#se-console'), lines);
  });

  test(`Dry-run output of Local Update shows its last line after ${lines} lines`, async ({ page }) => {
    await openTab(page, ws, 'local-update');
    await page.getByTestId('wf-next').click();
    await expect(page.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.');
    await ws.scenario(`runner-lines=${lines}`);
    await page.getByTestId('wf-preview-btn').click();
    await expect(page.getByTestId('wf-preview')).not.toHaveAttribute('data-state', 'running', { timeout: 60_000 });
    await expectLastLineVisible(page.locator('#lu-preview-output'), lines);
  });
}
