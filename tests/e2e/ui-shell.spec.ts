// The shell through the browser host: boot with and without the tool, the
// sidebar, tab switching and the guided tour.
import { execFile } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { expect, holdBridgeCall, openLab, skipTour, startHost, test, type HostRun } from './ui-lab/fixtures';

const NAV = [
  ['wizard', 'Wizard'],
  ['rc-setting', 'RC Setting'],
  ['backend-access', 'Backend Access'],
  ['bundlesync', 'BundleSync'],
  ['remote-update', 'Remote Update'],
  ['local-update', 'Local Update'],
  ['secure-erase', 'System/Data Sanitization'],
] as const;

test.describe('boot with the tool', () => {
  test('draws the sidebar, the idle footer and switches tabs', async ({ page, host }) => {
    await skipTour(page);
    await page.goto(host.url);
    await expect(page.getByText('Orvik Service GUI', { exact: true })).toBeVisible();
    await expect(page.getByTestId('version')).toHaveText('v2.1.0');
    const buttons = page.locator('nav[aria-label="Screens"] button');
    await expect(buttons).toHaveText(NAV.map(([, label]) => label));
    for (const [id] of NAV) {
      await expect(page.getByTestId(`nav-${id}`)).toHaveAttribute('data-tour', `nav-${id}`);
      await expect(page.getByTestId(`nav-${id}`).locator('svg')).toHaveCount(1);
    }
    const idle = page.getByTestId('connection');
    await expect(idle).toHaveText('Ready');
    await expect(idle).toHaveAttribute('data-tooltip', 'Not connected to backend proxy server');
    // It only tells, so it is no tab stop; the pointer shows its tooltip.
    await expect(idle).not.toHaveAttribute('tabindex', /.*/);
    await idle.hover();
    await expect(page.getByRole('tooltip')).toHaveText('Not connected to backend proxy server');
    await expect(page.getByTestId('take-tour')).toHaveText('Take a tour');

    await expect(page.getByTestId('nav-wizard')).toHaveAttribute('aria-current', 'page');
    for (const [id, label] of [...NAV.slice(1), NAV[0]]) {
      await page.getByTestId(`nav-${id}`).click();
      await expect(page.getByTestId(`nav-${id}`)).toHaveAttribute('aria-current', 'page');
      await expect(page.locator('.page-header__title')).toHaveText(label);
      await expect(page.locator('[aria-current="page"]')).toHaveCount(1);
    }
  });

  test('a failing prerequisite call leaves only "Failed to start: " and the error', async ({ page, host }) => {
    await page.route(`${host.origin}/bridge/call`, (route) => route.fulfill({ status: 500, body: 'down' }));
    await page.goto(host.url);
    await expect(page.getByTestId('boot-failure')).toHaveText('Failed to start: CheckPrerequisites failed: HTTP 500');
    await expect(page.locator('nav')).toHaveCount(0);
  });

  test('failed start-up loads are listed in the footer; the other screens still work', async ({ page, host }) => {
    await skipTour(page);
    await openLab(page, host, '&failload=RemoteUpdate&failload=LocalUpdate');
    const status = page.getByTestId('footer-status');
    await expect(status).toHaveText(/^(LocalUpdate: interfaces unavailable; RemoteUpdate: no lists|RemoteUpdate: no lists; LocalUpdate: interfaces unavailable)$/);
    await expect(status).toHaveClass(/is-error/);
    await page.getByTestId('nav-local-update').click();
    await expect(page.locator('.page-header__title')).toHaveText('Component lab');
  });

  test('tabs are reachable and switched by keyboard alone', async ({ page, host }) => {
    await skipTour(page);
    await page.goto(host.url);
    await expect(page.getByTestId('nav-wizard')).toBeVisible();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await expect(page.getByTestId('nav-backend-access')).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(page.locator('.page-header__title')).toHaveText('Backend Access');
  });
});

test.describe('signed in', () => {
  let signed: HostRun;
  test.beforeAll(async () => {
    signed = await startHost({ withTool: true });
    await writeFile(path.join(signed.workspace, 'orviksvcrc.xml'), '<OrvikServiceRC/>\n');
    await promisify(execFile)(
      './ridorivo',
      ['-c', 'UserManagement', '--action', 'sim_add_user', '--bu', 'operator', '--bp', 'pw-123', '--role', 'admin'],
      { cwd: signed.workspace, env: { ...process.env, HOME: path.join(signed.workspace, 'home') } },
    );
  });
  test.afterAll(async () => {
    await signed.stop();
  });

  test('after a login the footer shows the connection and the account', async ({ page }) => {
    await skipTour(page);
    await page.goto(signed.url);
    await expect(page.getByTestId('connection')).toHaveText('Ready');
    const login = await page.evaluate(() =>
      (window as unknown as { guiapp: { App: Record<string, (a: unknown) => Promise<{ ok: boolean }>> } }).guiapp.App['Login']!({
        username: 'operator',
        password: 'pw-123',
        rcFile: 'orviksvcrc.xml',
      }),
    );
    expect(login.ok).toBe(true);
    await page.getByTestId('nav-rc-setting').click();
    const connected = page.getByTestId('connection');
    await expect(connected).toHaveText('Backend proxy server connected');
    await expect(connected).toHaveAttribute(
      'data-tooltip',
      'Connected to backend proxy server — signed in as operator (admin)',
    );
    await expect(page.getByTestId('connection-user')).toHaveText('operator (admin)');
  });
});

