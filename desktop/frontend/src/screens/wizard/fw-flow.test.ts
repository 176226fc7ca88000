import { describe, expect, it } from 'vitest';
import type { RcSection } from '../rc-setting/model';
import { MSG_SWITCHED_REMOTE_RHI } from './fw-confirm';
import { MSG_ALREADY_SIGNED_IN } from './fw-flow';
import { tick, wizardFixture } from './test-fixture';

type F = ReturnType<typeof wizardFixture>;

const sections = (source = '2'): RcSection[] => [
  { name: 'UpdateCommon', fields: [{ path: 'a/RepositorySourceId', label: 'RepositorySourceId', value: source, options: ['0', '1', '2'] }, { path: 'a/LogLevel', label: 'LogLevel', value: 'info' }] },
  { name: 'Source - mirror', fields: [{ path: 'm/MirrorFile', label: 'MirrorFile', value: 'mirror.zip' }] },
];

const MODE_BY_SOURCE: Record<string, string> = { '0': 'Online', '1': 'OnPrem', '2': 'Offline' };

/** A facade with an RC editor: loads, field sets in order, dirty flag and save. */
function rcFacade(o: { source?: string; loggedIn?: boolean; extra?: Record<string, unknown> } = {}) {
  const editor = { path: '/ws/orviksvcrc.xml', dirty: false, sets: [] as string[] };
  const answers: Record<string, unknown> = {
    LoadRc: () => {
      editor.dirty = false;
      return { ok: true, mode: 'open', path: editor.path, sections: sections(o.source) };
    },
    GetRepoMode: () => MODE_BY_SOURCE[o.source ?? '2'],
    GetRcConfiguration: () => ({ ok: true, path: editor.path, sections: sections(o.source) }),
    SetRcField: (req: unknown) => {
      const r = req as { path: string; value: string };
      editor.sets.push(`${r.path}=${r.value}`);
      editor.dirty = true;
      return { ok: true };
    },
    IsRcEditorDirty: () => editor.dirty,
    SaveRc: () => {
      editor.dirty = false;
      return { ok: true, path: editor.path };
    },
    GetAuthState: () => ({ loggedIn: o.loggedIn ?? false, isAdmin: false, username: 'ops', role: 'user' }),
    GetRemoteUpdateBundleIDs: { ok: true, bundleIds: ['B2', 'B1'] },
    GetLocalUpdateFirmwareList: { ok: true, bundleIds: ['B2', 'B1'], firmwareTypes: ['BIOS', 'BMC'] },
    ...o.extra,
  };
  return { editor, answers };
}

function atTarget(f: F, mode = 'OOB'): void {
  f.wizard.chooseTask('fw');
  f.firmware.setMode(mode);
  f.wizard.s.fwStep = 'target';
}

async function toConfig(f: F, mode = 'OOB'): Promise<void> {
  atTarget(f, mode);
  Object.assign(f.wizard.s.remote, { bmcIp: '10.0.0.5', bmcUsername: 'admin', bmcPassword: 'pw', osIp: '10.0.0.6', osUsername: 'root', osPassword: 'os-pw' });
  await f.firmware.next();
  await tick();
  await tick();
}

async function toConfirm(f: F): Promise<void> {
  await toConfig(f);
  await f.firmware.next();
  await tick();
  expect(f.wizard.s.fwStep).toBe('options');
  await f.firmware.next();
  expect(f.wizard.s.fwStep).toBe('confirm');
}

describe('Update Mode', () => {
  it('a change resets both requests but keeps the RC path, interfaces and local action', () => {
    const f = wizardFixture();
    atTarget(f);
    const s = f.wizard.s;
    s.remote.rcFile = './mine.xml';
    Object.assign(s.remote, { bmcIp: '10.0.0.5', bmcPassword: 'pw', systemList: 'l.txt', reboot: true });
    s.fw.bundleIds = ['B1'];
    f.firmware.setIndividual(true);
    expect(s.remote).toMatchObject({ rcFile: './mine.xml', bmcIp: '', bmcPassword: '', systemList: '', reboot: false, isBundle: false });
    expect(s.local).toMatchObject({ rcFile: './mine.xml', isBundle: false, action: '--force_init' });
    expect(s.fw.bundleIds).toEqual([]);
  });

  it.each<[string, (f: F) => void, Record<string, unknown>]>([
    ['multiple targets offer no In-Band', (f) => { f.firmware.setMode('In-Band'); f.firmware.setSingle(false); }, { updateMode: 'OOB', remoteInterface: '(Multi) OOB' }],
    ['Auto for multiple targets', (f) => { f.firmware.setSingle(false); f.firmware.setMode('Auto'); }, { updateMode: 'Auto', remoteInterface: '(Multi) No specific interface' }],
    ['CMM blade choice forces all firmware', (f) => { f.firmware.setIndividual(true); f.firmware.setTargetClass('cmm'); f.firmware.setSingle(false); f.firmware.setCmmInterface('(Multi) OOB with Blade'); }, { updateMode: 'OOB', remoteInterface: '(Multi) OOB with Blade', individual: false }],
  ])('%s', (_n, act, expected) => {
    const f = wizardFixture();
    f.wizard.chooseTask('fw');
    act(f);
    const s = f.wizard.s;
    expect({ updateMode: s.updateMode, remoteInterface: s.remote.remoteInterface, individual: s.fw.individual }).toMatchObject(expected);
  });
});

