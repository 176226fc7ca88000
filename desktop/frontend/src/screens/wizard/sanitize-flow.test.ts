import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OPERATOR_KEY } from '../../workflow/report-operator';
import { RECENT_KEY } from './recent';
import { MSG_ACTION, MSG_BIOS, MSG_DISK_LIST, MSG_EXISTS, MSG_SCOPE, MSG_TARGET, sanitizeCall } from './sanitize-flow';
import { stableJson } from './state';
import { tick, wizardFixture } from './test-fixture';

type F = ReturnType<typeof wizardFixture>;

function atAction(f: F, patch: Record<string, unknown> = {}) {
  f.wizard.chooseTask('sanitize');
  f.sanitize.chooseScope(true);
  f.sanitize.update({ bmcIp: '10.0.0.5', bmcUsername: 'admin', bmcPassword: 'pw', ...patch });
  f.wizard.s.sanitizeStep = 'action';
}

const planExisting = { ok: true, diskListPlan: [{ target: '10.0.0.5', file: './disk_list.json', exists: true }] };

describe('scope and target', () => {
  it('a scope card moves on at once; Next on the scope asks for a card', async () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    await f.sanitize.next();
    expect([f.wizard.s.sanitizeStep, f.wizard.s.status]).toEqual(['scope', MSG_SCOPE]);
    f.sanitize.chooseScope(false);
    expect([f.wizard.s.sanitizeStep, f.wizard.s.status, f.wizard.s.sanitize.isSingle]).toEqual(['target', '', false]);
  });

  it.each([
    ['single without BMC IP', true, { bmcIp: '  ' }, MSG_TARGET],
    ['single with only the BMC IP', true, { bmcIp: '10.0.0.5' }, ''],
    ['multi without list', false, { bmcIp: '10.0.0.5' }, MSG_TARGET],
    ['multi with a list', false, { systemList: 'systems.txt' }, ''],
  ])('%s', async (_n, single, patch, message) => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    f.sanitize.chooseScope(single);
    f.sanitize.update(patch);
    await f.sanitize.next();
    expect(f.wizard.s.status).toBe(message);
    expect(f.wizard.s.sanitizeStep).toBe(message ? 'target' : 'action');
    expect(f.storage.has(RECENT_KEY)).toBe(!message);
  });
});

describe('action', () => {
  it.each([
    ['no card', () => {}, MSG_ACTION],
    ['BIOS file on but blank', (f: F) => { f.sanitize.chooseBranch('disk-list'); f.sanitize.setBiosPassword(true); }, MSG_BIOS],
    ['erase without a disk list', (f: F) => { f.sanitize.chooseBranch('server-sanitize'); f.sanitize.update({ diskListFile: ' ' }); }, MSG_DISK_LIST],
  ])('%s stays with its message', async (_n, setup, message) => {
    const f = wizardFixture();
    atAction(f);
    setup(f);
    await f.sanitize.next();
    expect([f.wizard.s.sanitizeStep, f.wizard.s.status, f.wizard.s.statusError]).toEqual(['action', message, true]);
    expect(f.calls.filter(([op]) => op.startsWith('Build'))).toEqual([]);
  });

  it('switching the BIOS file off empties it', () => {
    const f = wizardFixture();
    atAction(f);
    f.sanitize.chooseBranch('disk-list');
    f.sanitize.setBiosPassword(true);
    f.sanitize.update({ biosPasswordFile: 'bios.txt' });
    f.sanitize.setBiosPassword(false);
    expect(f.wizard.s.sanitize).toMatchObject({ enableBiosPwd: false, biosPasswordFile: '' });
  });

  it('an existing planned file keeps the flow on Action until overwrite is on', async () => {
    let overwrite = false;
    const f = wizardFixture({
      BuildSecureErasePreview: (req: { isOverwrite?: boolean }) => {
        overwrite = req.isOverwrite === true;
        return planExisting;
      },
    });
    atAction(f);
    f.sanitize.chooseBranch('disk-list');
    await f.sanitize.next();
    expect([f.wizard.s.sanitizeStep, f.wizard.s.status]).toEqual(['action', MSG_EXISTS]);
    expect(f.sanitize.existingFile()).toBe(true);
    expect(f.log).toEqual(['lock preview', 'unlock']);

    f.sanitize.update({ isOverwrite: true });
    expect(f.wizard.s.preview).toBeNull();
    await f.sanitize.next();
    expect(overwrite).toBe(true);
    expect([f.wizard.s.sanitizeStep, f.wizard.s.status]).toEqual(['confirm', '']);
    expect(JSON.parse(f.storage.get(RECENT_KEY) ?? '{}')).toMatchObject({ sanitizeIsSingle: true, sanitizeDiskListFile: './disk_list.json' });
    expect(f.sanitize.runButton()).toMatchObject({ label: 'List disks', disabled: false });
  });

  it('a failed preview stays with its error, or "Preview failed." without one', async () => {
    for (const [answer, message] of [
      [{ ok: false, error: 'Missing option' }, 'Missing option'],
      [{ ok: false }, 'Preview failed.'],
      [() => { throw new Error('bridge closed'); }, 'bridge closed'],
    ] as const) {
      const f = wizardFixture({ BuildSecureErasePreview: answer });
      atAction(f);
      f.sanitize.chooseBranch('disk-list');
      await f.sanitize.next();
      expect([f.wizard.s.sanitizeStep, f.wizard.s.status, f.wizard.s.statusError]).toEqual(['action', message, true]);
    }
  });

  it('erase and decommission go to Confirmation and preview there with their records', async () => {
    const f = wizardFixture({ BuildSecureErasePreview: { ok: true, preview: 'plan' }, BuildDecomServerPreview: { ok: true, preview: 'decom plan' } });
    atAction(f, { isOverwrite: true, diskListFile: 'd.json' });
    f.sanitize.chooseBranch('server-sanitize');
    await f.sanitize.next();
    expect(f.wizard.s.sanitizeStep).toBe('confirm');
    expect(f.calls.at(-1)).toEqual(['BuildSecureErasePreview', [expect.objectContaining({ isEraseAction: true, isOverwrite: false, diskListFile: 'd.json' })]]);
    expect(f.sanitize.runButton()).toMatchObject({ label: 'Run secure erase', danger: true, disabled: false });

    f.wizard.back();
    f.sanitize.chooseEraseItem('decommission');
    expect(f.wizard.s.preview).toBeNull();
    await f.sanitize.next();
    const [op, [req]] = f.calls.at(-1)!;
    expect(op).toBe('BuildDecomServerPreview');
    expect(req).toMatchObject({ isDecom: true, isSingle: true, bmcIp: '10.0.0.5', diskListFile: 'd.json' });
    expect(req).not.toHaveProperty('isOverwrite');
    expect(f.sanitize.runButton()?.label).toBe('Run decommission');
  });
});

