// The Backend Access screen through the browser host and the simulator: logging in
// as the demo administrator and the demo user, user management, password change
// and logout, as a user does it, and deleting the account one is signed in with.
import type { Page } from '@playwright/test';
import { expect, test } from './ui-lab/fixtures';
import { ADMIN, OPERATOR, openTab, startWorkspace, type Workspace } from './support/backend-workspace';

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

async function login(page: Page, who: { user: string; password: string }, rc = 'orviksvcrc.xml'): Promise<void> {
  await page.locator('#ba-username').fill(who.user);
  await page.locator('#ba-password').fill(who.password);
  await page.locator('#ba-rc-file').fill(rc);
  await page.getByTestId('login').click();
}

const actions = async (ws: Workspace) =>
  (await ws.recorded()).filter((a) => a[1] === 'UserManagement').map((a) => a[a.indexOf('--action') + 1]);

test('the administrator lands in User Management, registers and deletes a user', async ({ page }) => {
  await openTab(page, ws, 'backend-access');
  await expect(page.locator('.page-header__description')).toHaveText('Orvik Service Backend access and account management.');
  await expect(page.getByTestId('login-hint')).toHaveText('Enter credentials and RC file path.');
  await expect(page.locator('#ba-rc-file')).toHaveValue('./orviksvcrc.xml');
  await login(page, ADMIN);

  await expect(page.getByRole('heading', { name: 'User Management' })).toBeVisible();
  await expect(page.getByTestId('admin-hint')).toHaveText('Admin: admin');
  await expect(page.locator('.stepper [aria-current="step"]')).toContainText('User Management');
  const rows = page.getByTestId('user-row');
  await expect(rows).toHaveText([/admin\s*admin@orvik-demo\.test\s*admin/, /operator\s*operator@orvik-demo\.test\s*user/]);
  await expect(page.getByTestId('connection-user')).toHaveText('admin (admin)');
  await expect(page.locator('#ba-password')).toHaveCount(0);

  await page.getByTestId('register-toggle').click();
  await expect(page.getByTestId('register-toggle')).toHaveAttribute('aria-expanded', 'true');
  for (const id of ['#ba-reg-password', '#ba-reg-confirm']) {
    await expect(page.locator(id)).toHaveAttribute('type', 'password');
    await expect(page.locator(id)).toHaveAttribute('autocomplete', 'new-password');
  }
  await page.locator('#ba-reg-username').fill('field tech');
  await page.locator('#ba-reg-email').fill('tech@orvik-demo.test');
  await page.locator('#ba-reg-password').fill('Field-Tech-2026');
  await page.locator('#ba-reg-confirm').fill('Field-Tech-2026');
  await page.getByTestId('register').dblclick();
  await expect(rows.filter({ hasText: 'field tech' })).toHaveText(/field tech\s*tech@orvik-demo\.test\s*user/);
  await expect(page.getByTestId('register-toggle')).toHaveAttribute('aria-expanded', 'false');
  // The outcome stays in view after the list has been read again.
  await expect(page.getByTestId('status')).toHaveText('User registered. 3 users loaded');
  expect((await actions(ws)).filter((a) => a === 'Register')).toHaveLength(1);

  // Declining the page's own danger dialog keeps the user.
  await rows.filter({ hasText: 'field tech' }).getByTestId('delete-user').click();
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__message')).toHaveText('Delete user field tech?');
  await expect(dialog.locator('[data-role="confirm"]')).toHaveClass(/btn--danger/);
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(rows).toHaveCount(3);

  // A danger question is not answered by Enter on its first focus (Cancel): only its own button deletes.
  await rows.filter({ hasText: 'field tech' }).getByTestId('delete-user').click();
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  await expect(rows).toHaveCount(3);
  await rows.filter({ hasText: 'field tech' }).getByTestId('delete-user').click();
  await dialog.getByRole('button', { name: 'Delete' }).click();
  await expect(rows).toHaveCount(2);
  await expect(page.getByTestId('status')).toHaveText('User deleted. 2 users loaded');
  expect(await actions(ws)).toEqual(['Login', 'list_users', 'Register', 'list_users', 'delete_user', 'list_users']);
  const deleted = (await ws.recorded()).find((a) => a.includes('delete_user'))!;
  expect(deleted.slice(-2)).toEqual(['--target_username', 'field tech']);
});

test('deleting the account you are signed in with asks as such and signs you out', async ({ page }) => {
  await openTab(page, ws, 'backend-access');
  await login(page, ADMIN);
  const rows = page.getByTestId('user-row');
  await expect(rows).toHaveCount(2);
  await rows.filter({ hasText: 'operator' }).getByTestId('delete-user').click();
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog.locator('.dialog__message')).toHaveText('Delete user operator?');
  await page.keyboard.press('Escape');

  await page.locator('tr[data-user="admin"]').getByTestId('delete-user').click();
  await expect(dialog.locator('.dialog__title')).toHaveText('Delete your own account');
  await expect(dialog.locator('.dialog__message')).toHaveText(
    'Delete your own account admin? You are signed in with it and will be signed out at once.',
  );
  await expect(dialog.locator('[data-role="confirm"]')).toHaveClass(/btn--danger/);
  await expect(dialog.locator('[data-role="cancel"]')).toBeFocused();
  await dialog.getByRole('button', { name: 'Delete my account' }).click();
  await expect(dialog).toHaveCount(0);

  await expect(page.getByTestId('status')).toHaveText('User deleted. You are signed out, as it was the account you were signed in with.');
  await expect(page.getByTestId('user-row')).toHaveCount(0);
  await expect(page.locator('#ba-username')).toBeEnabled();
  await expect(page.locator('#ba-username')).toHaveValue('');
  expect(await page.evaluate(() => (window as unknown as { guiapp: { App: Record<string, () => Promise<{ loggedIn: boolean }>> } }).guiapp.App['GetAuthState']!())).toMatchObject({ loggedIn: false });
  expect(await actions(ws)).toEqual(['Login', 'list_users', 'delete_user', 'Logout']);
});

