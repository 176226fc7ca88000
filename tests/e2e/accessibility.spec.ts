// Accessibility of the real page and of the shared components: an axe-core scan
// of every screen of the navigation and of every dialog a click can open there
// (in the dark theme, and its colours in the light one),
// keyboard operation (tab order, visible focus, focus kept inside dialogs,
// Escape closing them and focus going back) and announced status changes.
//
// Screens and their dialogs are found, not listed: the tabs come from the
// sidebar, and every enabled button of a screen is pressed once to see whether
// it opens a dialog. A screen added later is covered without touching this file.
import AxeBuilder from '@axe-core/playwright';
import type { Locator, Page } from '@playwright/test';
import { EXTRA_NAV_ITEMS, NAV_ITEMS } from '../../desktop/frontend/src/shell/nav';
import { expect, openLab, skipTour, startHost, test } from './ui-lab/fixtures';

const DIALOG = '[role="dialog"], [role="alertdialog"]';

/** Serious and critical findings of one axe scan, one readable line each. */
async function scan(page: Page, what: string, within?: string, rules?: string[]): Promise<string[]> {
  const builder = new AxeBuilder({ page });
  if (within) builder.include(within);
  if (rules) builder.withRules(rules);
  const result = await builder.analyze();
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${what}: ${v.id} (${v.impact}) ${v.help} at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// The themes differ in colours only, so the light theme is scanned for the rules
// about colours, in the same visit: its own browser sessions would double the
// file's time, which is mostly spent opening screens and dialogs.
const COLOUR_RULES = ['color-contrast', 'link-in-text-block'];

/**
 * Waits for what is fading to end: a dialog fading in is half transparent, and
 * on a slow machine a scan can catch it there and measure the contrast of a
 * colour that never stays. Endless animations (spinners) do not count.
 */
async function settled(page: Page): Promise<void> {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => Number.isFinite(Number(a.effect?.getComputedTiming().endTime)))
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
}

/** Sets the theme in effect as the sidebar's switch does. */
async function showTheme(page: Page, theme: 'light' | 'dark'): Promise<void> {
  await page.evaluate((t) => (document.documentElement.dataset['theme'] = t), theme);
}

/**
 * Serious and critical findings of an axe scan (of `within` only, when given) in
 * the dark theme, which the suite runs in, and of its colours in the light theme.
 */
async function seriousViolations(page: Page, what: string, within?: string): Promise<string[]> {
  await settled(page);
  const found = await scan(page, what, within);
  await showTheme(page, 'light');
  await settled(page);
  found.push(...(await scan(page, `${what} (light theme)`, within, COLOUR_RULES)));
  await showTheme(page, 'dark');
  return found;
}

/** Whether the focused element shows a focus ring (outline or box shadow). */
async function focusIsVisible(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!(el instanceof HTMLElement) || el === document.body) return false;
    const s = getComputedStyle(el);
    const outline = s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0;
    return outline || (s.boxShadow !== 'none' && s.boxShadow !== '');
  });
}

async function openDialogCount(page: Page): Promise<number> {
  return page.locator(DIALOG).count();
}

/**
 * Presses `button`; when that opens a dialog, scans it, checks that Tab keeps the
 * focus inside and that Escape closes it and gives the focus back. Answers the
 * findings, or null when no dialog opened.
 */
async function probeDialog(page: Page, button: Locator, what: string): Promise<string[] | null> {
  const before = await openDialogCount(page);
  await button.click();
  const dialog = page.locator(DIALOG).nth(before);
  try {
    await dialog.waitFor({ state: 'visible', timeout: 1000 });
  } catch {
    // No dialog: the button may have opened a drop-down list, which would cover
    // the next button.
    await page.keyboard.press('Escape');
    return null;
  }
  const name = (await dialog.getAttribute('aria-labelledby'))
    ? await page.locator(`#${await dialog.getAttribute('aria-labelledby')}`).innerText()
    : (await dialog.getAttribute('aria-label')) ?? '(unnamed)';
  const label = `${what} → dialog "${name}"`;
  // Scanned as the user reads it: after its entrance, whose fade would lower every contrast.
  await dialog.evaluate(async (d) => {
    const root = d.closest('.overlay') ?? d;
    await Promise.all(root.getAnimations({ subtree: true }).map((a) => a.finished.catch(() => undefined)));
  });
  // The page behind is scanned on its own; here only what the dialog adds.
  await dialog.evaluate((d) => d.setAttribute('data-a11y-probe', ''));
  const found = await seriousViolations(page, label, '[data-a11y-probe]');
  await dialog.evaluate((d) => d.removeAttribute('data-a11y-probe'));
  expect(await dialog.getAttribute('aria-modal'), `${label} is modal`).toBe('true');
  expect(name, `${label} has a name`).not.toBe('(unnamed)');

  // Focus starts inside and Tab cycles inside.
  const stops = await dialog.evaluate(
    (d) =>
      d.querySelectorAll('button:not([disabled]), input:not([disabled]):not([type="hidden"]), [tabindex]:not([tabindex="-1"])').length,
  );
  for (let i = 0; i <= stops; i++) {
    expect(await dialog.evaluate((d) => d.contains(document.activeElement)), `${label}: focus inside after ${i} Tab`).toBe(true);
    await page.keyboard.press('Tab');
  }

  // Escape closes it (a location box being edited takes a first Escape).
  for (let i = 0; i < 3 && (await openDialogCount(page)) > before; i++) await page.keyboard.press('Escape');
  expect(await openDialogCount(page), `${label} closes with Escape`).toBe(before);
  const focusBack = await button.evaluate((b) => b === document.activeElement || !b.isConnected);
  expect(focusBack, `${label}: focus returns to the button that opened it`).toBe(true);
  return found;
}