describe('a preview arms Run only for the request it checked', () => {
  it('sorts keys at every level', () => {
    expect(stableJson({ b: 1, a: { d: [2, { y: 1, x: 0 }], c: 3 } })).toBe(stableJson({ a: { c: 3, d: [2, { x: 0, y: 1 }] }, b: 1 }));
    expect(stableJson({ a: 1 })).not.toBe(stableJson({ a: '1' }));
  });

  it('a preview of one target cannot arm an erase of another', async () => {
    const f = wizardFixture({ BuildSecureErasePreview: { ok: true, preview: 'plan' }, CancelOperation: { ok: false } });
    atAction(f);
    f.sanitize.chooseBranch('server-sanitize');
    await f.sanitize.next();
    expect(f.sanitize.previewArmed()).toBe(true);

    // Back, change the target, then a preview that hangs and a cancel that fails.
    f.wizard.back();
    f.wizard.back();
    f.sanitize.update({ bmcIp: '10.0.0.99' });
    expect(f.wizard.s.preview).toBeNull();
    f.wizard.s.sanitizeStep = 'action';
    f.hold(true);
    const pending = f.sanitize.next();
    await tick();
    f.wizard.s.activeOperationId = 3;
    f.hold(false);
    await f.wizard.cancel();
    expect(f.sanitize.runButton()).toBeNull();
    f.release();
    await pending;
    expect(f.wizard.s.preview).toBeNull();
    await f.sanitize.run();
    expect(f.calls.some(([op]) => op === 'RunSecureErase')).toBe(false);
  });

  it('starting a preview drops the previous one at once', async () => {
    const f = wizardFixture({ BuildSecureErasePreview: { ok: true, preview: 'plan' } });
    atAction(f);
    f.sanitize.chooseBranch('server-sanitize');
    await f.sanitize.next();
    expect(f.sanitize.runButton()?.disabled).toBe(false);
    f.wizard.back();
    f.hold(true);
    const pending = f.sanitize.next();
    await tick();
    expect(f.wizard.s.preview).toBeNull();
    expect(f.sanitize.runButton()).toBeNull();
    f.hold(false);
    f.release();
    await pending;
    expect(f.sanitize.runButton()?.disabled).toBe(false);
  });

  it('a change while a preview is out leaves Run disabled when the answer lands', async () => {
    const f = wizardFixture({ BuildSecureErasePreview: { ok: true, preview: 'plan' } });
    atAction(f);
    f.sanitize.chooseBranch('server-sanitize');
    f.hold(true);
    const pending = f.sanitize.next();
    await tick();
    f.sanitize.update({ diskListFile: 'other.json' });
    f.release();
    f.hold(false);
    await pending;
    expect(f.wizard.s.preview?.ok).toBe(true);
    expect(f.sanitize.runButton()?.disabled).toBe(true);
    await f.sanitize.run();
    expect(f.log.some((l) => l.startsWith('confirm'))).toBe(false);
  });
});