test('a refused registration shows the tool\'s reason and forgets the typed passwords', async ({ page }) => {
  await openTab(page, ws, 'backend-access');
  await login(page, ADMIN);
  await expect(page.getByTestId('user-row')).toHaveCount(2);
  await page.getByTestId('register-toggle').click();
  await page.locator('#ba-reg-username').fill('operator');
  await page.locator('#ba-reg-email').fill('again@orvik-demo.test');
  await page.locator('#ba-reg-password').fill('Operator-2026!');
  await page.locator('#ba-reg-confirm').fill('Operator-2026!');
  await page.getByTestId('register').click();
  const card = page.locator('.error-card[data-card-key="backend-access:status-card"]');
  await expect(card).toContainText('409');
  await expect(page.locator('#ba-reg-username')).toHaveValue('operator');
  await expect(page.locator('#ba-reg-password')).toHaveValue('');
  await expect(page.locator('#ba-reg-confirm')).toHaveValue('');
});

test('the user stays on Login, changes the password and is logged out', async ({ page }) => {
  await openTab(page, ws, 'backend-access');
  await login(page, OPERATOR);
  await expect(page.getByTestId('login-hint')).toHaveText('Signed in as operator (user)');
  await expect(page.getByTestId('status')).toHaveText('Logged in as operator');
  for (const id of ['#ba-username', '#ba-password', '#ba-rc-file']) await expect(page.locator(id)).toBeDisabled();
  await expect(page.getByTestId('login')).toHaveCount(0);
  await expect(page.locator('#ba-password')).toHaveValue('');

  // Cancel returns to Login with the fields still disabled.
  await page.getByTestId('open-change-password').click();
  await page.locator('#ba-old-password').fill('typed');
  await page.getByTestId('cancel-change-password').click();
  await expect(page.getByTestId('login-hint')).toHaveText('Signed in as operator (user)');
  await expect(page.locator('#ba-username')).toBeDisabled();

  await page.getByTestId('open-change-password').click();
  await expect(page.locator('#ba-old-password')).toHaveValue('');
  await page.locator('#ba-old-password').fill(OPERATOR.password);
  await page.locator('#ba-new-password').fill('Operator-New-2026!');
  await page.getByTestId('change-password').click();
  await expect(page.getByTestId('status')).toHaveText('Password changed. Please login again.');
  await expect(page.getByTestId('login-hint')).toHaveText('Enter credentials and RC file path.');
  await expect(page.locator('#ba-username')).toBeEnabled();
  await expect(page.locator('#ba-username')).toHaveValue('');
  await expect(page.getByTestId('connection')).toHaveText('Ready');

  // The old password no longer works; the new one does.
  await login(page, OPERATOR);
  await expect(page.locator('.error-card[data-card-key="backend-access:status-card"]')).toBeVisible();
  await expect(page.getByTestId('login')).toBeEnabled();
  await login(page, { user: 'operator', password: 'Operator-New-2026!' });
  await expect(page.getByTestId('login-hint')).toHaveText('Signed in as operator (user)');

  await page.getByTestId('logout').click();
  await expect(page.getByTestId('login-hint')).toHaveText('Enter credentials and RC file path.');
  await expect(page.getByTestId('connection')).toHaveText('Ready');
  await expect(page.getByTestId('status')).toHaveText('Logged out');
  const recorded = await ws.recorded();
  const change = recorded.find((a) => a.includes('change_password'))!;
  expect(change).toEqual(['-c', 'UserManagement', '--action', 'change_password', '--old_password', '****', '--new_password', '****']);
});

test('a refused RC path never reaches the tool and a double click logs in once', async ({ page }) => {
  await openTab(page, ws, 'backend-access');
  await login(page, ADMIN, 'missing.xml');
  const card = page.locator('.error-card[data-card-key="backend-access:status-card"]');
  await expect(card).toBeVisible();
  await expect(card).toContainText('missing.xml');
  expect(await actions(ws)).toEqual([]);

  await page.locator('#ba-rc-file').fill('orviksvcrc.xml');
  await page.getByTestId('login').dblclick();
  await expect(page.getByTestId('admin-hint')).toHaveText('Admin: admin');
  await expect(card).toHaveCount(0);
  expect((await actions(ws)).filter((a) => a === 'Login')).toHaveLength(1);
});

test('Home keeps the session and returns an administrator to the user list', async ({ page }) => {
  await openTab(page, ws, 'backend-access');
  await login(page, ADMIN);
  await expect(page.getByTestId('user-row')).toHaveCount(2);
  await page.getByTestId('open-change-password').click();
  await page.getByTestId('page-home').click();
  await page.getByTestId('home-dialog').locator('[data-role="reset"]').click();
  await expect(page.getByTestId('admin-hint')).toHaveText('Admin: admin');
});
