// The shared components through the browser host, driven from the component lab:
// navigation lock, the file picker on a real folder, error cards, dialogs and the
// backend gate.
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { expect, holdBridgeCall, openLab, skipTour, test } from './ui-lab/fixtures';
import type { Page } from '@playwright/test';

test.beforeEach(async ({ page, host }) => {
  await skipTour(page);
  await openLab(page, host);
  await page.getByTestId('nav-local-update').click();
  await expect(page.locator('.page-header__title')).toHaveText('Component lab');
});

const result = (page: Page) => page.getByTestId('lab-result');

test.describe('navigation lock', () => {
  test('disables the other tabs and data-goto-tab links until the newest token is released', async ({ page }) => {
    await page.getByTestId('lock-run').click();
    await page.getByTestId('lock-run').click();
    for (const id of ['wizard', 'rc-setting', 'backend-access', 'bundlesync', 'remote-update', 'secure-erase']) {
      await expect(page.getByTestId(`nav-${id}`)).toBeDisabled();
    }
    await expect(page.getByTestId('nav-local-update')).toBeEnabled();
    await page.getByTestId('goto-backend').click();
    await expect(page.getByTestId('nav-local-update')).toHaveAttribute('aria-current', 'page');

    await page.getByTestId('unlock-first').click();
    await expect(page.getByTestId('nav-wizard')).toBeDisabled();
    await page.getByTestId('unlock-last').click();
    await expect(page.getByTestId('nav-wizard')).toBeEnabled();
    await page.getByTestId('goto-backend').click();
    await expect(page.locator('.page-header__title')).toHaveText('Backend Access');
  });
});

