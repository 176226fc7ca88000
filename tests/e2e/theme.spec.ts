// The colour theme: the page follows the system's preference, live, until the
// sidebar's switch picks Light or Dark; the pick outlives a reload, and System
// follows the preference again.
import type { Page } from '@playwright/test';
import { expect, skipTour, test } from './ui-lab/fixtures';

// The grounds of the two themes (--bg), as the page paints them.
const GROUND = { dark: 'rgb(18, 24, 38)', light: 'rgb(243, 245, 249)' };

async function shown(page: Page): Promise<{ theme: string; ground: string; scheme: string }> {
  return page.evaluate(() => ({
    theme: document.documentElement.dataset['theme'] ?? '',
    ground: getComputedStyle(document.body).backgroundColor,
    scheme: getComputedStyle(document.documentElement).colorScheme,
  }));
}

const inTheme = (theme: 'dark' | 'light') => ({ theme, ground: GROUND[theme], scheme: theme });

test('the page follows the system\'s preference, also when it changes while open', async ({ page, host }) => {
  await page.emulateMedia({ colorScheme: 'light' });
  await skipTour(page);
  await page.goto(host.url);
  await expect(page.getByTestId('version')).toBeVisible();
  expect(await shown(page)).toEqual(inTheme('light'));
  await expect(page.getByTestId('theme-switch').getByLabel('System')).toBeChecked();
  await page.emulateMedia({ colorScheme: 'dark' });
  await expect.poll(() => shown(page)).toEqual(inTheme('dark'));
});

test('the switch overrides the system, is remembered over a reload, and System follows it again', async ({ page, host }) => {
  await page.emulateMedia({ colorScheme: 'dark' });
  await skipTour(page);
  await page.goto(host.url);
  const choice = (label: string) => page.getByTestId('theme-switch').getByLabel(label);
  await page.getByTestId('theme-light').click();
  await expect(choice('Light')).toBeChecked();
  await expect.poll(() => shown(page)).toEqual(inTheme('light'));

  await page.reload();
  await expect(choice('Light')).toBeChecked();
  expect(await shown(page)).toEqual(inTheme('light'));
  // A picked theme stays when the system's preference changes.
  await page.emulateMedia({ colorScheme: 'light' });
  await page.getByTestId('theme-dark').click();
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.emulateMedia({ colorScheme: 'light' });
  await expect.poll(() => shown(page)).toEqual(inTheme('dark'));

  await page.getByTestId('theme-system').click();
  await expect.poll(() => shown(page)).toEqual(inTheme('light'));
  await page.reload();
  await expect(choice('System')).toBeChecked();
  expect(await shown(page)).toEqual(inTheme('light'));
});
