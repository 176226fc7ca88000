// Four jobs done with the keyboard alone, as a person who cannot use a mouse does
// them: after the page has loaded only keys are pressed. After every step the test
// looks at where the focus is (never the page body) and at what the screen's
// polite live region said. A last test reads Chromium's accessibility tree for the
// controls that must say what they hold.
import { copyFile, writeFile } from 'node:fs/promises';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Locator, Page } from '@playwright/test';
import { expect, simulatorBinary, test } from './ui-lab/fixtures';
import { ADMIN, startWorkspace, type Workspace } from './support/backend-workspace';

const run = promisify(execFile);

let ws: Workspace;
test.beforeEach(async () => {
  ws = await startWorkspace();
});
test.afterEach(async () => {
  await ws.stop();
});

/** What holds the focus, for messages. */
async function focusedDescription(page: Page): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'the page body';
    const tid = el.getAttribute('data-testid');
    return `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${tid ? `[data-testid=${tid}]` : ''} "${(el.textContent ?? '').trim().slice(0, 40)}"`;
  });
}

async function expectNotOnBody(page: Page): Promise<void> {
  const onBody = await page.evaluate(() => !document.activeElement || document.activeElement === document.body);
  expect(onBody, 'the focus fell to the page body').toBe(false);
}

/** Presses Tab (or Shift+Tab) until `target` has the focus; the focus never passes the body on the way. */
async function tabTo(page: Page, target: Locator, o: { back?: boolean; max?: number } = {}): Promise<void> {
  for (let i = 0; i < (o.max ?? 40); i++) {
    if (await target.evaluate((el) => el === document.activeElement).catch(() => false)) return;
    await page.keyboard.press(o.back ? 'Shift+Tab' : 'Tab');
    await expectNotOnBody(page);
  }
  throw new Error(`Tab did not reach the target; the focus is on ${await focusedDescription(page)}`);
}

/** Opens a drop-down from its focused button and chooses an option with the arrow keys. */
async function chooseByKeys(page: Page, button: Locator, option: string): Promise<void> {
  await expect(button).toBeFocused();
  await page.keyboard.press('ArrowDown');
  const list = page.locator(`#${await button.getAttribute('aria-controls')}`);
  await expect(list).toBeVisible();
  const wanted = list.getByRole('option', { name: option, exact: true });
  for (let i = 0; i < 20 && !(await wanted.evaluate((el) => el === document.activeElement)); i++) {
    await page.keyboard.press('ArrowDown');
  }
  await expect(wanted).toBeFocused();
  // The keyboard's option is found by its ring, at least 3:1 against the option's own ground.
  const ring = await wanted.evaluate((el) => {
    const st = getComputedStyle(el);
    return { style: st.outlineStyle, width: parseFloat(st.outlineWidth), colour: st.outlineColor, ground: st.backgroundColor };
  });
  expect(ring.style).not.toBe('none');
  expect(ring.width).toBeGreaterThanOrEqual(2);
  expect(contrast(ring.colour, ring.ground)).toBeGreaterThanOrEqual(3);
  await page.keyboard.press('Enter');
  await expect(button).toBeFocused();
}

/** Moves a radio group's choice with the arrow keys, starting from the group's focused radio. */
async function chooseRadio(page: Page, name: string, label: string): Promise<void> {
  await tabTo(page, page.locator(`input[type="radio"][name="${name}"]:checked`));
  const wanted = page.getByRole('radio', { name: label, exact: true });
  for (let i = 0; i < 5 && !(await wanted.isChecked()); i++) await page.keyboard.press('ArrowDown');
  await expect(wanted).toBeChecked();
  await expect(wanted).toBeFocused();
}

/** Opens a screen from the sidebar with the keyboard. */
async function openByKeys(page: Page, tab: string): Promise<Locator> {
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(ws.url);
  await expect(page.getByTestId('nav-wizard')).toBeVisible();
  await tabTo(page, page.getByTestId(`nav-${tab}`));
  await page.keyboard.press('Enter');
  const screen = page.getByTestId(`screen-${tab}`);
  await expect(screen).toBeVisible();
  await expect(page.getByTestId(`nav-${tab}`)).toBeFocused();
  return screen;
}