describe('remembered update mode', () => {
  it('resolves its interface on leaving Update Mode', async () => {
    const f = wizardFixture(rcFacade().answers);
    f.storage.set('orvik-gui-wizard-recent-v1', JSON.stringify({ fwWizardMode: 'Remote-INB' }));
    f.wizard.chooseTask('fw');
    expect(f.wizard.s.updateMode).toBe('Remote-INB');
    await f.firmware.next();
    expect([f.wizard.s.fwStep, f.wizard.s.remote.remoteInterface]).toEqual(['target', 'Remote-INB']);
    await f.firmware.next();
    expect(f.wizard.s.status).toBe('OS IP is required.');
  });
});

describe('Target Selection', () => {
  it.each<[string, string, Record<string, unknown>, string]>([
    ['Remote-INB without OS IP', 'Remote-INB', {}, 'OS IP is required.'],
    ['Remote-RHI without BMC user', 'Remote-RHI', { osIp: '1.1.1.1', osUsername: 'u', osPassword: 'p' }, 'BMC username is required.'],
    ['OOB without BMC IP', 'OOB', {}, 'BMC IP is required.'],
    ['Auto needs no BMC IP', 'Auto', { osIp: '1.1.1.1', osUsername: 'u', osPassword: 'p', bmcUsername: 'a', bmcPassword: 'b' }, ''],
  ])('%s', async (_n, mode, patch, message) => {
    const f = wizardFixture(rcFacade().answers);
    atTarget(f, mode);
    Object.assign(f.wizard.s.remote, patch);
    await f.firmware.next();
    expect(f.wizard.s.status).toBe(message);
    expect(f.wizard.s.fwStep).toBe(message ? 'target' : 'config');
  });

  it('continuing a local session asks, then runs at once on Result', async () => {
    const f = wizardFixture({ RunLocalUpdate: { ok: true, output: 'done', targets: [{ targetId: 'localhost', severity: 'success' }] } });
    f.wizard.chooseTask('fw');
    f.firmware.setMode('In-Band');
    f.firmware.setAction('--continue');
    f.firmware.next();
    await tick();
    expect(f.wizard.s.fwStep).toBe('target');
    await f.firmware.next();
    expect(f.log).toContain(
      'confirm default [Continue LocalUpdate Session] Are you sure you want to continue the unfinished LocalUpdate session? The system will restart if necessary during the process.',
    );
    expect(f.log).toContain('lock run');
    expect(f.wizard.s.fwStep).toBe('result');
    const run = f.calls.find(([op]) => op === 'RunLocalUpdate');
    expect(run?.[1][0]).toMatchObject({ action: '--continue', localInterface: 'Inband' });
  });
});

