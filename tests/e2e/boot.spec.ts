// Boot through the browser host, with and without the tool in the workspace, and
// the host's guards as a page sees them.
import { expect, test } from '@playwright/test';
import { holdBridgeCall, skipTour, startHost, type HostRun } from './ui-lab/fixtures';

const MISSING = 'Please make sure ./ridorivo exists in the working directory.';

test.describe('browser host', () => {
  let withTool: HostRun;
  let withoutTool: HostRun;
  test.beforeAll(async () => {
    [withTool, withoutTool] = await Promise.all([startHost({ withTool: true }), startHost({ withTool: false })]);
  });
  test.afterAll(async () => {
    await Promise.all([withTool?.stop(), withoutTool?.stop()]);
  });

  test('boots with the tool: no error in the footer, the facade answers', async ({ page }) => {
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(withTool.url);
    await expect(page.getByText('Orvik Service GUI', { exact: true }).first()).toBeVisible();
    await expect(page.getByText(MISSING)).toHaveCount(0);
    const prereq = await page.evaluate(() => (window as any).guiapp.App.CheckPrerequisites());
    expect(prereq).toEqual({ ok: true, message: '' });
    expect(errors).toEqual([]);
  });

  test('a screen opened before its start-up load answered draws what the load brought', async ({ page }) => {
    await skipTour(page);
    const load = await holdBridgeCall(page, 'GetLocalUpdateActions');
    await page.goto(withTool.url);
    await page.getByTestId('nav-local-update').click();
    await expect(page.locator('.page-header__title')).toHaveText('Local Update');
    load.release();
    await load.answered;
    await page.getByTestId('action-button').click();
    await expect(page.getByRole('option', { name: 'Continue Update Session', exact: true })).toBeVisible();
  });

  test('boots without the tool: the message in the footer in the error style', async ({ page }) => {
    await page.goto(withoutTool.url);
    const status = page.getByText(MISSING);
    await expect(status).toBeVisible();
    const color = await status.evaluate((el) => getComputedStyle(el).color);
    const [r, g, b] = color.match(/\d+/g)!.map(Number);
    expect(r).toBeGreaterThan(g + 60);  // red, not the normal text colour
    expect(r).toBeGreaterThan(b + 60);
  });

  test('operations fail as rejected promises with the host\'s text', async ({ page }) => {
    await page.goto(withTool.url);
    const unknown = await page.evaluate(() =>
      (window as any).guiapp.App.NoSuchOperation().then(
        () => 'resolved',
        (e: Error) => e.message,
      ),
    );
    expect(unknown).toBe('unknown operation: NoSuchOperation');
    const listing = await page.evaluate(() => (window as any).guiapp.App.ListDirectory('/'));
    expect(listing.ok).toBe(true);
    expect(listing.parent).toBeUndefined();
  });

  test('events reach listeners with the whole output', async ({ page }) => {
    await page.goto(withTool.url);
    // A local update preview streams the simulator's output as events.
    const seen = await page.evaluate(async () => {
      const g = (window as any).guiapp;
      const events: Array<[string, unknown[]]> = [];
      g.on('operation:started', (...args: unknown[]) => events.push(['operation:started', args]));
      g.on('local-update:preview-output', (...args: unknown[]) => events.push(['output', args]));
      const answer = await g.App.BuildLocalUpdatePreview({ localInterface: 'Inband', action: '--force_init' });
      await new Promise((r) => setTimeout(r, 500));
      return { events, preview: (answer.preview ?? '') as string };
    });
    const started = seen.events.filter(([n]) => n === 'operation:started');
    expect(started.length).toBeGreaterThan(0);
    expect(started[0][1][1]).toBe('local-update:preview');
    const outputs = seen.events.filter(([n]) => n === 'output').map(([, a]) => a[0] as string);
    expect(outputs.length).toBeGreaterThan(0);
    // Each event carries everything so far: every text extends the one before.
    for (let i = 1; i < outputs.length; i++) expect(outputs[i].startsWith(outputs[i - 1])).toBe(true);
    // The last event equals the run's output.
    expect(outputs[outputs.length - 1]).toBe(seen.preview);
  });

  test('the bridge refuses calls without the token', async ({ page }) => {
    await page.goto(withTool.url);
    const statuses = await page.evaluate(async () => {
      const call = (headers: Record<string, string>) =>
        fetch('/bridge/call', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', ...headers },
          body: JSON.stringify({ op: 'CheckPrerequisites', args: [] }),
        }).then((r) => r.status);
      const events = await fetch('/bridge/events?token=wrong').then((r) => r.status);
      return [await call({}), await call({ 'X-Bridge-Token': 'wrong' }), events];
    });
    expect(statuses).toEqual([403, 403, 403]);
    const page404 = await page.request.get(`${withTool.origin}/etc/passwd`);
    expect(page404.status()).toBe(404);
  });
});