test.describe('file picker on a real folder', () => {
  let dir: string;
  test.beforeAll(async () => {
    dir = await mkdtemp(path.join(os.tmpdir(), 'orvik-picker-'));
    await mkdir(path.join(dir, 'sub'));
    await mkdir(path.join(dir, 'Zeta'));
    await writeFile(path.join(dir, 'site.xml'), '<a/>');
    await writeFile(path.join(dir, 'notes.txt'), 'x');
    await writeFile(path.join(dir, '.hidden.xml'), 'x');
    await writeFile(path.join(dir, 'sub', 'inner.json'), '{}');
  });
  test.afterAll(async () => {
    await rm(dir, { recursive: true, force: true });
  });

  async function goTo(page: Page, where: string) {
    const picker = page.getByTestId('file-picker');
    await expect(picker.getByTestId('picker-place').first()).toBeVisible();
    await page.keyboard.press('Control+L');
    const box = picker.getByTestId('picker-path');
    await expect(box).toBeFocused();
    await box.fill(where);
    await page.keyboard.press('Enter');
    await expect(box).toHaveCount(0);
  }

  const SAVES = [
    ['config', 'config.xml'],
    ['keep.XML', 'keep.XML'],
    ['  spaced.xml ', 'spaced.xml'],
  ] as const;
  for (const [typed, saved] of SAVES) {
    test(`save mode answers the folder and "${saved}" for "${typed}"`, async ({ page }) => {
      await page.getByTestId('pick-save-xml').click();
      const picker = page.getByTestId('file-picker');
      await expect(picker.getByRole('heading', { name: 'Save file' })).toBeVisible();
      await expect(picker.getByTestId('picker-filename')).toHaveValue('orviksvcrc.xml');
      await goTo(page, `${dir}/`);
      await expect(picker.locator('.picker__crumb.is-current')).toHaveText(path.basename(dir));
      await expect(picker.locator('.picker__name')).toHaveText(['sub', 'Zeta', 'site.xml']);
      await expect(picker.getByTestId('picker-status')).toHaveText('XML files');
      await picker.getByTestId('picker-filename').fill(typed);
      await page.keyboard.press('Enter');
      await expect(result(page)).toHaveText(`picked:${dir}/${saved}`);
    });
  }

  test('before its first folder answers, the picker says it is loading and cannot save a bare name', async ({ page }) => {
    const listing = await holdBridgeCall(page, 'ListDirectory');
    await page.getByTestId('pick-save-xml').click();
    const picker = page.getByTestId('file-picker');
    await expect(picker.getByTestId('picker-list')).toHaveText('Loading…');
    await expect(picker.getByRole('listbox')).toHaveCount(0);
    await picker.getByTestId('picker-filename').fill('upload');
    await expect(picker.getByTestId('picker-confirm')).toBeDisabled();
    await page.keyboard.press('Enter');
    await expect(picker).toBeVisible();
    listing.release();
    await listing.answered;
    await expect(picker.getByRole('listbox')).toBeVisible();
    await expect(picker.getByTestId('picker-filename')).toHaveValue('upload');
    await picker.getByTestId('picker-confirm').click();
    await expect(result(page)).toHaveText(/^picked:\/.+\/upload\.xml$/);
  });

  test('save mode refuses empty names and path separators', async ({ page }) => {
    await page.getByTestId('pick-save-json').click();
    const picker = page.getByTestId('file-picker');
    await goTo(page, dir);
    const status = picker.getByTestId('picker-status');
    await picker.getByTestId('picker-filename').fill('a/b');
    await picker.getByTestId('picker-confirm').click();
    await expect(status).toHaveText('File name must not contain path separators.');
    await picker.getByTestId('picker-filename').fill(' ');
    await picker.getByTestId('picker-confirm').click();
    await expect(status).toHaveText('Enter a file name.');
    await page.keyboard.press('Escape');
    await expect(picker).toHaveCount(0);
    await expect(result(page)).toHaveText('picked:(none)');
  });

  test('a typed file path selects the file in its folder, and Open answers it', async ({ page }) => {
    await page.getByTestId('pick-open-xml').click();
    const picker = page.getByTestId('file-picker');
    await goTo(page, `${dir}/site.xml`);
    await expect(picker.getByTestId('picker-status')).toHaveText(`${dir}/site.xml`);
    await expect(picker.locator('.picker__entry.is-selected')).toHaveText('site.xml');
    await picker.getByTestId('picker-confirm').click();
    await expect(result(page)).toHaveText(`picked:${dir}/site.xml`);
  });

  test('names that are not UTF-8 are listed but cannot be chosen, and say why', async ({ page }) => {
    // A folder of its own: the other tests list `dir` exactly.
    const odd = await mkdtemp(path.join(os.tmpdir(), 'orvik-picker-odd-'));
    // Two names that differ only in a byte that is not UTF-8 text.
    for (const byte of [0xff, 0xfe]) {
      await writeFile(Buffer.concat([Buffer.from(`${odd}/a`), Buffer.from([byte]), Buffer.from('.txt')]), 'x');
    }
    await writeFile(path.join(odd, 'b.txt'), 'x');
    await page.getByTestId('pick-open-any').click();
    const picker = page.getByTestId('file-picker');
    await goTo(page, odd);
    const unusable = picker.locator('.picker__entry[aria-disabled="true"]');
    await expect(unusable).toHaveCount(2);
    await unusable.first().click({ force: true }); // aria-disabled, yet a pointer still reaches it
    await expect(picker.getByTestId('picker-status')).toContainText('not valid UTF-8');
    await expect(picker.locator('.picker__entry.is-selected')).toHaveCount(0);
    await unusable.first().dblclick({ force: true });
    await expect(picker).toBeVisible();
    await picker.locator('.picker__entry', { hasText: 'b.txt' }).click();
    await picker.getByTestId('picker-confirm').click();
    await expect(result(page)).toHaveText(`picked:${odd}/b.txt`);
    await rm(odd, { recursive: true, force: true });
  });

  test('a missing path keeps the location box open with the error', async ({ page }) => {
    await page.getByTestId('pick-open-any').click();
    const picker = page.getByTestId('file-picker');
    await expect(picker.getByTestId('picker-place').first()).toBeVisible();
    await page.keyboard.press('Control+L');
    await picker.getByTestId('picker-path').fill(`${dir}/nope/deeper`);
    await page.keyboard.press('Enter');
    await expect(picker.getByTestId('picker-status')).not.toHaveText(/^(|Loading…)$/);
    await expect(picker.getByTestId('picker-path')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(picker.getByTestId('picker-path')).toHaveCount(0);
    await expect(picker).toBeVisible();
  });

  test('kind "dir": a click selects a folder; Open without selection answers the current folder', async ({ page }) => {
    await page.getByTestId('pick-open-dir').click();
    const picker = page.getByTestId('file-picker');
    await expect(picker.getByRole('heading', { name: 'Select file' })).toBeVisible();
    await goTo(page, dir);
    await expect(picker.locator('.picker__name')).toHaveText(['sub', 'Zeta']);
    await picker.getByText('sub', { exact: true }).click();
    await expect(picker.getByTestId('picker-status')).toHaveText(`${dir}/sub`);
    await picker.getByTestId('picker-confirm').click();
    await expect(result(page)).toHaveText(`picked:${dir}/sub`);

    await page.getByTestId('pick-open-dir').click();
    await goTo(page, `${dir}/sub`);
    await page.getByTestId('file-picker').getByTestId('picker-confirm').click();
    await expect(result(page)).toHaveText(`picked:${dir}/sub`);
  });

  test('is usable by keyboard alone: arrows, Enter into a folder, parent with the button', async ({ page }) => {
    await page.getByTestId('pick-open-json').click();
    const picker = page.getByTestId('file-picker');
    await goTo(page, dir);
    await picker.locator('.picker__entry').first().focus();
    await page.keyboard.press('Enter');
    await expect(picker.locator('.picker__crumb.is-current')).toHaveText('sub');
    await expect(picker.locator('.picker__name')).toHaveText(['inner.json']);
    await picker.locator('.picker__entry').first().focus();
    await page.keyboard.press('Enter');
    await expect(result(page)).toHaveText(`picked:${dir}/sub/inner.json`);
  });
});

test.describe('error card', () => {
  const card = (page: Page) => page.getByTestId('lab-card');
  const header = (page: Page) => card(page).locator('[data-card-toggle]');

  test('keeps its open state across an identical failure and resets on a different one', async ({ page }) => {
    await page.getByTestId('fail-a').click();
    await expect(header(page)).toHaveAttribute('aria-expanded', 'false');
    await expect(card(page)).toHaveClass(/is-entering/);
    await expect(card(page)).toBeFocused();
    await header(page).click();
    await expect(header(page)).toHaveAttribute('aria-expanded', 'true');
    await expect(card(page).getByText('Check the package and retry.')).toBeVisible();

    await page.getByTestId('fail-a').click();
    await expect(header(page)).toHaveAttribute('aria-expanded', 'true');
    await expect(card(page)).not.toHaveClass(/is-entering/);

    await page.getByTestId('fail-b').click();
    await expect(header(page)).toHaveAttribute('aria-expanded', 'false');
    await expect(card(page)).toHaveClass(/is-entering/);
    await expect(card(page).getByText('Check the network.')).toBeHidden();
  });

  test('shows markup from the tool as text, the headline, the HTTP badge and the technical details', async ({ page }) => {
    await page.getByTestId('fail-a').click();
    await expect(card(page).locator('.error-card__headline')).toHaveText('[E1203] Firmware package rejected');
    await expect(card(page).getByTestId('http-badge')).toHaveText('HTTP 409 (Conflict)');
    await expect(card(page).locator('.error-card__message')).toHaveText('The BMC refused the package <b>bmc.bin</b>.');
    await expect(card(page).locator('b')).toHaveCount(0);
    await header(page).press('Enter');
    await card(page).getByText('Technical details').click();
    await expect(card(page).locator('pre')).toContainText('HTTP code: 409 (Conflict)');
  });

  test('a new card shakes, except with reduced motion, where it still takes the focus', async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    // Counts every shake that starts, however short the animation runs.
    await page.evaluate(() => {
      const w = window as unknown as { shakes: number };
      w.shakes = 0;
      new MutationObserver((records) => {
        for (const r of records) if ((r.target as Element).classList.contains('is-shaking')) w.shakes++;
      }).observe(document.body, { attributes: true, attributeFilter: ['class'], subtree: true });
    });
    await page.getByTestId('fail-b').click();
    await expect(card(page)).toBeFocused();
    expect(await page.evaluate(() => (window as unknown as { shakes: number }).shakes)).toBe(0);
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await page.getByTestId('fail-a').click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { shakes: number }).shakes)).toBeGreaterThan(0);
  });

  test('an information card shows no headline, starts open and leaves the focus alone', async ({ page }) => {
    const button = page.getByTestId('show-info');
    await button.click();
    const info = page.getByTestId('lab-info');
    await expect(info).toHaveAttribute('data-variant', 'info');
    await expect(info.locator('.error-card__headline')).toHaveCount(0);
    await expect(info.locator('.error-card__message')).toHaveText('The BMC restarts after the update.');
    await expect(info.locator('[data-card-toggle]')).toHaveAttribute('aria-expanded', 'true');
    await expect(info.getByText('Wait five minutes.')).toBeVisible();
    await expect(info).toHaveAttribute('role', 'group');
    await expect(button).toBeFocused();
  });

  test('a lone HTTP status gives a plain header with the badge', async ({ page }) => {
    await page.getByTestId('fail-http404').click();
    await expect(card(page).getByTestId('http-badge')).toHaveText('HTTP 404');
    await expect(card(page).locator('[data-card-toggle]')).toHaveCount(0);
  });

  test('several errors show the title and the count', async ({ page }) => {
    await page.getByTestId('fail-multi').click();
    await expect(card(page).locator('.error-card__header .error-card__headline')).toHaveText('Operation failed');
    await expect(card(page).locator('.error-card__count')).toHaveText('2 issues');
    await expect(card(page)).toHaveAttribute('data-variant', 'warning');
  });

  test('a login message offers "Go to Backend Access", which switches tabs', async ({ page }) => {
    await page.getByTestId('fail-login').click();
    await header(page).click();
    await card(page).getByRole('button', { name: 'Go to Backend Access' }).click();
    await expect(page.locator('.page-header__title')).toHaveText('Backend Access');
  });
});

