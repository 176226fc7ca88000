// A run goes on whatever happens to the page: a page loaded while one works says
// so, the application refuses a second run of the same kind, and the notice goes
// once the run has ended. The bridge token leaves the address bar once read.
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { expect, skipTour, test } from './ui-lab/fixtures';

const RUN = { localInterface: 'Inband', action: '--force_init', isBundle: true };

test.describe('runs in progress', () => {
  test('the token is removed from the address bar and a reload still works', async ({ page, host }) => {
    await skipTour(page);
    await page.goto(host.url);
    await expect(page.getByTestId('version')).toBeVisible();
    expect(new URL(page.url()).searchParams.has('token')).toBe(false);
    await page.reload();
    const prereq = await page.evaluate(() => (window as any).guiapp.App.CheckPrerequisites());
    expect(prereq).toEqual({ ok: true, message: '' });
  });

  test('a reloaded page shows the run that still works, and a second run is refused', async ({ page, host }) => {
    test.setTimeout(120_000);
    const scenario = path.join(host.workspace, 'ridorivo-sim.scenario');
    await writeFile(scenario, 'lu-slow,lu-steps=10\n');
    await skipTour(page);
    await page.goto(host.url);
    await expect(page.getByTestId('version')).toBeVisible();
    await expect(page.getByTestId('run-notice')).toHaveCount(0);

    // Started from this page, which is then reloaded while the tool works.
    await page.evaluate((req) => {
      void (window as any).guiapp.App.RunLocalUpdate(req);
    }, RUN);
    await expect
      .poll(() => page.evaluate(() => (window as any).guiapp.App.ListActiveOperations()))
      .toHaveLength(1);
    await page.reload();

    const notice = page.getByTestId('run-notice');
    await expect(notice).toContainText('A local update (started ');
    await expect(notice).toContainText('is still in progress');
    const second = await page.evaluate((req) => (window as any).guiapp.App.RunLocalUpdate(req), RUN);
    expect(second.ok).toBe(false);
    expect(second.error).toBe('A local update is still in progress. Wait for it to end before starting another one.');

    // The notice goes by itself once the run has ended.
    await expect(notice).toHaveCount(0, { timeout: 100_000 });
  });

  test.afterEach(async ({ host }) => {
    // The host is shared by the worker's tests: leave it without a scenario.
    await writeFile(path.join(host.workspace, 'ridorivo-sim.scenario'), '\n');
  });
});
