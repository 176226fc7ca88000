// The RC Setting screen through the browser host: new and opened files, field
// checks, the source panel, saving with the in-page picker, and the guards
// around the one RC editor that the application holds.
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, skipTour, startHost, test, type HostRun } from './ui-lab/fixtures';

const repo = path.resolve(__dirname, '../..');
const UDP_HINT = /^Timeout in seconds/;

// Every test gets its own host: the application's RC editor outlives a page.
let host: HostRun;
test.beforeEach(async () => {
  host = await startHost({ withTool: true });
});
test.afterEach(async () => {
  await host.stop();
});

const ws = (name: string) => path.join(host.workspace, name);

async function openScreen(page: Page): Promise<void> {
  await skipTour(page);
  await page.goto(host.url);
  await page.getByTestId('nav-rc-setting').click();
  await expect(page.locator('.page-header__title')).toHaveText('RC Setting');
}

async function loadNew(page: Page): Promise<void> {
  await page.getByTestId('rc-next').click();
  await expect(page.getByTestId('rc-config-step')).toBeVisible();
}

async function loadOpen(page: Page, file: string): Promise<void> {
  await page.getByTestId('rc-mode-open').check();
  await page.locator('#rc-path').fill(file);
  await page.getByTestId('rc-next').click();
  await expect(page.getByTestId('rc-loaded-path')).toHaveText(file);
}

const panel = (page: Page, name: string) => page.getByTestId(`rc-panel-${name}`);
const field = (page: Page, label: string) => page.getByTestId(`rc-field-${label}`);
const status = (page: Page) => page.getByTestId('rc-status');

async function expand(page: Page, name: string): Promise<Locator> {
  const p = panel(page, name);
  await p.locator('summary').click();
  await expect(p).toHaveAttribute('open', '');
  return p;
}

async function typeInto(page: Page, label: string, value: string): Promise<void> {
  const input = field(page, label).locator('input');
  await input.fill(value);
  await input.press('Tab');
}

/** Confirms the open save picker with a file name in the folder it starts in. */
async function saveAs(page: Page, name?: string): Promise<void> {
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByRole('heading', { name: 'Save RC XML file' })).toBeVisible();
  await expect(picker.getByTestId('picker-status')).toHaveText('XML files');
  if (name !== undefined) await picker.getByTestId('picker-filename').fill(name);
  await picker.getByTestId('picker-confirm').click();
}

async function chooseSource(page: Page, label: string): Promise<void> {
  await page.getByTestId('rc-repo-source-button').click();
  await page.getByRole('option', { name: label }).click();
}

test('a new file is edited and saved as custom.xml, after which the screen is in Open mode', async ({ page }) => {
  await openScreen(page);
  await expect(page.getByText('Step 1: Select the file source.')).toBeVisible();
  await expect(page.locator('#rc-path')).toHaveValue('./orviksvcrc.xml');
  await expect(page.locator('#rc-path')).toBeDisabled();
  await loadNew(page);
  await expect(page.getByTestId('rc-loaded-path')).toHaveText('./orviksvcrc.xml');
  await expect(page.locator('.rc-panel__title')).toHaveText([
    'BmcCfg', 'LocalUpdate', 'RemoteUpdate', 'SecureErase', 'UpdateCommon', 'GlobalCfg', 'RecordTargetCfg', 'Source',
  ]);
  await expect(panel(page, 'BmcCfg').getByTestId('rc-panel-summary')).toHaveText('HttpsPort: 443');
  await expect(panel(page, 'BmcCfg').locator('.rc-panel__count')).toHaveText('1 field');
  await expect(panel(page, 'GlobalCfg').locator('.rc-panel__count')).toHaveText('9 fields');
  await expect(panel(page, 'LocalUpdate').locator('.rc-field__label')).toHaveText('MaxRerunCount * (required)');
  const common = await expand(page, 'UpdateCommon');
  await expect(common.locator('.rc-field__label')).toHaveText(['BiosPreserveSetting', 'BmcPreserveSetting']);

  await expand(page, 'GlobalCfg');
  await typeInto(page, 'UdpTimeout', '30');
  await expect(panel(page, 'GlobalCfg').getByTestId('rc-panel-summary')).toHaveText('JournalLevel: 0 · JournalPath · +7');
  await page.getByTestId('rc-save').click();
  await saveAs(page, 'custom');
  const saved = ws('custom.xml');
  await expect(status(page)).toHaveText(`Saved to ${saved}`);
  await expect(page.getByTestId('rc-loaded-path')).toHaveText(saved);
  const text = await readFile(saved, 'utf8');
  expect(text).toContain('<UdpTimeout>30</UdpTimeout>');
  expect(text).toContain('<!--');

  await page.getByTestId('rc-back').click();
  await expect(page.getByTestId('rc-mode-open')).toBeChecked();
  await expect(page.locator('#rc-path')).toHaveValue(saved);
  // The saved file loads back with the value.
  await page.getByTestId('rc-next').click();
  await expand(page, 'GlobalCfg');
  await expect(field(page, 'UdpTimeout').locator('input')).toHaveValue('30');
});