describe('Configuration', () => {
  it('a missing RC file leaves the step with its message and no sections', async () => {
    const f = wizardFixture({ ...rcFacade().answers, LoadRc: { ok: false, error: 'RC file does not exist: ./orviksvcrc.xml' } });
    await toConfig(f);
    expect(f.wizard.s.fwStep).toBe('config');
    expect(f.wizard.s.status).toBe('Unable to load RC settings: Error: RC file does not exist: ./orviksvcrc.xml');
    expect(f.wizard.s.fw.rcSections).toEqual([]);
    expect(f.wizard.s.fw.rcLoadFailed).toBe(true);
  });

  it('Remote-INB with an Online source switches to Offline, says so, and writes source 2', async () => {
    const rc = rcFacade({ source: '0' });
    const f = wizardFixture(rc.answers);
    await toConfig(f, 'Remote-INB');
    await tick();
    expect(f.wizard.s.fw.repoMode).toBe('Offline');
    expect(rc.editor.sets).toEqual(['a/RepositorySourceId=2']);
    expect(f.wizard.s.status).toContain('Remote-INB does not support the Online repository type');
    // Online cannot be chosen back.
    f.firmware.rc.chooseRepoType('Online');
    expect(f.wizard.s.fw.repoMode).toBe('Offline');
    // The first rewrite names the layout and the source switch before saving.
    await f.firmware.next();
    expect(f.log.find((l) => l.includes('[Rewrite RC file?]'))).toContain('repository source switches to Offline');
    expect(f.calls.filter(([op]) => op === 'SaveRc')).toHaveLength(1);
  });

  it('field updates run one after another, and Save waits for them', async () => {
    const rc = rcFacade();
    const order: string[] = [];
    let release: () => void = () => {};
    rc.answers['SetRcField'] = async (req: unknown) => {
      const r = req as { path: string; value: string };
      order.push(`start ${r.value}`);
      if (r.value === 'slow') await new Promise<void>((res) => (release = res));
      order.push(`end ${r.value}`);
      rc.editor.dirty = true;
      return { ok: true };
    };
    rc.answers['SaveRc'] = () => {
      order.push('save');
      return { ok: true };
    };
    const f = wizardFixture(rc.answers);
    await toConfig(f);
    f.firmware.rc.setField('a/LogLevel', 'slow');
    f.firmware.rc.setField('a/LogLevel', 'debug');
    const leaving = f.firmware.next();
    await tick();
    expect(order).toEqual(['start slow']);
    release();
    await leaving;
    expect(order).toEqual(['start slow', 'end slow', 'start debug', 'end debug', 'save']);
    expect(f.wizard.s.fwStep).toBe('options');
  });

  it('a failed field update blocks Next until it is reverted', async () => {
    const rc = rcFacade();
    rc.answers['SetRcField'] = (req: unknown) => ((req as { value: string }).value === 'bad' ? { ok: false, error: 'LogLevel is invalid.' } : { ok: true });
    const f = wizardFixture(rc.answers);
    await toConfig(f);
    f.firmware.rc.setField('a/LogLevel', 'bad');
    await tick();
    expect(f.wizard.s.status).toBe('LogLevel is invalid.');
    expect(f.firmware.nextBlocked()).toBe(true);
    await f.firmware.next();
    expect(f.wizard.s.fwStep).toBe('config');
    f.firmware.rc.revertField('a/LogLevel');
    await tick();
    expect(f.calls.filter(([op]) => op === 'SetRcField').map(([, a]) => a[0])).toEqual([
      { path: 'a/LogLevel', value: 'bad' },
      { path: 'a/LogLevel', value: 'info' },
    ]);
    expect(f.firmware.nextBlocked()).toBe(false);
  });

  it.each<[string, (f: F) => void, string]>([
    ['a failed load', (f) => f.firmware.rc.forget(), 'Load or create an RC configuration file before continuing.'],
    ['a path typed after the load', (f) => f.firmware.setRcPath('./other.xml'), 'The RC file is now ./other.xml: its settings were loaded. Check them, then continue again.'],
  ])('after %s Next never saves', async (_n, change, message) => {
    const f = wizardFixture(rcFacade().answers);
    await toConfig(f);
    f.firmware.rc.setField('a/LogLevel', 'debug');
    change(f);
    await f.firmware.next();
    expect(f.opsCalled()).not.toContain('SaveRc');
    expect([f.wizard.s.fwStep, f.wizard.s.status]).toEqual(['config', message]);
  });

  it('leaving without changes does not rewrite the file', async () => {
    const f = wizardFixture(rcFacade().answers);
    await toConfig(f);
    await f.firmware.next();
    expect(f.opsCalled()).not.toContain('SaveRc');
    expect(f.wizard.s.fwStep).toBe('options');
  });

  it('asks before dropping unsaved RC Setting edits; keeping them loads nothing', async () => {
    const rc = rcFacade();
    rc.editor.dirty = true;
    rc.editor.path = '/ws/other.xml';
    const f = wizardFixture(rc.answers, { confirm: false });
    await toConfig(f);
    expect(f.log.find((l) => l.includes('[Discard unsaved RC changes?]'))).toContain('/ws/other.xml');
    expect(f.opsCalled()).not.toContain('LoadRc');
    expect(f.wizard.s.fw.rcLoadFailed).toBe(true);
  });

  it('when RC Setting replaced the file meanwhile, Next reloads the flow\'s file and stops', async () => {
    const rc = rcFacade();
    const f = wizardFixture(rc.answers);
    await toConfig(f);
    rc.answers['GetRcConfiguration'] = () => ({ ok: true, path: '/ws/other.xml', sections: [] });
    await f.firmware.next();
    expect(f.wizard.s.fwStep).toBe('config');
    expect(f.opsCalled().filter((op) => op === 'LoadRc')).toHaveLength(2);
    expect(f.opsCalled()).not.toContain('SaveRc');
    expect(f.wizard.s.status).toContain('now: /ws/other.xml');
  });

  it('On-Prem while signed in tells the user and skips Backend Login', async () => {
    const f = wizardFixture(rcFacade({ source: '1', loggedIn: true }).answers);
    await toConfig(f);
    await f.firmware.next();
    expect(f.log).toContain(`notify [Already signed in] ${MSG_ALREADY_SIGNED_IN}`);
    expect(f.wizard.s.fwStep).toBe('options');
  });
});