describe('run', () => {
  async function confirmed(answers: Record<string, unknown>, o: { confirm?: boolean; multi?: string; item?: 'decommission' } = {}) {
    const f = wizardFixture({ BuildSecureErasePreview: { ok: true }, BuildDecomServerPreview: { ok: true }, ...answers }, o);
    f.wizard.chooseTask('sanitize');
    f.sanitize.chooseScope(!o.multi);
    f.sanitize.update(o.multi ? { systemList: o.multi } : { bmcIp: '10.0.0.5', bmcPassword: 'pw' });
    f.wizard.s.sanitizeStep = 'action';
    f.sanitize.chooseBranch('server-sanitize');
    if (o.item) f.sanitize.chooseEraseItem(o.item);
    await f.sanitize.next();
    return f;
  }

  const twoDisks = { ok: true, runTargets: ['10.0.0.5'], disks: [{ target: '10.0.0.5' }, { target: '10.0.0.5' }] };
  const threeSystems = { ok: true, runTargets: ['a', 'b', 'c'], disks: [{ target: 'a' }, { target: 'b' }, { target: 'c' }, { target: 'c' }] };
  it.each([
    [{}, { BuildSecureErasePreview: twoDisks },
      'confirm danger [Confirm data sanitization] Erase 2 disks on 1 system? This cannot be undone.\n\nBMC address: 10.0.0.5\nDisk list: ./disk_list.json',
      'Erase disks', undefined],
    [{ multi: 'systems.txt' }, { BuildSecureErasePreview: threeSystems },
      'confirm danger [Confirm data sanitization] Erase 4 disks on 3 systems? This cannot be undone.\n\nSystem list: systems.txt\nDisk list: ./disk_list.json',
      'Erase disks', { label: 'Type 3 (the number of systems) to confirm', expected: '3' }],
    [{ item: 'decommission' as const }, { BuildDecomServerPreview: twoDisks },
      'confirm danger [Confirm decommission] Decommission 1 system and erase its 2 disks? This cannot be undone.\n\nBMC address: 10.0.0.5\nDisk list: ./disk_list.json',
      'Decommission 1 system', undefined],
  ])('asks a danger question naming what it acts on in numbers (%o)', async (o, answers, question, button, typed) => {
    const f = await confirmed(answers, { ...o, confirm: false });
    let options: Record<string, unknown> = {};
    const log = f.deps.confirm;
    f.deps.confirm = (m, c) => {
      options = c as Record<string, unknown>;
      return log(m, c);
    };
    await f.sanitize.run();
    expect(f.log.filter((l) => l.startsWith('confirm'))).toEqual([question]);
    expect(options['confirmLabel']).toBe(button);
    expect(options['typeToConfirm']).toEqual(typed);
    expect(f.calls.some(([op]) => op.startsWith('Run'))).toBe(false);
    expect(f.wizard.s.sanitizeStep).toBe('confirm');
  });

  it('a double click opens one question and runs once', async () => {
    const f = await confirmed({ RunSecureErase: { ok: true, targets: [{ targetId: '10.0.0.5', severity: 'success' }] } });
    await Promise.all([f.sanitize.run(), f.sanitize.run()]);
    expect(f.log.filter((l) => l.startsWith('confirm'))).toHaveLength(1);
    expect(f.calls.filter(([op]) => op === 'RunSecureErase')).toHaveLength(1);
    expect(f.wizard.s.sanitizeStep).toBe('result');
    expect(f.log.slice(-2)).toEqual(['lock run', 'unlock']);
  });

  it('streams the decommission output and shows a failed run', async () => {
    const f = await confirmed({}, { item: 'decommission' });
    await f.wizard.mount();
    let release: () => void = () => {};
    f.deps.call = (async (op: string) => {
      if (op !== 'RunDecomServer') return '';
      await new Promise<void>((r) => (release = r));
      return { ok: false, output: 'all', errors: [{ message: 'boom' }] };
    }) as typeof f.deps.call;
    const running = f.sanitize.run();
    await tick();
    expect(f.wizard.s.running).toBe(true);
    f.emit('secure-erase:run-output', 'wrong stream');
    f.emit('decom-server:run-output', 'Resetting BIOS');
    expect(f.wizard.s.liveRunOutput).toBe('Resetting BIOS');
    release();
    await running;
    expect(f.wizard.s).toMatchObject({ sanitizeStep: 'result', running: false, status: 'Run failed', statusError: true });
  });

  it('Retry on a failed result runs the same request again', async () => {
    let n = 0;
    const f = await confirmed({ RunSecureErase: () => (++n === 1 ? { ok: false, error: 'disk failed' } : { ok: true }) });
    await f.sanitize.run();
    expect(f.wizard.s.status).toBe('disk failed');
    await f.sanitize.retry();
    expect(n).toBe(2);
    expect(f.wizard.s).toMatchObject({ sanitizeStep: 'result', status: '', runResult: { ok: true } });
  });
});