test('an invalid value stays in its box, shows the error status, and Save writes nothing', async ({ page }) => {
  const file = ws('site.xml');
  await writeFile(file, await readFile(path.join(repo, 'demo/orviksvcrc.xml')));
  const before = await readFile(file);
  await openScreen(page);
  await loadOpen(page, file);
  await expand(page, 'GlobalCfg');
  await typeInto(page, 'UdpTimeout', 'abc');
  await expect(status(page)).toHaveText('error: should be integer type');
  await expect(status(page)).toHaveClass(/is-error/);
  await expect(page.locator('.error-card')).toContainText('error: should be integer type');
  await expect(field(page, 'UdpTimeout').locator('input')).toHaveValue('abc');

  await page.getByTestId('rc-save').click();
  await saveAs(page);
  await expect(status(page)).toHaveText(
    'Please fix the following before saving:\n\nGlobalCfg:\n  \u2022 UdpTimeout: error: should be integer type',
  );
  expect(await readFile(file)).toEqual(before);
});

test('a path check replaces the hint until the value is corrected', async ({ page }) => {
  await openScreen(page);
  await loadNew(page);
  await expand(page, 'GlobalCfg');
  const journal = field(page, 'JournalPath');
  const hint = await journal.getByTestId('rc-field-hint').textContent();
  const refused = 'The file path should not contain illegal characters like /:*?"<>|.';
  await typeInto(page, 'JournalPath', 'C:\\logs');
  // The message names its field and describes the box.
  await expect(journal.getByTestId('rc-field-hint')).toHaveText(`JournalPath: ${refused}`);
  await expect(journal).toHaveClass(/is-invalid/);
  await expect(journal.locator('input')).toHaveAttribute('aria-invalid', 'true');
  await expect(journal.locator('input')).toHaveAccessibleDescription(`JournalPath: ${refused}`);
  // The editor keeps the value and warns; its error card takes the focus when it appears.
  await expect(status(page)).toHaveText(refused);
  await typeInto(page, 'JournalPath', '/var/log/orvik');
  await expect(journal.getByTestId('rc-field-hint')).toHaveText(hint ?? '');
  await expect(journal).not.toHaveClass(/is-invalid/);
  await expect(status(page)).toHaveCount(0);
  await expect(field(page, 'UdpTimeout').getByTestId('rc-field-hint')).toHaveText(UDP_HINT);
});