interface AxNode {
  role: string;
  name: string;
  description: string;
  value: string;
  focusable: boolean;
}

/** Chromium's own accessibility tree of the page (not ignored nodes only). */
async function axTree(page: Page): Promise<AxNode[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('Accessibility.enable');
    const { nodes } = (await cdp.send('Accessibility.getFullAXTree')) as {
      nodes: {
        ignored: boolean;
        role?: { value: string };
        name?: { value: string };
        description?: { value: string };
        value?: { value: unknown };
        properties?: { name: string; value: { value: unknown } }[];
      }[];
    };
    return nodes
      .filter((n) => !n.ignored)
      .map((n) => ({
        role: n.role?.value ?? '',
        name: n.name?.value ?? '',
        description: n.description?.value ?? '',
        value: String(n.value?.value ?? ''),
        focusable: n.properties?.some((p) => p.name === 'focusable' && p.value.value === true) ?? false,
      }));
  } finally {
    await cdp.detach();
  }
}

const nodesOf = (tree: AxNode[], role: string, name?: string | RegExp) =>
  tree.filter((n) => n.role === role && (name === undefined || (typeof name === 'string' ? n.name === name : name.test(n.name))));

/** WCAG contrast of two CSS rgb() colours. */
function contrast(a: string, b: string): number {
  const lum = (c: string) => {
    const [r, g, bl] = (c.match(/[\d.]+/g) ?? []).slice(0, 3).map((v) => {
      const x = Number(v) / 255;
      return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r! + 0.7152 * g! + 0.0722 * bl!;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

const liveRegion = (screen: Locator) => screen.locator('.page__status[role="status"]');
const heading = (screen: Locator, name: string | RegExp) => screen.getByRole('heading', { name, level: 2 });

/** Confirms the open question with the keyboard: its confirm button, reached by Tab, pressed with Space. */
async function confirmByKeys(page: Page, label: string): Promise<void> {
  const dialog = page.getByTestId('confirm-dialog');
  await expect(dialog).toBeVisible();
  await expect(dialog.locator(':focus')).toHaveCount(1);
  await tabTo(page, dialog.getByRole('button', { name: label, exact: true }), { max: 4 });
  await page.keyboard.press('Space');
  await expect(dialog).toHaveCount(0);
}

test('a five-system Remote Update with the keyboard alone; the accessibility tree names its controls', async ({ page }) => {
  test.setTimeout(120_000);
  await copyFile(path.resolve(__dirname, '../../demo/five_systems.txt'), ws.file('five_systems.txt'));
  await ws.scenario('ru-fail=2+4');
  const screen = await openByKeys(page, 'remote-update');
  const said = liveRegion(screen);
  await expect(said).toHaveText('');

  const iface = screen.getByTestId('remoteInterface-button');
  await tabTo(page, iface);
  await chooseByKeys(page, iface, '(Multi) OOB');
  await expect(screen.getByRole('button', { name: 'Interface: (Multi) OOB' })).toBeFocused();
  let tree = await axTree(page);
  expect(nodesOf(tree, 'button', 'Interface: (Multi) OOB')).toHaveLength(1);
  expect(nodesOf(tree, 'button', /^Interface$/)).toHaveLength(0);
  // The sidebar's indicator says "Ready" without being a tab stop.
  expect(nodesOf(tree, 'StaticText', 'Ready').length).toBeGreaterThan(0);
  await expect(page.getByTestId('connection')).not.toHaveAttribute('tabindex', /.*/);

  await tabTo(page, screen.getByTestId('wf-next'));
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'Login Information')).toBeFocused();

  await tabTo(page, screen.locator('#systemList'));
  await page.keyboard.type('five_systems.txt');
  // Enter in a text box moves on, as Next does; the bundle load keeps the user on Option until it ends.
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'Option')).toBeFocused();
  await expect(screen.getByTestId('bundle-availability')).toHaveText('2 bundle versions are available.', { timeout: 30_000 });
  await expectNotOnBody(page);

  await tabTo(page, screen.getByTestId('wf-preview-btn'));
  await page.keyboard.press('Enter');
  await expect(screen.getByTestId('preview-heading')).toBeFocused({ timeout: 30_000 });
  await expect(said).toHaveText('Dry run succeeded');
  tree = await axTree(page);
  const light = nodesOf(tree, 'image', 'Dry-run succeeded');
  expect(light).toHaveLength(1);
  expect(light[0]!.focusable).toBe(false);

  await tabTo(page, screen.getByTestId('wf-run'));
  await page.keyboard.press('Enter');
  tree = await axTree(page);
  expect(nodesOf(tree, 'dialog', 'Remote Update').map((d) => d.description)).toEqual(['Run Remote Update now?']);
  await confirmByKeys(page, 'Run');
  await expect(heading(screen, 'Running update')).toBeFocused();
  await expect(said).toHaveText('');

  // Two systems failed: the failure's card takes the focus as it appears; the outcome is said in words.
  await expect(said).toHaveText('Update completed: 3 succeeded, 2 failed', { timeout: 90_000 });
  await expect(screen.locator('.error-card').first()).toBeFocused();
  tree = await axTree(page);
  expect(nodesOf(tree, 'StaticText', '3 succeeded, 0 with warnings, 2 failed.')).toHaveLength(1);
  // The count boxes say nothing of their own; the only "Success" read is the status filter's button.
  expect(nodesOf(tree, 'StaticText', 'Success')).toHaveLength(nodesOf(tree, 'button', /^Success\b/).length);
  expect(nodesOf(tree, 'table', 'Results by system')).toHaveLength(1);
  // Failed systems first.
  expect(nodesOf(tree, 'button', /^Details for /).map((b) => b.name)).toEqual(
    ['22', '24', '21', '23', '25'].map((n) => `Details for 192.0.2.${n}`),
  );

  const details = screen.getByRole('table', { name: 'Results by system' }).getByRole('button', { name: 'Details for 192.0.2.22' });
  // The cards stand below the table: back up to the failed system's Details.
  await tabTo(page, details, { back: true });
  await page.keyboard.press('Enter');
  const dialog = page.getByTestId('wide-dialog');
  await expect(dialog.locator('.dialog__title')).toHaveText('Log Details — 192.0.2.22');
  await expect(dialog.locator(':focus')).toHaveCount(1);
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(details).toBeFocused();

  // Done goes back to the first step: its heading, not the body.
  await tabTo(page, screen.getByTestId('wf-done'));
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'Interface Selection')).toBeFocused();
  await expect(said).toHaveText('');
});