describe('Backend Login', () => {
  it('a failed login keeps the step; a good one forgets the password and moves on', async () => {
    const rc = rcFacade({ source: '1' });
    let ok = false;
    rc.answers['Login'] = () => (ok ? { ok: true, role: 'user' } : { ok: false, message: 'Failed to send http request.', errors: [{ message: 'HTTP 401' }] });
    const f = wizardFixture(rc.answers);
    await toConfig(f);
    await f.firmware.next();
    expect(f.wizard.s.fwStep).toBe('backend-login');
    f.firmware.setLoginField('username', 'ops');
    f.firmware.setLoginField('password', 'secret');
    await f.firmware.login();
    expect([f.wizard.s.fwStep, f.wizard.s.status, f.wizard.s.fw.loginPassword]).toEqual(['backend-login', 'Failed to send http request.', 'secret']);
    ok = true;
    rc.answers['GetAuthState'] = { loggedIn: true, isAdmin: false, username: 'ops', role: 'user' };
    await f.firmware.login();
    expect([f.wizard.s.fwStep, f.wizard.s.status, f.wizard.s.fw.loginPassword]).toEqual(['options', 'Login successful.', '']);
    expect(f.calls.find(([op]) => op === 'Login')?.[1][0]).toEqual({ username: 'ops', password: 'secret', rcFile: './orviksvcrc.xml' });
  });
});

