// The system list, firmware config and rack config editors through the browser
// host, opened from a small lab page served at the host's origin.
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import type { Page } from '@playwright/test';
import { expect, skipTour, test, type HostRun } from './ui-lab/fixtures';
// eslint-disable-next-line @typescript-eslint/no-require-imports
const { buildEditorsLab, EDITORS_LAB_HTML } = require('./editors-lab/build-lab.cjs') as {
  buildEditorsLab(outdir: string): Promise<void>;
  EDITORS_LAB_HTML: string;
};

const MASK = '\u2022'.repeat(8);

let labDir: Promise<string> | null = null;
function labBuild(): Promise<string> {
  labDir ??= (async () => {
    const dir = await mkdtemp(path.join(os.tmpdir(), 'orvik-editors-lab-'));
    await buildEditorsLab(dir);
    return dir;
  })();
  return labDir;
}

async function openLab(page: Page, host: HostRun): Promise<void> {
  const dir = await labBuild();
  await skipTour(page);
  await page.route(`${host.origin}/editors-lab/**`, async (route) => {
    const name = new URL(route.request().url()).pathname.replace(/^\/editors-lab\//, '') || 'index.html';
    if (name === 'index.html') return route.fulfill({ contentType: 'text/html', body: EDITORS_LAB_HTML });
    const type = name.endsWith('.js') ? 'text/javascript' : name.endsWith('.css') ? 'text/css' : 'font/woff2';
    try {
      return await route.fulfill({ contentType: type, body: await readFile(path.join(dir, name)) });
    } catch {
      return route.fulfill({ status: 404, body: '' });
    }
  });
  await page.goto(`${host.origin}/editors-lab/index.html?token=${encodeURIComponent(host.token)}`);
  await expect(page.getByTestId('open-system-list')).toBeVisible();
}

async function open(page: Page, which: 'system-list' | 'firmware-config' | 'rack-config', file = '', columns = '') {
  await page.locator('#lab-path').fill(file);
  await page.locator('#lab-columns').fill(columns);
  await page.getByTestId(`open-${which}`).click();
}

const result = (page: Page) => page.getByTestId('lab-result');
const editorError = (page: Page) => page.getByTestId('editor-error');

/** Confirms the open save picker in the folder it starts in (the working directory). */
async function saveIn(page: Page, title: string, suggested: string, name?: string): Promise<void> {
  const picker = page.getByTestId('file-picker');
  await expect(picker.getByRole('heading', { name: title })).toBeVisible();
  await expect(picker.getByTestId('picker-filename')).toHaveValue(suggested);
  await expect(picker.getByTestId('picker-status')).not.toHaveText(/^(|Loading…)$/);
  if (name !== undefined) await picker.getByTestId('picker-filename').fill(name);
  await picker.getByTestId('picker-confirm').click();
}

test.describe('system list editor', () => {
  test('creates a list: rows are added, focused and removed, and the file is written', async ({ page, host }) => {
    await openLab(page, host);
    await open(page, 'system-list');
    const editor = page.getByTestId('system-list-editor');
    await expect(editor.getByRole('heading', { name: 'New system list' })).toBeVisible();
    await expect(editor.locator('thead tr')).toHaveCount(1);
    await expect(editor.locator('thead th')).toHaveText(['BMC IP', 'BMC username', 'BMC password', '']);
    const rows = editor.getByTestId('system-row');
    await expect(rows).toHaveCount(1);
    await expect(rows.getByRole('button', { name: 'Remove' })).toBeDisabled();
    await expect(rows.first().locator('input[type="password"]')).toHaveCount(1);

    await rows.first().locator('input').nth(0).fill('10.0.0.1');
    await rows.first().locator('input').nth(1).fill('admin');
    await rows.first().locator('input').nth(2).fill('pw1');
    await editor.getByTestId('add-system').click();
    await expect(rows).toHaveCount(2);
    await expect(rows.nth(1).locator('input').first()).toBeFocused();
    await page.keyboard.type('10.0.0.2');
    await rows.nth(1).getByRole('button', { name: 'Remove' }).click();
    await expect(rows).toHaveCount(1);
    await expect(rows.first().locator('input').first()).toHaveValue('10.0.0.1');

    await editor.getByTestId('editor-save').click();
    await saveIn(page, 'Save system list', 'system_list.txt');
    const file = path.join(host.workspace, 'system_list.txt');
    await expect(result(page)).toHaveText(`saved:${JSON.stringify(file)}`);
    await expect(editor).toHaveCount(0);
    expect(await readFile(file, 'utf8')).toBe('10.0.0.1 admin pw1\n');
  });

  test('asks before replacing an existing file; declining keeps the dialog and the file', async ({ page, host }) => {
    const file = path.join(host.workspace, 'taken.txt');
    await writeFile(file, '10.9.9.9 old oldpw\n');
    await openLab(page, host);
    await open(page, 'system-list');
    const editor = page.getByTestId('system-list-editor');
    const inputs = editor.getByTestId('system-row').first().locator('input');
    await inputs.nth(0).fill('10.0.0.5');
    await inputs.nth(1).fill('root');
    await inputs.nth(2).fill('pw5');
    await editor.getByTestId('editor-save').click();
    await saveIn(page, 'Save system list', 'system_list.txt', 'taken.txt');
    const ask = page.getByTestId('confirm-dialog');
    await expect(ask.getByRole('heading')).toHaveText('Overwrite system list');
    await expect(ask).toContainText('This file already exists. Replace it?');
    await ask.getByRole('button', { name: 'Cancel' }).click();
    await expect(editor).toBeVisible();
    await expect(editorError(page)).toHaveText('');
    expect(await readFile(file, 'utf8')).toBe('10.9.9.9 old oldpw\n');

    await editor.getByTestId('editor-save').click();
    await saveIn(page, 'Save system list', 'system_list.txt', 'taken.txt');
    await ask.getByRole('button', { name: 'Overwrite' }).click();
    await expect(result(page)).toHaveText(`saved:${JSON.stringify(file)}`);
    expect(await readFile(file, 'utf8')).toBe('10.0.0.5 root pw5\n');
  });

  test('edits a list opened from a file; stored passwords stay masked and go back untouched', async ({ page, host }) => {
    const file = path.join(host.workspace, 'systems.txt');
    await writeFile(file, '10.0.0.1 admin secret1\n\n10.0.0.2 root secret2\n');
    await openLab(page, host);
    await open(page, 'system-list', file);
    const editor = page.getByTestId('system-list-editor');
    await expect(editor.getByRole('heading', { name: 'Edit system list' })).toBeVisible();
    const rows = editor.getByTestId('system-row');
    await expect(rows).toHaveCount(2);
    await expect(rows.nth(0).locator('input').nth(0)).toHaveValue('10.0.0.1');
    const secondPassword = rows.nth(1).locator('input[type="password"]');
    await expect(secondPassword).toHaveValue(MASK);
    // A changed address no longer matches the stored password: the application asks for it again.
    await rows.nth(1).locator('input').nth(0).fill('10.0.0.3');
    await editor.getByTestId('editor-save').click();
    await expect(editorError(page)).toHaveText('Row 2 BMC password must be entered again.');
    expect(await readFile(file, 'utf8')).toBe('10.0.0.1 admin secret1\n\n10.0.0.2 root secret2\n');

    await secondPassword.fill('fresh2');
    await rows.nth(0).locator('input').nth(1).fill('host1');
    await rows.nth(0).locator('input').nth(0).fill('host1');
    await editor.getByTestId('editor-save').click();
    await expect(editorError(page)).toHaveText('Row 1 has an invalid BMC IP.');
    await rows.nth(0).locator('input').nth(0).fill('10.0.0.1');
    await rows.nth(0).locator('input').nth(1).fill('admin');
    await editor.getByTestId('editor-save').click();
    // Opened with a path: replaced without a question.
    await expect(result(page)).toHaveText(`saved:${JSON.stringify(file)}`);
    expect(await readFile(file, 'utf8')).toBe('10.0.0.1 admin secret1\n10.0.0.3 root fresh2\n');
  });

  test('columns of two groups get a group header row; a failed load opens nothing', async ({ page, host }) => {
    await openLab(page, host);
    await open(page, 'system-list', '', 'osIp,osUsername,osPassword,username,password');
    const editor = page.getByTestId('system-list-editor');
    const head = editor.locator('thead tr');
    await expect(head).toHaveCount(2);
    await expect(head.nth(0).locator('th')).toHaveText(['OS', 'BMC', '']);
    await expect(head.nth(0).locator('th').nth(0)).toHaveAttribute('colspan', '3');
    await expect(head.nth(1).locator('th')).toHaveText(['IP', 'Username', 'Password', 'Username', 'Password', '']);
    await expect(editor.getByTestId('system-row').locator('input[type="password"]')).toHaveCount(2);
    await editor.getByTestId('editor-cancel').click();
    await expect(result(page)).toHaveText('cancelled');

    await open(page, 'system-list', path.join(host.workspace, 'missing.txt'));
    await expect(result(page)).toHaveText(/^failed:.+/);
    await expect(page.getByTestId('system-list-editor')).toHaveCount(0);
  });

  test('Escape and the backdrop ask before dropping typed rows; untouched rows close at once', async ({ page, host }) => {
    await openLab(page, host);
    await open(page, 'system-list');
    const editor = page.getByTestId('system-list-editor');
    await page.keyboard.press('Escape');
    await expect(editor).toHaveCount(0);
    await expect(result(page)).toHaveText('cancelled');

    await open(page, 'system-list');
    await editor.getByTestId('system-row').first().locator('input').first().fill('10.0.0.9');
    await page.keyboard.press('Escape');
    const ask = page.getByTestId('confirm-dialog');
    await expect(ask.getByRole('heading')).toHaveText('Discard changes');
    await ask.getByRole('button', { name: 'Keep editing' }).click();
    await expect(editor.getByTestId('system-row').first().locator('input').first()).toHaveValue('10.0.0.9');
    await page.mouse.click(5, 5);
    await ask.getByRole('button', { name: 'Discard' }).click();
    await expect(editor).toHaveCount(0);
    await expect(result(page)).toHaveText('cancelled');
  });

  test('Save is disabled while its call runs; a double click saves once', async ({ page, host }) => {
    const file = path.join(host.workspace, 'once.txt');
    await writeFile(file, '10.0.0.1 admin secret1\n');
    await openLab(page, host);
    let saves = 0;
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    await page.route(`${host.origin}/bridge/call`, async (route) => {
      if (route.request().postData()?.includes('"SaveSystemList"')) {
        saves++;
        await held;
      }
      await route.continue();
    });
    await open(page, 'system-list', file);
    const editor = page.getByTestId('system-list-editor');
    await editor.getByTestId('system-row').first().locator('input').nth(1).fill('admin');
    await editor.getByTestId('editor-save').dblclick();
    await expect(editor.getByTestId('editor-save')).toBeDisabled();
    release();
    await expect(result(page)).toHaveText(`saved:${JSON.stringify(file)}`);
    expect(saves).toBe(1);
  });
});

test.describe('firmware config editor', () => {
  test('refuses tasks without a firmware type, then saves the file and returns the rows', async ({ page, host }) => {
    await openLab(page, host);
    await open(page, 'firmware-config');
    const editor = page.getByTestId('firmware-config-editor');
    await expect(editor.getByRole('heading', { name: 'New firmware config' })).toBeVisible();
    await expect(editor.locator('thead th')).toHaveText(['Firmware Type', 'Index', 'Part Number', 'PCB Revision', '']);
    const rows = editor.getByTestId('firmware-row');
    await editor.getByTestId('editor-save').click();
    await expect(editorError(page)).toHaveText('Row 1 requires FirmwareType.');
    await expect(page.getByTestId('file-picker')).toHaveCount(0);

    await rows.first().locator('input').nth(0).fill('BIOS');
    await editor.getByTestId('add-task').click();
    await expect(rows.nth(1).locator('input').nth(0)).toBeFocused();
    await rows.nth(1).locator('input').nth(1).fill('2');
    await editor.getByTestId('editor-save').click();
    await expect(editorError(page)).toHaveText('Row 2 requires FirmwareType.');
    await rows.nth(1).locator('input').nth(0).fill('A&B');
    await editor.getByTestId('editor-save').click();
    await saveIn(page, 'Save firmware config', 'fwCfg.json');
    const file = path.join(host.workspace, 'fwCfg.json');
    const tasks = [
      { firmwareType: 'BIOS', firmwareIndex: '', productPartNumber: '', pcbRevision: '' },
      { firmwareType: 'A&B', firmwareIndex: '2', productPartNumber: '', pcbRevision: '' },
    ];
    await expect(result(page)).toHaveText(`saved:${JSON.stringify({ path: file, rows: tasks })}`);
    const saved = JSON.parse(await readFile(file, 'utf8'));
    expect(saved.TASK[1]).toEqual({ FirmwareType: 'A&B', FirmwareIndex: '2', ProductPartNumber: '', PcbRevision: '' });

    await open(page, 'firmware-config', file);
    await expect(editor.getByRole('heading', { name: 'Edit firmware config' })).toBeVisible();
    await expect(rows.nth(1).locator('input').nth(0)).toHaveValue('A&B');
  });
});

test.describe('rack config editor', () => {
  test('checks racks on the page, shows the application\'s own refusals, and saves', async ({ page, host }) => {
    await openLab(page, host);
    await open(page, 'rack-config');
    const editor = page.getByTestId('rack-config-editor');
    await expect(editor.getByRole('heading', { name: 'New rack config' })).toBeVisible();
    const rack = editor.getByTestId('rack').first();
    await expect(rack.getByTestId('rack-node')).toHaveCount(2);
    await expect(rack.getByRole('button', { name: 'Remove rack' })).toBeDisabled();
    const save = editor.getByTestId('editor-save');

    await save.click();
    await expect(editorError(page)).toHaveText('Rack 1 requires RackName.');
    await rack.locator('input[data-col="rackName"]').fill('R1');
    const tray = rack.getByTestId('rack-computeTray').getByTestId('rack-node').first();
    await tray.locator('input[data-col="ip"]').fill('010.1.1.1');
    await tray.locator('input[data-col="username"]').fill(' admin');
    await tray.locator('input[type="password"]').fill('pw');
    await rack.getByTestId('rack-chassis').getByRole('button', { name: 'Remove' }).click();
    await expect(rack.getByTestId('rack-chassis').getByTestId('rack-node')).toHaveCount(0);
    await save.click();
    await expect(editorError(page)).toHaveText('Rack 1 compute tray node 1 Username must not contain whitespace.');
    await tray.locator('input[data-col="username"]').fill('admin');
    await save.click();
    await saveIn(page, 'Save rack config', 'rackCfg.json');
    // The page takes three-digit groups; the application refuses the leading zero.
    await expect(editorError(page)).toHaveText('Rack 1 compute tray node 1 has an invalid IP.');

    await tray.locator('input[data-col="ip"]').fill('10.1.1.1');
    await editor.getByTestId('add-rack').click();
    const second = editor.getByTestId('rack').nth(1);
    await expect(second.locator('input[data-col="rackName"]')).toBeFocused();
    await page.keyboard.type(' R1 ');
    await save.click();
    await expect(editorError(page)).toHaveText('Rack name R1 is duplicated.');
    await second.locator('input[data-col="rackName"]').fill('R2');
    for (const group of ['computeTray', 'chassis']) {
      await second.getByTestId(`rack-${group}`).getByRole('button', { name: 'Remove' }).click();
    }
    await save.click();
    await expect(editorError(page)).toHaveText('Rack 2 needs a compute tray or chassis node.');
    await second.getByTestId('add-chassis').click();
    const node = second.getByTestId('rack-chassis').getByTestId('rack-node').first();
    await expect(node.locator('input[data-col="ip"]')).toBeFocused();
    await node.locator('input[data-col="ip"]').fill('fe80::2');
    await node.locator('input[data-col="username"]').fill('root');
    await node.locator('input[type="password"]').fill('pw2');
    await save.click();
    await saveIn(page, 'Save rack config', 'rackCfg.json');
    const file = path.join(host.workspace, 'rackCfg.json');
    await expect(result(page)).toHaveText(/^saved:/);
    const answer = JSON.parse((await result(page).textContent())!.slice('saved:'.length));
    expect(answer.path).toBe(file);
    expect(answer.racks.map((r: { rackName: string }) => r.rackName)).toEqual(['R1', 'R2']);
    const saved = JSON.parse(await readFile(file, 'utf8'));
    expect(saved.RACK[1]).toEqual({ RackName: 'R2', ComputeTray: { Node: [] }, Chassis: { Node: [{ IP: 'fe80::2', Username: 'root', Password: 'pw2' }] } });

    // Opened from the file: passwords come back masked and are kept when untouched.
    await open(page, 'rack-config', file);
    await expect(editor.getByRole('heading', { name: 'Edit rack config' })).toBeVisible();
    await expect(editor.locator('input[type="password"]').first()).toHaveValue(MASK);
    await editor.getByTestId('rack').first().locator('input[data-col="rackName"]').fill('Rack-A');
    await save.click();
    await expect(result(page)).toHaveText(/^saved:/);
    const again = JSON.parse(await readFile(file, 'utf8'));
    expect(again.RACK[0].RackName).toBe('Rack-A');
    expect(again.RACK[0].ComputeTray.Node[0].Password).toBe('pw');
  });
});