test.describe('dialogs by keyboard', () => {
  // The lab's question is a danger one: the focus starts on Cancel and Enter is no default answer.
  const CONFIRM_KEYS = [
    ['Enter', 'confirm:false'],
    ['Escape', 'confirm:false'],
  ] as const;
  for (const [key, answer] of CONFIRM_KEYS) {
    test(`danger confirmDialog: ${key} on the first focus answers ${answer}`, async ({ page }) => {
      await page.getByTestId('confirm').click();
      const dialog = page.getByRole('dialog', { name: 'Local Update' });
      await expect(dialog.getByText('Run Local Update now?')).toBeVisible();
      await expect(dialog.getByRole('button', { name: 'Cancel' })).toBeFocused();
      await page.keyboard.press(key);
      await expect(result(page)).toHaveText(answer);
      await expect(page.getByTestId('confirm')).toBeFocused();
    });
  }

  test('danger confirmDialog: only the confirm button itself confirms', async ({ page }) => {
    await page.getByTestId('confirm').click();
    const dialog = page.getByRole('dialog', { name: 'Local Update' });
    await page.keyboard.press('Tab');
    await expect(dialog.getByRole('button', { name: 'Run' })).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(result(page)).toHaveText('confirm:true');
  });

  test('a click beside the confirmation cancels it; Tab stays inside', async ({ page }) => {
    await page.getByTestId('confirm').click();
    const dialog = page.getByTestId('confirm-dialog');
    await expect(dialog.getByRole('button', { name: 'Cancel' })).toBeFocused();
    await page.keyboard.press('Tab');
    await expect(dialog.getByRole('button', { name: 'Run' })).toBeFocused();
    await page.keyboard.press('Tab');
    await expect(dialog.getByRole('button', { name: 'Cancel' })).toBeFocused();
    await page.mouse.click(5, 5);
    await expect(result(page)).toHaveText('confirm:false');
  });

  test('help shows headings, lists and markup as text, and closes with Enter', async ({ page }) => {
    await page.getByTestId('help').click();
    const dialog = page.getByTestId('help-dialog');
    await expect(dialog.getByRole('heading', { name: 'Help' })).toBeVisible();
    await expect(dialog.locator('h3')).toHaveText('Steps');
    await expect(dialog.locator('li')).toHaveText(['Choose a file', 'Press <b>Run</b>']);
    await expect(dialog.locator('p')).toHaveText('Done.');
    await page.keyboard.press('Enter');
    await expect(result(page)).toHaveText('help:closed');
  });

  test('wide dialog: the second button closes first, then runs its action', async ({ page }) => {
    await page.getByTestId('wide').click();
    const dialog = page.getByTestId('wide-dialog');
    await expect(dialog.getByRole('heading', { name: 'Log Details — 10.0.0.7' })).toBeVisible();
    await dialog.getByTestId('view-log').click();
    await expect(dialog).toHaveCount(0);
    await expect(result(page)).toHaveText('wide:secondary');
  });

  test('Home asks, with the focus on "Keep data and return"', async ({ page }) => {
    await page.getByTestId('page-home').click();
    const dialog = page.getByRole('dialog', { name: 'Component lab: Return to First Step' });
    await expect(dialog.getByText('Choose whether to keep the data you have entered.')).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'Keep data and return' })).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(result(page)).toHaveText('home:keep');
    await page.getByTestId('page-home').click();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await expect(result(page)).toHaveText('home:reset');
  });

  test('drop-down: opens with the arrow key, chooses with Enter, fires change', async ({ page }) => {
    const button = page.getByTestId('lab-choice-button');
    await expect(button).toHaveText('Remote-RHI');
    await button.focus();
    await page.keyboard.press('ArrowDown');
    await expect(page.getByRole('option', { name: 'Remote-RHI' })).toBeFocused();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await expect(result(page)).toHaveText('choice:Local');
    await expect(button).toHaveText('Local');
    await expect(page.locator('#lab-choice')).toHaveValue('Local');
    await button.click();
    await page.keyboard.press('Escape');
    await expect(page.getByRole('listbox')).toBeHidden();
  });

  test('password box toggles visibility and its label', async ({ page }) => {
    const input = page.locator('#lab-password');
    const toggle = page.getByRole('button', { name: 'Show password' });
    await input.fill('s3cret');
    await expect(input).toHaveAttribute('type', 'password');
    await toggle.click();
    await expect(input).toHaveAttribute('type', 'text');
    await expect(page.getByRole('button', { name: 'Hide password' })).toHaveAttribute('aria-pressed', 'true');
  });
});