describe('dry run and run', () => {
  const passed = { ok: true, preview: 'Dry run finished.', command: 'ridorivo -c RemoteUpdate -p ****', targets: [{ targetId: '10.0.0.5', severity: 'success' }] };

  it('a failed dry run offers Retry on its card, which runs the dry run again', async () => {
    let answer: unknown = { ok: false, error: 'exit 2', errors: [{ message: 'Connection to 10.0.0.5 timed out' }] };
    const f = wizardFixture({ ...rcFacade().answers, BuildRemoteUpdatePreview: () => answer });
    await toConfirm(f);
    await f.firmware.confirm.dryRun();
    const ids = f.wizard.errorActions(f.wizard.s.preview?.errors ?? []).map((a) => a.id);
    expect(ids).toEqual(['retry', 'check-connection', 'back', 'help']);
    answer = passed;
    f.wizard.errorAction('retry');
    await expect.poll(() => f.calls.filter(([op]) => op === 'BuildRemoteUpdatePreview').length).toBe(2);
    await expect.poll(() => f.firmware.footerButtons().map((b) => b.id)).toEqual(['run']);
  });

  it('Run stands only for the request the dry run checked', async () => {
    const f = wizardFixture({ ...rcFacade().answers, BuildRemoteUpdatePreview: passed, RunRemoteUpdate: { ok: true, targets: [] } });
    await toConfirm(f);
    const ids = () => f.firmware.footerButtons().map((b) => `${b.id}:${b.label}`);
    expect(ids()).toEqual(['dry-run:Run dry-run →']);
    await f.firmware.confirm.dryRun();
    expect(ids()).toEqual(['run:Run update']);
    f.firmware.options.setOption('reboot', true);
    expect(ids()).toEqual(['dry-run:Retry dry-run →']);
    await f.firmware.confirm.run();
    expect(f.opsCalled()).not.toContain('RunRemoteUpdate');
    f.firmware.options.setOption('reboot', false);
    await f.firmware.confirm.run();
    expect(f.log).toContain('confirm default [Firmware Update] Run firmware update now?');
    expect(f.calls.find(([op]) => op === 'RunRemoteUpdate')?.[1][0]).toMatchObject({ remoteInterface: 'OOB', bmcIp: '10.0.0.5', reboot: false });
    expect(f.wizard.s.fwStep).toBe('result');
    expect(f.wizard.s.fw.requestAtLastRun).toBe(f.firmware.confirm.snapshot());
  });

  it('Run waits while a run of another page works on the same systems', async () => {
    const busy = { ...passed, runTargets: ['10.0.0.5'], targetsBusy: 'A remote update is running on 10.0.0.5.' };
    const f = wizardFixture({ ...rcFacade().answers, BuildRemoteUpdatePreview: busy });
    await toConfirm(f);
    await f.firmware.confirm.dryRun();
    expect(f.firmware.footerButtons().map((b) => [b.id, b.disabled])).toEqual([['run', true]]);
    expect(f.firmware.retryAction()).toBeNull();
    f.wizard.s.preview!.targetsBusy = '';
    expect(f.firmware.footerButtons().map((b) => [b.id, b.disabled])).toEqual([['run', false]]);
  });

  it('after a partly failed list run the card\'s Retry retries the failed systems only; the plain Retry asks first', async () => {
    const targets = [
      { targetId: '10.0.0.1', severity: 'success' },
      { targetId: '10.0.0.2', severity: 'error' },
      { targetId: '10.0.0.3', severity: 'success' },
    ];
    const f = wizardFixture(
      {
        ...rcFacade().answers,
        BuildRemoteUpdatePreview: { ok: true, preview: 'ok', targets: targets.map((t) => ({ ...t, severity: 'success' })) },
        RunRemoteUpdate: { ok: false, error: 'Multi-system command failed', targets },
        WriteRetryList: { ok: true, path: '/ws/three.txt.retry-20270105-004800.txt', systems: 1 },
      },
      { confirm: false },
    );
    await toConfirm(f);
    f.firmware.setSingle(false);
    f.wizard.s.remote.systemList = 'three.txt';
    await f.firmware.confirm.dryRun();
    await f.firmware.confirm.execute();
    expect(f.firmware.retryFailedCount()).toBe(1);
    await f.firmware.retryRun();
    expect(f.log.at(-1)).toBe('confirm default [Firmware Update] Retry the update of all 3 systems? 2 systems succeeded and would be flashed again.');
    const runs = () => f.calls.filter(([op]) => op === 'RunRemoteUpdate').length;
    expect(runs()).toBe(1);
    f.firmware.retryAction()!();
    await tick();
    await tick();
    expect(f.calls.find(([op]) => op === 'WriteRetryList')?.[1][0]).toMatchObject({ path: 'three.txt', targets: ['10.0.0.2'] });
    expect(f.wizard.s.remote.systemList).toBe('/ws/three.txt.retry-20270105-004800.txt');
    expect(f.wizard.s.fwStep).toBe('confirm');
    expect(f.calls.filter(([op]) => op === 'BuildRemoteUpdatePreview').at(-1)?.[1][0]).toMatchObject({ systemList: '/ws/three.txt.retry-20270105-004800.txt' });
    expect(f.firmware.confirm.retryNotice()).toContain('Retry list of the 1 failed systems: /ws/three.txt.retry-20270105-004800.txt.');
    expect(runs()).toBe(1);
  });

  it('Export report saves the run\'s history record through the save picker', async () => {
    const f = wizardFixture({ ...rcFacade().answers, BuildRemoteUpdatePreview: passed, RunRemoteUpdate: { ok: true, historyId: 'h-7', targets: [] },
      GetRunRecord: { ok: true, record: { id: 'h-7', operation: 'remote-update', startedAt: '' } }, ExportRunReport: { ok: true } });
    await toConfirm(f);
    expect(f.firmware.confirm.canExportReport()).toBe(false);
    await f.firmware.confirm.dryRun();
    await f.firmware.confirm.run();
    f.deps.pickReportFile = async () => '/tmp/report.html';
    expect(f.firmware.confirm.canExportReport()).toBe(true);
    await f.firmware.confirm.exportReport();
    expect(f.calls.find(([op]) => op === 'ExportRunReport')?.[1]).toEqual([
      { id: 'h-7', format: 'html', path: '/tmp/report.html', overwrite: false, operatorName: '', organisation: '' },
    ]);
    expect(f.firmware.confirm.report.for(f.wizard.s.runResult).message).toBe('Report saved to /tmp/report.html');
  });

  it('a Remote-INB dry run that needs the host interface switches to Remote-RHI and keeps the OS login', async () => {
    const f = wizardFixture({
      ...rcFacade().answers,
      BuildRemoteUpdatePreview: { ok: false, error: 'exit 5', errors: [{ message: 'The system requires options [ -i redfish_hi ]' }] },
    });
    await toConfig(f, 'Remote-INB');
    await f.firmware.next();
    await tick();
    await f.firmware.next();
    expect(f.wizard.s.fwStep).toBe('confirm');
    await f.firmware.confirm.dryRun();
    expect(f.log).toContain('confirm default [Switch interface?] The system requires Remote-RHI updates. Switch interface and enter the required credentials?');
    const s = f.wizard.s;
    expect([s.fwStep, s.updateMode, s.remote.remoteInterface, s.status, s.statusError]).toEqual(['target', 'Remote-RHI', 'Remote-RHI', MSG_SWITCHED_REMOTE_RHI, false]);
    expect(s.remote).toMatchObject({ osIp: '10.0.0.6', osUsername: 'root', osPassword: 'os-pw', bmcPassword: '' });
    expect(s.preview).toBeNull();
  });

  it('staying on the preview shows the failure', async () => {
    const f = wizardFixture(
      { ...rcFacade().answers, BuildLocalUpdatePreview: { ok: false, error: 'redfish_hi is required for In-Band usage' } },
      { confirm: false },
    );
    f.wizard.chooseTask('fw');
    f.firmware.setMode('In-Band');
    await f.firmware.next();
    await tick();
    await f.firmware.next();
    await tick();
    await f.firmware.next();
    expect(f.wizard.s.fwStep).toBe('confirm');
    await f.firmware.confirm.dryRun();
    expect(f.log.some((l) => l.includes('[Switch interface?] This system requires Redfish Host Interface'))).toBe(true);
    expect([f.wizard.s.fwStep, f.wizard.s.status, f.wizard.s.statusError]).toEqual(['confirm', 'redfish_hi is required for In-Band usage', true]);
  });

  it('a late dry-run answer after Back changes nothing', async () => {
    let answer: (v: unknown) => void = () => {};
    const f = wizardFixture({ ...rcFacade().answers, BuildRemoteUpdatePreview: () => new Promise((r) => (answer = r)) });
    await toConfirm(f);
    const running = f.firmware.confirm.dryRun();
    await tick();
    f.wizard.invalidate();
    f.wizard.s.fwStep = 'options';
    answer(passed);
    await running;
    expect(f.wizard.s.preview).toBeNull();
  });
});

