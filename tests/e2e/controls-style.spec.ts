// Check boxes, radio buttons and drop-downs are drawn by the page, not by the
// engine: the desktop window's engine draws its toolkit's light controls unless
// the page draws them itself. Looked at on the sanitization screen (radio
// buttons, a check box) and on History (its native filter drop-downs), in both
// themes: the colours they are compared with are the theme's own.
import type { Locator } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { openTab, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

/** The control's drawing: its appearance and its colours, with the theme's colours to compare. */
function drawing(el: Locator) {
  return el.evaluate((node) => {
    const cs = getComputedStyle(node);
    const probe = document.createElement('div');
    document.body.append(probe);
    const colour = (name: string) => {
      probe.style.color = `var(${name})`;
      return getComputedStyle(probe).color;
    };
    const theme = { accent: colour('--accent-strong'), surface: colour('--surface-2') };
    probe.remove();
    return { appearance: cs.appearance, background: cs.backgroundColor, ...theme };
  });
}

for (const theme of ['dark', 'light'] as const) {
  test.describe(`${theme} theme`, () => {
    test.use({ colorScheme: theme });
    test.afterEach(async ({ page }) => {
      expect(await page.evaluate(() => document.documentElement.dataset['theme'])).toBe(theme);
    });

    test('radio buttons and check boxes of the sanitization screen are the page\'s own', async ({ page }) => {
      await openTab(page, ws, 'secure-erase');
      const checkedRadio = page.getByLabel('Single target');
      await expect(checkedRadio).toBeChecked();
      const radio = await drawing(checkedRadio);
      expect(radio.appearance).toBe('none');
      expect(radio.background).toBe(radio.accent);
      const unchecked = await drawing(page.getByLabel('Multi target (system list)'));
      expect(unchecked.background).toBe(unchecked.surface);

      await page.getByTestId('wf-next').click();
      const box = page.getByLabel('Overwrite disk list file');
      expect((await drawing(box)).background).toBe(unchecked.surface);
      await box.check();
      const ticked = await drawing(box);
      expect(ticked.appearance).toBe('none');
      expect(ticked.background).toBe(ticked.accent);
    });

    test('the History filters are drawn in the theme\'s colours', async ({ page }) => {
      await openTab(page, ws, 'history');
      for (const id of ['history-filter-operation', 'history-filter-result']) {
        const d = await drawing(page.getByTestId(id));
        expect(d.appearance).toBe('none');
        expect(d.background).toBe(d.surface);
      }
    });
  });
}