test.describe('boot without the tool', () => {
  let bare: HostRun;
  test.beforeAll(async () => {
    bare = await startHost({ withTool: false });
  });
  test.afterAll(async () => {
    await bare.stop();
  });

  test('shows the missing-tool message in the footer in the error style', async ({ page }) => {
    await skipTour(page);
    await page.goto(bare.url);
    const status = page.getByTestId('footer-status');
    await expect(status).toHaveText('Please make sure ./ridorivo exists in the working directory.');
    await expect(status).toHaveClass(/is-error/);
    await expect(page.getByTestId('connection')).toHaveCount(0);
    await expect(page.locator('.page-header__title')).toHaveText('Wizard');
  });

  test('mounted screens keep working: error cards toggle and tabs switch', async ({ page }) => {
    await skipTour(page);
    await openLab(page, bare);
    await page.getByTestId('nav-local-update').click();
    await page.getByTestId('fail-a').click();
    const header = page.getByTestId('lab-card').locator('[data-card-toggle]');
    await header.click();
    await expect(header).toHaveAttribute('aria-expanded', 'true');
  });

  test('drops the tour step about the connection when the footer shows a status', async ({ page }) => {
    await page.goto(bare.url);
    await expect(page.getByTestId('tour-count')).toHaveText('Step 1 of 3');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await expect(page.locator('#tour-title')).toHaveText('If you need help');
  });
});

test.describe('guided tour', () => {
  const STEPS = [
    ['Welcome to Orvik Service GUI', 0],
    ['Two ways to work', 1],
    ['Before you start', 1],
    ['If you need help', 1],
  ] as const;

  test('runs on first start, walks by keyboard, and is not shown again after Skip', async ({ page, host }) => {
    await page.goto(host.url);
    const card = page.getByTestId('tour-card');
    await expect(card).toBeVisible();
    await expect(page.getByTestId('tour-next')).toBeFocused();
    for (const [i, [title, cutouts]] of STEPS.entries()) {
      await expect(page.getByTestId('tour-count')).toHaveText(`Step ${i + 1} of 4`);
      await expect(page.locator('#tour-title')).toHaveText(title);
      // The card keeps the focus on Next: its live line says which step came up.
      await expect(page.getByTestId('tour-said')).toHaveText(`Step ${i + 1} of 4: ${title}`);
      await expect(page.getByTestId('tour-said')).toHaveAttribute('role', 'status');
      await expect(page.locator('.tour__ring')).toHaveCount(cutouts);
      await expect(page.locator('.tour__line')).toHaveCount(cutouts);
      if (i === 0) await expect(page.getByTestId('tour-back')).toBeDisabled();
      else await expect(page.getByTestId('tour-back')).toBeEnabled();
      if (i < STEPS.length - 1) await page.keyboard.press('ArrowRight');
    }
    await expect(page.getByTestId('tour-next')).toHaveText('Finish');
    await page.keyboard.press('ArrowLeft');
    await expect(page.locator('#tour-title')).toHaveText('Before you start');
    await page.getByTestId('tour-skip').click();
    await expect(card).toHaveCount(0);
    // Started at launch, it has no control to give the focus back to: the shown step's heading takes it.
    await expect(page.getByRole('heading', { name: 'What do you want to do?' })).toBeFocused();
    expect(await page.evaluate(() => localStorage.getItem('orvik-gui-tour-v1-complete'))).toBe('1');

    await page.reload();
    await expect(page.getByTestId('nav-wizard')).toBeVisible();
    await page.waitForTimeout(300);
    await expect(page.getByTestId('tour')).toHaveCount(0);

    const replay = page.getByTestId('take-tour');
    await replay.focus();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('tour-count')).toHaveText('Step 1 of 4');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Enter');
    await expect(page.getByTestId('tour')).toHaveCount(0);
    await expect(replay).toBeFocused();
  });

  test('Escape ends the tour and gives the focus back', async ({ page, host }) => {
    await page.goto(host.url);
    await expect(page.getByTestId('tour-card')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('tour')).toHaveCount(0);
    await page.getByTestId('take-tour').click();
    await page.keyboard.press('ArrowRight');
    await expect(page.locator('#tour-title')).toHaveText('Two ways to work');
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('take-tour')).toBeFocused();
  });

  test('starts on every visit to the Wizard tab when local storage is unavailable', async ({ page, host }) => {
    await page.addInitScript(() => {
      const refuse = () => {
        throw new Error('storage disabled');
      };
      Object.defineProperty(Storage.prototype, 'getItem', { value: refuse });
      Object.defineProperty(Storage.prototype, 'setItem', { value: refuse });
    });
    // The Wizard's start-up load answers only after the tour was skipped: the
    // redraw it brings is not a visit and must not start the tour again.
    const load = await holdBridgeCall(page, 'GetRemoteUpdateInterfaceLists');
    await page.goto(host.url);
    await page.getByTestId('tour-skip').click();
    load.release();
    await load.answered;
    // Lets the login reads and the redraw that follow the answer run.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
    await expect(page.getByTestId('tour')).toHaveCount(0);
    await page.getByTestId('nav-rc-setting').click();
    await page.getByTestId('nav-wizard').click();
    await expect(page.getByTestId('tour-card')).toBeVisible();
  });
});