test('a Sanitization erase of a system list with the keyboard alone', async ({ page }) => {
  test.setTimeout(90_000);
  await writeFile(ws.file('systems.txt'), '10.0.0.11\n10.0.0.12\n');
  const env = { ...process.env };
  delete env['RIDORIVO_SIM_SCENARIO'];
  await run(simulatorBinary(), ['-c', 'SecureErase', '--no_banner', '-l', 'systems.txt', '--file', 'rack.json', '--list', '--overwrite'], {
    cwd: ws.workspace,
    env,
  });
  const screen = await openByKeys(page, 'secure-erase');
  const said = liveRegion(screen);

  await chooseRadio(page, 'se-isSingle', 'Multi target (system list)');
  await chooseRadio(page, 'se-isEraseAction', 'System decommission and secure erase by disk list');
  await tabTo(page, screen.getByTestId('wf-next'));
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'System Information')).toBeFocused();

  // Preview with the list left empty: the field is named, marked and described before any call.
  await tabTo(page, screen.getByTestId('wf-preview-btn'));
  await page.keyboard.press('Enter');
  const list = screen.locator('#systemList');
  await expect(list).toHaveAttribute('aria-invalid', 'true');
  await expect(list).toHaveAttribute('aria-required', 'true');
  await expect(list).toHaveAccessibleName('System list file (required)');
  await expect(list).toHaveAccessibleDescription('System list file is required.');
  await expect(screen.locator('.error-card').first()).toBeFocused();
  await expect(screen.locator('.error-card').first()).toHaveAttribute('role', 'alert');

  await tabTo(page, list, { back: true });
  await page.keyboard.type('systems.txt');
  await page.keyboard.press('Tab');
  await expect(list).not.toHaveAttribute('aria-invalid', 'true');
  await tabTo(page, screen.locator('#diskListFile'));
  await page.keyboard.type('rack.json');
  await tabTo(page, screen.getByTestId('wf-preview-btn'));
  await page.keyboard.press('Enter');
  await expect(screen.getByTestId('preview-heading')).toBeFocused({ timeout: 30_000 });
  await expect(said).toHaveText('Dry run succeeded');
  await expect(screen.getByTestId('disks-to-erase').locator('tbody tr')).toHaveCount(4);

  await tabTo(page, screen.getByTestId('wf-run'));
  await page.keyboard.press('Enter');
  // Two systems: the number of systems is typed before the button acts.
  const dialog = page.getByTestId('confirm-dialog');
  await tabTo(page, dialog.getByTestId('confirm-typed'), { max: 4 });
  await page.keyboard.type('2');
  await confirmByKeys(page, 'Erase disks');
  await expect(heading(screen, 'Running secure erase')).toBeFocused();
  await expect(screen.getByTestId('result-heading')).toBeFocused({ timeout: 30_000 });
  await expect(said).toHaveText('Erase completed: 2 succeeded');

  // Start over: the first step's heading.
  await tabTo(page, screen.getByTestId('start-over'));
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'Action Selection')).toBeFocused();
  await expect(said).toHaveText('');
});

