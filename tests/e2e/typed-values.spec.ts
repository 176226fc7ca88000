// What is typed stays typed: an answer to an earlier edit that arrives while the
// user types into the next field redraws the screen, and that redraw must leave
// the field being typed into alone, so that its own change is still sent. On RC
// Setting and on the wizard's RC fields (Configuration File), both of which hand
// a field over on "change".
import type { Locator, Page, Request } from '@playwright/test';
import { expect, holdBridgeAnswer, test } from './ui-lab/fixtures';
import { startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

function setFieldCalls(page: Page): { path: string; value: string }[] {
  const seen: { path: string; value: string }[] = [];
  page.on('request', (r: Request) => {
    if (!r.url().endsWith('/bridge/call')) return;
    const body = r.postDataJSON() as { op: string; args: [{ path: string; value: string }] };
    if (body.op === 'SetRcField') seen.push(body.args[0]);
  });
  return seen;
}

/**
 * Edits `first` (handed over with Tab) while the answer to its SetRcField is held,
 * types into `second` without leaving it, lets the answer arrive, and checks that
 * the typed text survives the redraw and is sent once the field is left.
 */
async function editPairWithHeldAnswer(page: Page, first: Locator, second: Locator, values: [string, string]): Promise<void> {
  const calls = setFieldCalls(page);
  const answer = await holdBridgeAnswer(page, 'SetRcField');
  await first.fill(values[0]);
  await first.press('Tab');
  await expect.poll(() => calls.length).toBe(1);
  await second.click();
  await second.press('ControlOrMeta+a');
  await second.pressSequentially(values[1]);
  answer.release();
  await answer.answered;
  // The answer's redraw has run: the box keeps what was typed, and keeps the focus.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await expect(second).toHaveValue(values[1]);
  await expect(second).toBeFocused();
  await second.press('Tab');
  await expect.poll(() => calls.map((c) => c.value)).toEqual(values);
  await expect(second).toHaveValue(values[1]);
}

test('RC Setting keeps a value typed while the answer to the previous edit arrives', async ({ page }) => {
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(ws.url);
  await page.getByTestId('nav-rc-setting').click();
  await page.getByTestId('rc-next').click();
  await expect(page.getByTestId('rc-config-step')).toBeVisible();
  const global = page.getByTestId('rc-panel-GlobalCfg');
  await global.locator('summary').click();
  await editPairWithHeldAnswer(
    page,
    page.getByTestId('rc-field-UdpTimeout').locator('input'),
    page.getByTestId('rc-field-ThreadCount').locator('input'),
    ['45', '6'],
  );
});

test('the wizard keeps an RC value typed while the answer to the previous edit arrives', async ({ page }) => {
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(ws.url);
  await page.getByTestId('task-fw').click();
  await page.getByTestId('field-interface').getByText('In-Band', { exact: true }).click();
  await page.getByTestId('wz-next').click();
  await expect(page.getByTestId('step-title')).toHaveText('Configuration File');
  const section = page.getByTestId('rc-section-GlobalCfg');
  await section.locator('summary').click();
  const boxes = section.locator('input.input[type="text"]');
  await expect(boxes.nth(1)).toBeVisible();
  await editPairWithHeldAnswer(page, boxes.nth(0), boxes.nth(1), ['31', '47']);
});