describe('background work', () => {
  it('a fetch or bundle load whose cancel call failed does not leave the wizard busy', async () => {
    const never = () => new Promise(() => {});
    const f = wizardFixture({
      ...rcFacade().answers,
      GetRemoteUpdateFirmwareList: never,
      GetRemoteUpdateBundleIDs: never,
      CancelOperation: () => {
        throw new Error('gone');
      },
    });
    f.wizard.chooseTask('fw');
    f.wizard.s.fwStep = 'options';
    void f.firmware.options.startBundleLoad();
    expect(f.wizard.busy()).toBe(true);
    f.wizard.s.activeOperationId = 7;
    await f.wizard.cancel();
    expect(f.wizard.busy()).toBe(false);
    expect(f.wizard.s.fw.bundle).toMatchObject({ status: 'error', error: 'Bundle load was cancelled.' });

    f.wizard.s.fwStep = 'components';
    void f.firmware.components.fetchFirmware();
    expect(f.wizard.busy()).toBe(true);
    f.wizard.s.activeOperationId = 8;
    await f.wizard.cancel();
    expect(f.wizard.busy()).toBe(false);
  });
});

describe('passwords', () => {
  it.each<[string, (f: F) => void]>([
    ['Done', (f) => f.wizard.done()],
    ['Home', (f) => f.wizard.home(false)],
  ])('are cleared by %s', (_n, leave) => {
    const f = wizardFixture();
    atTarget(f);
    Object.assign(f.wizard.s.remote, { bmcPassword: 'a', osPassword: 'b' });
    f.wizard.s.local.bmcPassword = 'c';
    f.firmware.setLoginField('password', 'd');
    leave(f);
    const s = f.wizard.s;
    expect([s.remote.bmcPassword, s.remote.osPassword, s.local.bmcPassword, s.fw.loginPassword]).toEqual(['', '', '', '']);
    expect([...f.storage.values()].join('')).not.toMatch(/"[abcd]"/);
  });
});