test.describe('backend gate', () => {
  test('without a login, requireBackendLogin shows the message and offers Backend Access', async ({ page }) => {
    const message = 'Please login via Backend Access tab before using the On-Prem repository.';
    await page.getByTestId('require-login').click();
    const prompt = page.getByRole('dialog', { name: 'Backend login required' });
    await expect(prompt.getByText(message)).toBeVisible();
    await expect(prompt.getByRole('button', { name: 'Stay on this page' })).toBeVisible();
    await expect(result(page)).toHaveText('gate:false');
    await expect(page.getByTestId('lab-status')).toHaveText(`error:${message}`);
    await page.keyboard.press('Enter');
    await expect(page.locator('.page-header__title')).toHaveText('Backend Access');
  });
});

test.describe('live output box', () => {
  test('follows the end of a long streamed output, shows its last line and stays put once scrolled up', async ({ page, host }) => {
    const scenario = path.join(host.workspace, 'ridorivo-sim.scenario');
    await writeFile(scenario, 'runner-large=2\n');
    try {
      const box = page.locator('#lab-output');
      await page.getByTestId('stream-output').click();
      await expect(result(page)).toHaveText(/^stream:/, { timeout: 30_000 });
      await expect(page.getByTestId('stream-output')).toBeEnabled();
      // 2 MiB of 64-byte lines, the last one numbered 32767: the box draws the
      // newest 10,000 and some (whole blocks go), and says how many it left out.
      const lastLine = box.locator('.live-output__lines').last();
      await expect(lastLine).toContainText('Line 00032767 of the large output');
      await expect(lastLine).toBeInViewport();
      const drawn = await box.evaluate((el) =>
        [...el.querySelectorAll('.live-output__lines')].reduce((n, b) => n + (b.textContent ?? '').split('\n').length - 1, 0));
      expect(drawn).toBeGreaterThanOrEqual(10_000);
      expect(drawn).toBeLessThan(12_000);
      const note = box.locator('.live-output__trimmed');
      await expect(note).toContainText(`${(32_768 - drawn).toLocaleString('en-US')} earlier lines are not shown here.`);
      expect(await box.locator('.live-output__lines').first().textContent()).toMatch(new RegExp(`^Line ${String(32_768 - drawn).padStart(8, '0')} `));
      expect(await box.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight)).toBeLessThan(8);
      // Asked for, every line is drawn, every byte once.
      await note.getByRole('button', { name: 'Show all lines' }).click();
      await expect(note).toHaveCount(0);
      expect(await box.evaluate((el) => el.textContent?.length)).toBe(2 * 1024 * 1024);

      // Scrolled up by the user while output arrives, the box keeps its place.
      await writeFile(scenario, 'runner-lines=300,runner-slow=10\n');
      await page.getByTestId('stream-output').click();
      await expect(box).toContainText('Progress line 100');
      await box.evaluate((el) => (el.scrollTop = 0));
      await expect(box).toContainText('Progress line 300');
      await expect(page.getByTestId('stream-output')).toBeEnabled();
      expect(await box.evaluate((el) => [el.scrollTop, el.scrollHeight - el.clientHeight > 1000])).toEqual([0, true]);
    } finally {
      await rm(scenario, { force: true });
    }
  });
});