/** Enabled buttons of the current screen, as locators that survive redraws. */
async function screenButtons(page: Page): Promise<Locator[]> {
  const buttons = page.locator('#main-pane button:not([disabled])');
  const n = await buttons.count();
  return Array.from({ length: n }, (_, i) => buttons.nth(i));
}

test.describe('axe scan', () => {
  // With reduced motion the page's fades and colour transitions take no time
  // (base.css): each scan, and each switch of the theme, needs no waiting.
  test.use({ reducedMotion: 'reduce' });
  // The screens are independent: both workers take them, rather than one worker
  // scanning them all while the other has finished its files. Most of a screen's
  // time is waiting to see whether a button opens a dialog, not computing.
  test.describe.configure({ mode: 'parallel' });
  // One test per screen of the sidebar (the shell's own list), so a screen added
  // there is scanned without touching this file, and screens run side by side.
  for (const { id, label } of [...NAV_ITEMS, ...EXTRA_NAV_ITEMS]) {
    test(`screen "${label}" and every dialog its buttons open`, async ({ page, host }) => {
      test.setTimeout(300_000);
      await skipTour(page);
      await page.goto(host.url);
      const tab = page.locator(`nav [data-tab="${id}"]`);
      await tab.click();
      await expect(tab).toHaveAttribute('aria-current', 'page');
      const findings = await seriousViolations(page, `screen "${label}"`);
      let dialogs = 0;
      const count = (await screenButtons(page)).length;
      for (let i = 0; i < count; i++) {
        // A button may have switched screens or redrawn this one.
        if ((await tab.getAttribute('aria-current')) !== 'page') {
          if (await tab.isDisabled()) break;
          await tab.click();
        }
        const buttons = await screenButtons(page);
        const button = buttons[i];
        if (!button || !(await button.isVisible())) continue;
        const text = ((await button.getAttribute('aria-label')) ?? (await button.innerText())).trim();
        const found = await probeDialog(page, button, `screen "${label}", button "${text}"`);
        if (found) {
          dialogs++;
          findings.push(...found);
        }
      }
      expect(findings).toEqual([]);
      // Every screen has at least Help.
      expect(dialogs).toBeGreaterThanOrEqual(1);
    });
  }

  test('every step of the guided tour', async ({ page, host }) => {
    await page.goto(host.url);
    const card = page.getByTestId('tour-card');
    await expect(card).toBeVisible();
    const findings: string[] = [];
    const total = Number(/of (\d+)/.exec(await page.getByTestId('tour-count').innerText())?.[1]);
    for (let step = 1; step <= total; step++) {
      await expect(page.getByTestId('tour-count')).toHaveText(`Step ${step} of ${total}`);
      findings.push(...(await seriousViolations(page, `tour step ${step}`)));
      await page.keyboard.press('Enter');
    }
    await expect(card).toHaveCount(0);
    expect(findings).toEqual([]);
  });

  test('the shared components: cards, controls and every dialog of the component lab', async ({ page, host }) => {
    test.setTimeout(180_000);
    await skipTour(page);
    await openLab(page, host);
    const labTab = page.getByTestId('nav-local-update');
    await labTab.click();
    await expect(page.locator('.page-header__title')).toHaveText('Component lab');
    const findings: string[] = [];
    // Cards of every kind on the page at once.
    for (const k of ['fail-a', 'show-info']) await page.getByTestId(k).click();
    await page.locator('.error-card__header').first().click();
    findings.push(...(await seriousViolations(page, 'lab with cards')));
    await page.locator('#lab-choice').locator('..').getByRole('button').first().click();
    findings.push(...(await seriousViolations(page, 'lab with an open drop-down')));
    await page.keyboard.press('Escape');

    let dialogs = 0;
    const count = (await screenButtons(page)).length;
    for (let i = 0; i < count; i++) {
      // A card's "Go to Backend Access" leaves the lab.
      if ((await labTab.getAttribute('aria-current')) !== 'page') await labTab.click();
      const button = (await screenButtons(page))[i];
      if (!button || !(await button.isVisible())) continue;
      const testId = (await button.getAttribute('data-testid')) ?? '';
      if (testId.startsWith('lock') || testId.startsWith('unlock')) continue;  // they only toggle the sidebar
      const text = ((await button.getAttribute('aria-label')) ?? (await button.innerText())).trim();
      const found = await probeDialog(page, button, `lab button "${text}"`);
      if (found) {
        dialogs++;
        findings.push(...found);
      }
    }
    expect(findings).toEqual([]);
    // Ten pickers, confirm, help, wide, the login prompt, Home, Help, Browse.
    expect(dialogs).toBeGreaterThanOrEqual(17);
  });
});