test('field edits reach the editor in order, and a late check of an older value is dropped', async ({ page }) => {
  await openScreen(page);
  await loadNew(page);
  await expand(page, 'GlobalCfg');
  const journal = field(page, 'JournalPath');
  const hint = await journal.getByTestId('rc-field-hint').textContent();

  const gates = new Map<string, () => void>();
  const held = (name: string) => new Promise<void>((r) => gates.set(name, r));
  const heldValidate = held('validate');
  const heldSet = held('set');
  const log: string[] = [];
  page.on('request', (r) => {
    const body = r.postData() ?? '';
    if (body.includes('"SetRcField"')) log.push(`sent ${JSON.parse(body).args[0].value}`);
  });
  page.on('requestfinished', (r) => {
    const body = r.postData() ?? '';
    if (body.includes('"SetRcField"')) log.push(`answered ${JSON.parse(body).args[0].value}`);
  });
  await page.route(`${host.origin}/bridge/call`, async (route) => {
    const body = route.request().postData() ?? '';
    if (body.includes('C:')) await (body.includes('"ValidateRcField"') ? heldValidate : body.includes('"SetRcField"') ? heldSet : null);
    await route.continue();
  });

  await typeInto(page, 'JournalPath', 'C:\\logs');
  await typeInto(page, 'JournalPath', 'logs/run1');
  // The newer value's check came back first; the older one is still out.
  await expect(journal.getByTestId('rc-field-hint')).toHaveText(hint ?? '');
  gates.get('validate')!();
  gates.get('set')!();
  await expect.poll(() => log.length).toBe(4);
  await expect(status(page)).toHaveCount(0);
  await expect(journal.getByTestId('rc-field-hint')).toHaveText(hint ?? '');
  await expect(journal).not.toHaveClass(/is-invalid/);
  expect(log).toEqual(['sent C:\\logs', 'answered C:\\logs', 'sent logs/run1', 'answered logs/run1']);
});

test('the repository source decides which option fields the Source panel shows', async ({ page }) => {
  await writeFile(ws('mirror.zip'), 'PK');
  await openScreen(page);
  await loadNew(page);
  // The template leaves the source empty, which the tool reads as the mirror file.
  await expect(panel(page, 'Source').getByTestId('rc-panel-summary')).toHaveText('Local Mirror File');
  const source = await expand(page, 'Source');
  await expect(source.locator('.rc-field__label')).toHaveText(['Repository source', 'FilePath']);
  await expect(source.getByText('Choose where firmware update files are retrieved from.')).toBeVisible();

  await chooseSource(page, 'Self-hosted Proxy Server');
  await expect(source.locator('.rc-field__label')).toHaveText(['Repository source', 'URL']);
  await expect(source.getByTestId('rc-mirror-browse')).toHaveCount(0);
  await expect(source.getByTestId('rc-panel-summary')).toHaveText('Self-hosted Proxy Server');
  await chooseSource(page, 'Kelmaran Gitea Server');
  await expect(source.locator('.rc-field__label')).toHaveText(['Repository source', 'URL', 'Service', 'Username', 'Password']);
  await expect(source.locator('.rc-panel__count')).toHaveText('4 fields');

  await chooseSource(page, 'Local Mirror File');
  await expect(source).toHaveAttribute('open', '');
  await source.getByTestId('rc-mirror-browse').click();
  const picker = page.getByTestId('file-picker');
  await picker.getByText('mirror.zip', { exact: true }).click();
  await picker.getByTestId('picker-confirm').click();
  await expect(field(page, 'FilePath').locator('input')).toHaveValue(ws('mirror.zip'));
  await expect(field(page, 'FilePath')).not.toHaveClass(/is-invalid/);
  await expect(status(page)).toHaveCount(0);

  await page.getByTestId('rc-save').click();
  await saveAs(page, 'mirror-rc.xml');
  await expect(status(page)).toHaveText(`Saved to ${ws('mirror-rc.xml')}`);
  const text = await readFile(ws('mirror-rc.xml'), 'utf8');
  expect(text).toContain('<RepositorySourceId>2</RepositorySourceId>');
  expect(text).toContain(`<FilePath>${ws('mirror.zip')}</FilePath>`);
});

