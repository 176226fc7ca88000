// The first click counts: after typing into a field, a mouse click on Next acts
// at once, although leaving the field (its "change") clears the error card above
// the footer and resets the form. On Remote Update and Local Update, whose login
// fields reset the form when they change.
import type { Page } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { openTab, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

const currentStep = (page: Page) => page.locator('.stepper [aria-current="step"]');

/**
 * Types into the field that the error card names and clicks Next with the mouse,
 * without leaving the field first: its change removes the card above the footer.
 */
async function typeThenClickNext(page: Page, fieldId: string, value: string): Promise<void> {
  await page.locator(`#${fieldId}`).click();
  await page.keyboard.type(value);
  await expect(page.locator(`#${fieldId}`)).toBeFocused();
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText('Option');
}

test('Remote Update: one click on Next right after typing the BMC IP moves on', async ({ page }) => {
  await openTab(page, ws, 'remote-update');
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText('Login Information');
  await page.locator('#bmcUsername').fill('admin');
  await page.locator('#bmcPassword').fill('Bmc-Secret-1');
  await page.getByTestId('wf-next').click();
  await expect(page.locator('.error-card')).toContainText('BMC IP is required.');
  await typeThenClickNext(page, 'bmcIp', '192.0.2.10');
});

test('Local Update: one click on Next right after typing the BMC username moves on', async ({ page }) => {
  await openTab(page, ws, 'local-update');
  await page.getByTestId('localInterface-button').click();
  await page.getByRole('option', { name: 'Redfish Host Interface', exact: true }).click();
  await page.getByTestId('wf-next').click();
  await expect(currentStep(page)).toContainText('Login Information');
  await page.locator('#bmcPassword').fill('Bmc-Secret-9');
  await page.getByTestId('wf-next').click();
  await expect(page.locator('.error-card')).toContainText('BMC username is required for Redfish Host Interface.');
  await typeThenClickNext(page, 'bmcUsername', 'admin');
});