describe('export report', () => {
  // The operator a certificate names is remembered in the page's storage.
  beforeEach(() => {
    const store = new Map([[OPERATOR_KEY, JSON.stringify({ name: 'Ana', organisation: 'Orvik' })]]);
    vi.stubGlobal('window', { localStorage: { getItem: (k: string) => store.get(k) ?? null, setItem: () => {} } });
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['disk-list', undefined, 'disk-list', 'disk-list-report-20261218-004107.html'],
    ['server-sanitize', 'erase', 'secure-erase', 'secure-erase-certificate-20261218-004107.html'],
    ['server-sanitize', 'decommission', 'decommission', 'decommission-certificate-20261218-004107.html'],
  ] as const)('the %s %s result saves its recorded %s run as %s, signed by the remembered operator', async (branch, item, operation, name) => {
    const record = { id: 'run-3', operation, startedAt: '2026-12-18T00:41:07Z' };
    const f = wizardFixture({ GetRunRecord: { ok: true, record }, ExportRunReport: { ok: true } }, { reportPath: '/r/out.html' });
    atAction(f);
    f.sanitize.chooseBranch(branch);
    if (item) f.sanitize.chooseEraseItem(item);
    f.wizard.s.sanitizeStep = 'result';
    f.wizard.s.runResult = { ok: true };
    expect(f.sanitize.canExportReport()).toBe(false); // nothing recorded, nothing to export
    await f.sanitize.exportReport();
    f.wizard.s.runResult = { ok: false, historyId: 'run-3' };
    expect(f.sanitize.canExportReport()).toBe(true);
    await f.sanitize.exportReport();
    expect(f.log.filter((l) => l.startsWith('pick report'))).toEqual([`pick report ${name}`]);
    expect(f.calls.filter(([op]) => op === 'ExportRunReport')).toEqual([
      ['ExportRunReport', [{ id: 'run-3', format: 'html', path: '/r/out.html', overwrite: false, operatorName: 'Ana', organisation: 'Orvik' }]],
    ]);
    expect(f.sanitize.report.for(f.wizard.s.runResult).message).toBe('Report saved to /r/out.html');
  });

  it('a new run shows no message of the previous export', async () => {
    const f = wizardFixture(
      { GetRunRecord: { ok: true, record: { id: 'run-1', operation: 'disk-list', startedAt: '' } }, ExportRunReport: { ok: false, error: 'Permission denied' } },
      { reportPath: '/r/out.html' },
    );
    atAction(f);
    f.sanitize.chooseBranch('disk-list');
    f.wizard.s.sanitizeStep = 'result';
    f.wizard.s.runResult = { ok: true, historyId: 'run-1' };
    await f.sanitize.exportReport();
    expect(f.sanitize.report.for(f.wizard.s.runResult).error).toBe('Permission denied');
    f.wizard.s.runResult = { ok: true, historyId: 'run-2' };
    expect(f.sanitize.report.for(f.wizard.s.runResult)).toMatchObject({ busy: false, message: '', error: '' });
  });
});

describe('sanitizeCall', () => {
  it('maps the branch and item onto the screen records', () => {
    const req = { ...wizardFixture().wizard.s.sanitize, isOverwrite: true };
    expect(sanitizeCall(req, 'disk-list', 'decommission', 'run')).toMatchObject({ op: 'RunSecureErase', request: { isEraseAction: false, isOverwrite: true } });
    expect(sanitizeCall(req, 'server-sanitize', 'erase', 'run')).toMatchObject({ op: 'RunSecureErase', request: { isEraseAction: true, isOverwrite: false } });
    expect(sanitizeCall(req, 'server-sanitize', 'decommission', 'preview').op).toBe('BuildDecomServerPreview');
  });
});