test('Open without a path is refused on the first step', async ({ page }) => {
  await openScreen(page);
  await page.getByTestId('rc-mode-open').check();
  await expect(page.locator('.rc-label')).toHaveText('RC File Path * (required)');
  await page.locator('#rc-path').fill('  ');
  await page.getByTestId('rc-next').click();
  await expect(status(page)).toHaveText('Please provide RC file path.');
  await expect(page.getByTestId('rc-file-step')).toBeVisible();
  await expect(page.locator('.error-card')).toContainText('Please provide RC file path.');
  // Enter in the path box goes on like Next.
  await page.locator('#rc-path').fill(ws('missing.xml'));
  await page.locator('#rc-path').press('Enter');
  await expect(status(page)).toHaveText(`RC file does not exist: ${ws('missing.xml')}`);
  await expect(page.getByTestId('rc-file-step')).toBeVisible();
  await page.getByTestId('rc-mode-new').check();
  await expect(page.locator('#rc-path')).toHaveValue('./orviksvcrc.xml');
});

test('saving a new file over an existing one asks first', async ({ page }) => {
  const real = ws('orviksvcrc.xml');
  await writeFile(real, '<OrvikServiceConfig xmlns="ridorivo"></OrvikServiceConfig>\n');
  await openScreen(page);
  await loadNew(page);
  await page.getByTestId('rc-save').click();
  await saveAs(page);
  const ask = page.getByTestId('confirm-dialog');
  await expect(ask.getByRole('heading')).toHaveText('Replace RC file');
  await expect(ask).toContainText(real);
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await expect(status(page)).toHaveCount(0);
  expect(await readFile(real, 'utf8')).toBe('<OrvikServiceConfig xmlns="ridorivo"></OrvikServiceConfig>\n');

  await page.getByTestId('rc-save').click();
  await saveAs(page);
  await ask.getByRole('button', { name: 'Replace' }).click();
  await expect(status(page)).toHaveText(`Saved to ${real}`);
  expect(await readFile(real, 'utf8')).toContain('<JournalLevel></JournalLevel>');

  // Saved again onto the file it is now bound to: no question.
  await page.getByTestId('rc-save').click();
  await saveAs(page);
  await expect(status(page)).toHaveText(`Saved to ${real}`);
  await expect(ask).toHaveCount(0);
});

test('loading over unsaved edits asks first', async ({ page }) => {
  await openScreen(page);
  await loadNew(page);
  await expand(page, 'GlobalCfg');
  const stored = page.waitForResponse((r) => (r.request().postData() ?? '').includes('"SetRcField"'));
  await typeInto(page, 'ThreadCount', '8');
  await stored;
  await expect(status(page)).toHaveCount(0);
  await page.getByTestId('rc-back').click();
  await page.getByTestId('rc-next').click();
  const ask = page.getByTestId('confirm-dialog');
  await expect(ask.getByRole('heading')).toHaveText('Discard unsaved changes');
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('rc-file-step')).toBeVisible();
  await page.getByTestId('rc-next').click();
  await ask.getByRole('button', { name: 'Discard changes' }).click();
  await expand(page, 'GlobalCfg');
  await expect(field(page, 'ThreadCount').locator('input')).toHaveValue('');
});

test('when another screen loaded a different file, the screen reloads its own instead of writing that one', async ({ page }) => {
  const mine = ws('mine.xml');
  const other = ws('other.xml');
  await writeFile(mine, await readFile(path.join(repo, 'demo/orviksvcrc.xml')));
  await writeFile(other, await readFile(path.join(repo, 'demo/orviksvcrc.xml')));
  const otherBefore = await readFile(other);
  await openScreen(page);
  await loadOpen(page, mine);
  await page.evaluate(async (p) => {
    const app = (window as unknown as { guiapp: { App: Record<string, (...a: unknown[]) => Promise<unknown>> } }).guiapp.App;
    await app['LoadRc']!({ mode: 'open', path: p });
  }, other);

  await expand(page, 'GlobalCfg');
  await typeInto(page, 'ThreadCount', '9');
  await expect(status(page)).toContainText(`Another screen replaced the RC file in the editor (now: ${other}). ${mine} was reloaded`);
  await expect(page.getByTestId('rc-loaded-path')).toHaveText(mine);

  await typeInto(page, 'ThreadCount', '7');
  await expect(status(page)).toHaveCount(0);
  await page.getByTestId('rc-save').click();
  await saveAs(page);
  await expect(status(page)).toHaveText(`Saved to ${mine}`);
  expect(await readFile(mine, 'utf8')).toContain('<ThreadCount>7</ThreadCount>');
  expect(await readFile(other)).toEqual(otherBefore);
});