test('an RC Setting save with the keyboard alone', async ({ page }) => {
  const screen = await openByKeys(page, 'rc-setting');
  const said = liveRegion(screen);

  await tabTo(page, screen.getByTestId('rc-next'));
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'Configuration')).toBeFocused();
  await expect(said).toHaveText('New RC file from the template');

  await tabTo(page, screen.getByTestId('rc-save'));
  await page.keyboard.press('Enter');
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByTestId('picker-filename')).toBeFocused();
  await expect(picker.getByTestId('picker-status')).toHaveText('XML files');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('keys-rc.xml');
  await page.keyboard.press('Enter');
  await expect(picker).toHaveCount(0);
  await expect(said).toHaveText(`Saved to ${ws.file('keys-rc.xml')}`);
  // Save was disabled while it ran: the step's heading holds the focus, not the body.
  await expect(heading(screen, 'Configuration')).toBeFocused();

  await tabTo(page, screen.getByTestId('rc-back'));
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'File Selection')).toBeFocused();
});

test('a Backend Access login, refresh and logout with the keyboard alone', async ({ page }) => {
  const screen = await openByKeys(page, 'backend-access');
  const said = liveRegion(screen);

  await tabTo(page, screen.locator('#ba-username'));
  await page.keyboard.type(ADMIN.user);
  await page.keyboard.press('Tab');
  await expect(screen.locator('#ba-password')).toBeFocused();
  await page.keyboard.type(ADMIN.password);
  await tabTo(page, screen.locator('#ba-rc-file'));
  await page.keyboard.press('Control+A');
  await page.keyboard.type('orviksvcrc.xml');
  await tabTo(page, screen.getByTestId('login'));
  await page.keyboard.press('Enter');
  await expect(heading(screen, 'User Management')).toBeFocused();
  await expect(said).toHaveText('Logged in as admin. 2 users loaded');

  await tabTo(page, screen.getByTestId('refresh-users'));
  await page.keyboard.press('Enter');
  await expect(said).toHaveText('2 users loaded');
  await expect(heading(screen, 'User Management')).toBeFocused();

  await tabTo(page, screen.getByTestId('logout'));
  await page.keyboard.press('Enter');
  await expect(said).toHaveText('Logged out');
  await expect(heading(screen, 'Login')).toBeFocused();
});