test.describe('keyboard alone', () => {
  test('Tab walks the sidebar in order, then the screen, every stop with a visible focus ring', async ({ page, host }) => {
    await skipTour(page);
    await page.goto(host.url);
    await expect(page.getByTestId('nav-wizard')).toBeVisible();
    const order: string[] = [];
    const invisible: string[] = [];
    for (let i = 0; i < 80; i++) {
      await page.keyboard.press('Tab');
      const id = await page.evaluate(() => {
        const el = document.activeElement as HTMLElement | null;
        if (!el || el === document.body) return '';
        return el.dataset['testid'] || el.id || el.tagName;
      });
      if (!id || order.includes(id)) break;
      order.push(id);
      if (!(await focusIsVisible(page))) invisible.push(id);
    }
    const navIds = await page
      .locator('nav[aria-label="Screens"] button')
      .evaluateAll((els) => els.map((e) => (e as HTMLElement).dataset['testid'] ?? ''));
    expect(order.slice(0, navIds.length)).toEqual(navIds);
    const extraIds = await page
      .locator('nav[aria-label="Records"] button')
      .evaluateAll((els) => els.map((e) => (e as HTMLElement).dataset['testid'] ?? ''));
    // The connection indicator only tells: it is no tab stop.
    expect(order.slice(navIds.length, navIds.length + extraIds.length + 1)).toEqual([...extraIds, 'take-tour']);
    expect(order).not.toContain('connection');
    expect(order).toContain('page-home');
    expect(order).toContain('page-help');
    expect(order.indexOf('page-home')).toBeLessThan(order.indexOf('page-help'));
    expect(invisible).toEqual([]);
  });

  test('a screen is chosen, its Home dialog confirmed with Enter, its help closed with Escape', async ({ page, host }) => {
    await skipTour(page);
    await page.goto(host.url);
    await page.getByTestId('nav-local-update').focus();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('nav-local-update')).toHaveAttribute('aria-current', 'page');
    await page.getByTestId('page-home').focus();
    await page.keyboard.press('Enter');
    const home = page.getByTestId('home-dialog');
    await expect(home).toBeVisible();
    await expect(home.locator('[data-role="keep"]')).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(home).toHaveCount(0);
    await expect(page.getByTestId('page-home')).toBeFocused();
    await page.keyboard.press('Tab');
    await expect(page.getByTestId('page-help')).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('help-dialog')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('help-dialog')).toHaveCount(0);
    await expect(page.getByTestId('page-help')).toBeFocused();
  });
});

test.describe('announcements', () => {
  test('without the tool the footer announces the problem as an alert', async ({ page }) => {
    const bare = await startHost({ withTool: false });
    try {
      await skipTour(page);
      await page.goto(bare.url);
      const status = page.getByTestId('footer-status');
      await expect(status).toHaveText('Please make sure ./ridorivo exists in the working directory.');
      await expect(status).toHaveAttribute('role', 'alert');
      expect(await seriousViolations(page, 'footer with a start-up problem')).toEqual([]);
    } finally {
      await bare.stop();
    }
  });

  test('a boot that fails is announced as an alert', async ({ page, host }) => {
    await page.route(`${host.origin}/bridge/call`, (route) => route.fulfill({ status: 500, body: 'down' }));
    await page.goto(host.url);
    await expect(page.getByTestId('boot-failure')).toHaveAttribute('role', 'alert');
  });

  test('the page asks for its icon and gets it: no request of the page fails', async ({ page, host }) => {
    const failed: string[] = [];
    page.on('response', (r) => {
      if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`);
    });
    await skipTour(page);
    await page.goto(host.url);
    await expect(page.getByTestId('nav-wizard')).toBeVisible();
    const icon = await page.locator('link[rel="icon"]').getAttribute('href');
    expect(icon).toBe('icon.svg');
    const res = await page.request.get(`${host.origin}/${icon}`);
    expect(res.status()).toBe(200);
    expect(res.headers()['content-type']).toBe('image/svg+xml');
    expect(await res.text()).toContain('<svg');
    expect(failed).toEqual([]);
  });
});