test('Home keeps or resets the screen; Expand all and Collapse all reach every panel', async ({ page }) => {
  await openScreen(page);
  await loadNew(page);
  await page.getByTestId('rc-expand-all').click();
  await expect(page.locator('details.rc-panel[open]')).toHaveCount(8);
  await page.getByTestId('rc-collapse-all').click();
  await expect(page.locator('details.rc-panel[open]')).toHaveCount(0);

  await page.getByTestId('page-home').click();
  await expect(page.getByTestId('home-dialog').getByRole('heading')).toHaveText('RC Setting: Return to First Step');
  await page.getByRole('button', { name: 'Keep data and return' }).click();
  await expect(page.getByTestId('rc-file-step')).toBeVisible();
  await page.getByTestId('nav-wizard').click();
  await page.getByTestId('nav-rc-setting').click();
  await expect(page.getByTestId('rc-file-step')).toBeVisible();
  await page.getByTestId('rc-next').click();
  await expect(page.getByTestId('rc-loaded-path')).toHaveText('./orviksvcrc.xml');

  await page.getByTestId('page-home').click();
  await page.getByRole('button', { name: 'Reset and return' }).click();
  await expect(page.getByTestId('rc-mode-new')).toBeChecked();
  await expect(page.locator('#rc-path')).toHaveValue('./orviksvcrc.xml');
  await expect(page.locator('.stepper__item.is-active')).toContainText('File Selection');
});

test('secrets are password boxes with a show toggle, and a proxy password is masked unless the box has the focus', async ({ page }) => {
  await openScreen(page);
  await loadNew(page);
  await expand(page, 'Source');
  await chooseSource(page, 'Kelmaran Gitea Server');
  const password = field(page, 'Password').locator('input');
  await expect(password).toHaveAttribute('type', 'password');
  await password.fill('Repo-Secret-1');
  await password.press('Tab');
  await expect(panel(page, 'Source').getByTestId('rc-panel-summary')).not.toContainText('Repo-Secret-1');
  await field(page, 'Password').getByRole('button', { name: 'Show password' }).click();
  await expect(password).toHaveAttribute('type', 'text');
  await expect(password).toHaveValue('Repo-Secret-1');

  const global = await expand(page, 'GlobalCfg');
  const proxy = field(page, 'Proxy').locator('input');
  await proxy.fill('socks5://tech:Proxy-Pw-2@127.0.0.1:1080');
  await proxy.press('Tab');
  await expect(proxy).toHaveValue('socks5://tech:••••••••@127.0.0.1:1080');
  await expect(global).not.toContainText('Proxy-Pw-2');
  await proxy.focus();
  await expect(proxy).toHaveValue('socks5://tech:Proxy-Pw-2@127.0.0.1:1080');
  await proxy.blur();
  await expect(proxy).toHaveValue('socks5://tech:••••••••@127.0.0.1:1080');

  await page.getByTestId('rc-save').click();
  await saveAs(page, 'secret-rc.xml');
  await expect(status(page)).toHaveText(`Saved to ${ws('secret-rc.xml')}`);
  const text = await readFile(ws('secret-rc.xml'), 'utf8');
  expect(text).toContain('<Password>Repo-Secret-1</Password>');
  expect(text).toContain('<Proxy>socks5://tech:Proxy-Pw-2@127.0.0.1:1080</Proxy>');
});
