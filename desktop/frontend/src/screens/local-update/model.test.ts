import { describe, expect, it } from 'vitest';
import type { OperationError } from '../../ui/types';
import { deferred, harness, settle, type Deferred } from '../../workflow/test-harness';
import type { Req, RunResponse, WorkflowConfig } from '../../workflow/types';
import { makeLocalUpdateConfig } from './index';
import { CONTINUE, FORCE_INIT, INITIAL, REDFISH_HI, stagedSession, successAction, summaryOptions, type Deps } from './model';

interface Call {
  op: string;
  args: unknown[];
  answer: Deferred<unknown>;
}

/** The screen on the engine, with a facade that answers what the test queues and holds the rest. */
function screen(o: { repoMode?: string; loggedIn?: boolean; session?: boolean } = {}) {
  const calls: Call[] = [];
  const gates: string[] = [];
  const deps: Deps = {
    call: <T>(op: string, ...args: unknown[]) => {
      const answer = deferred<unknown>();
      calls.push({ op, args, answer });
      if (op === 'GetRepoMode') answer.resolve(o.repoMode ?? 'Offline');
      return answer.promise as Promise<T>;
    },
    checkBackendSession: async (_rc, setStatus, setErrors) => {
      gates.push('session');
      if (o.session === false) {
        setErrors([{ message: 'Session expired' }] as OperationError[]);
        setStatus('Session expired', true);
        return false;
      }
      return true;
    },
    requireBackendLogin: async (_rc, setStatus) => {
      gates.push('login');
      if (!o.loggedIn) setStatus('Please login via Backend Access tab before using the On-Prem repository.', true);
      return !!o.loggedIn;
    },
  };
  const h = harness(makeLocalUpdateConfig(deps) as unknown as Partial<WorkflowConfig>);
  const e = h.engine;
  const pending = (op: string) => calls.filter((c) => c.op === op);
  return { h, e, calls, gates, pending, steps: () => e.formSteps().map((s) => s.id) };
}

const listAnswer = { ok: true, ppm: 'OSV-2U-A100', firmwareTypes: ['BIOS', 'BMC'], bundleIds: ['OSV_2026.11.0', 'OSV_2026.08.1'] };

describe('steps', () => {
  it.each<[string, Req, string[]]>([
    ['In-Band bundle', {}, ['action', 'option']],
    ['In-Band individual', { updateType: 'individual' }, ['action', 'option', 'firmware']],
    ['Redfish Host Interface bundle', { localInterface: REDFISH_HI }, ['action', 'login', 'option']],
    ['Redfish Host Interface individual', { localInterface: REDFISH_HI, updateType: 'individual' }, ['action', 'login', 'option', 'firmware']],
  ])('%s', (_n, patch, steps) => {
    const t = screen();
    t.e.s.req = { ...t.e.s.req, ...patch };
    expect(t.steps()).toEqual(steps);
  });
});

describe('leaving Action Selection', () => {
  it.each<[string, { repoMode: string; loggedIn?: boolean }, string[], number, string]>([
    ['Online is refused', { repoMode: 'Online' }, [], 0, 'Setting <RepositorySourceId> to Kelmaran Gitea Server is not supported for Local Update. Change it to On-Prem or Offline in RC Setting.'],
    ['Offline asks no login', { repoMode: 'Offline' }, ['session'], 1, ''],
    ['On-Prem without a login stays', { repoMode: 'OnPrem' }, ['login'], 0, 'Please login via Backend Access tab before using the On-Prem repository.'],
    ['On-Prem with a login goes on', { repoMode: 'OnPrem', loggedIn: true }, ['login', 'session'], 1, ''],
  ])('%s', async (_n, o, gates, stepIdx, status) => {
    const t = screen(o);
    await t.e.next();
    expect(t.pending('GetRepoMode')[0]!.args).toEqual(['./orviksvcrc.xml']);
    expect(t.gates).toEqual(gates);
    expect(t.e.s.formStepIdx).toBe(stepIdx);
    if (status) expect(t.e.s).toMatchObject({ status, statusError: true });
  });

  it('a failed session check keeps its cards for the error card', async () => {
    const t = screen({ session: false });
    await t.e.next();
    expect(t.e.s.formStepIdx).toBe(0);
    expect(t.e.s.req['sessionErrors']).toEqual([{ message: 'Session expired' }]);
  });

  it('with the Redfish Host Interface the session is checked when leaving Login Information', async () => {
    const t = screen();
    t.e.setField('localInterface', REDFISH_HI, { commit: true });
    await t.e.next();
    expect(t.gates).toEqual([]);
    expect(t.e.currentFormStepId()).toBe('login');
    await t.e.next();
    expect(t.e.s.status).toBe('BMC username is required for Redfish Host Interface.');
    t.e.s.req['bmcUsername'] = 'admin';
    await t.e.next();
    expect(t.e.s.status).toBe('BMC password is required for Redfish Host Interface.');
    t.e.s.req['bmcPassword'] = 'pw';
    await t.e.next();
    expect(t.gates).toEqual(['session']);
    expect(t.e.currentFormStepId()).toBe('option');
  });

  it('--continue runs at once after the confirmation, without a preview', async () => {
    const t = screen();
    t.e.s.req['action'] = CONTINUE;
    await t.e.next();
    await settle();
    expect(t.h.confirms[0]).toMatchObject({
      message:
        'Are you sure you want to continue the unfinished LocalUpdate session? The system will restart if necessary during the process.',
      o: { title: 'Continue LocalUpdate Session', confirmLabel: 'Continue' },
    });
    expect(t.pending('BuildLocalUpdatePreview')).toHaveLength(0);
    const run = t.pending('RunLocalUpdate');
    expect(run).toHaveLength(1);
    expect(run[0]!.args[0]).toMatchObject({ action: CONTINUE, localInterface: 'Inband' });
    expect(t.e.s.step).toBe('result');
    run[0]!.answer.resolve({ ok: true, targets: [] });
    await settle();
    expect(t.e.s.runResult?.ok).toBe(true);
  });

  it('--continue declined stays on Action Selection', async () => {
    const t = screen();
    t.h.setConfirm(false);
    t.e.s.req['action'] = CONTINUE;
    await t.e.next();
    await settle();
    expect(t.pending('RunLocalUpdate')).toHaveLength(0);
    expect(t.e.s).toMatchObject({ step: 'form', formStepIdx: 0 });
  });
});

async function onOption(t: ReturnType<typeof screen>) {
  await t.e.next();
  expect(t.e.currentFormStepId()).toBe('option');
  return t.pending('GetLocalUpdateFirmwareList');
}

describe('Option step', () => {
  it('starts the bundle load and holds Next until it has bundles', async () => {
    const t = screen();
    const loads = await onOption(t);
    expect(loads).toHaveLength(1);
    expect(t.e.nextLocked()).toBe(true);
    expect(t.e.loadInProgress()).toBe(true);
    loads[0]!.answer.resolve(listAnswer);
    await settle();
    expect(t.e.nextLocked()).toBe(false);
    expect(t.e.s.req['bundleIds']).toEqual(listAnswer.bundleIds);
  });

  it('option changes keep a running load; its answer still arrives', async () => {
    const t = screen();
    const loads = await onOption(t);
    t.e.setField('updateType', 'individual', { commit: true });
    t.e.setField('reboot', true, { commit: true });
    t.e.setField('skipDependCheck', true, { commit: true });
    expect(t.pending('GetLocalUpdateFirmwareList')).toHaveLength(1);
    loads[0]!.answer.resolve(listAnswer);
    await settle();
    expect(t.e.s.req).toMatchObject({ bundleLoadStatus: 'loaded', updateType: 'individual', isBundle: false, reboot: true, skipDependCheck: true });
  });

  it('a failed load blocks Next until Retry succeeds', async () => {
    const t = screen();
    const loads = await onOption(t);
    loads[0]!.answer.resolve({ ok: false, error: 'No bundle information is available for: X' });
    await settle();
    expect(t.e.s.req['bundleLoadStatus']).toBe('error');
    await t.e.next();
    expect(t.e.currentFormStepId()).toBe('option');
    void t.e.extraAction('lu-retry-bundles');
    const again = t.pending('GetLocalUpdateFirmwareList');
    expect(again).toHaveLength(2);
    again[1]!.answer.resolve(listAnswer);
    await settle();
    expect(t.e.nextLocked()).toBe(false);
  });

  it('a change of the RC file drops the load and everything it brought', async () => {
    const t = screen();
    const loads = await onOption(t);
    loads[0]!.answer.resolve(listAnswer);
    await settle();
    t.e.setField('enableRollback', true, { commit: true });
    t.e.setField('rollbackVersion', 'OSV_2026.08.1', { commit: true });
    t.e.setField('rcFile', './other.xml', { commit: true });
    expect(t.e.s.req).toMatchObject({ bundleIds: [], bundleLoadStatus: 'idle', enableRollback: false, rollbackVersion: '', firmwareList: {} });
  });

  it('Home with reset while bundles load leaves a clean form', async () => {
    const t = screen();
    const loads = await onOption(t);
    t.e.home(true);
    loads[0]!.answer.resolve(listAnswer);
    await settle();
    expect(t.e.s.req).toMatchObject({ bundleLoadStatus: 'idle', bundleIds: [] });
    await t.e.next();
    expect(t.e.nextLocked()).toBe(true);
    expect(t.e.s.req['bundleLoadStatus']).toBe('loading');
  });

  it('requires a bundle for a checked Rollback', async () => {
    const t = screen();
    const loads = await onOption(t);
    loads[0]!.answer.resolve(listAnswer);
    await settle();
    t.e.setField('enableRollback', true, { commit: true });
    await t.e.preview();
    expect(t.e.s.status).toBe('Select a rollback bundle.');
    expect(t.pending('BuildLocalUpdatePreview')).toHaveLength(0);
  });
});

describe('Firmware step', () => {
  it('fetches the list on entry once and keeps it on a later entry', async () => {
    const t = screen();
    t.e.s.req['updateType'] = 'individual';
    const loads = await onOption(t);
    loads[0]!.answer.resolve(listAnswer);
    await settle();
    await t.e.next();
    expect(t.e.currentFormStepId()).toBe('firmware');
    // The bundle load brought the list, so entering does not fetch again.
    expect(t.pending('GetLocalUpdateFirmwareList')).toHaveLength(1);
    void t.e.extraAction('lu-fetch-fw');
    expect(t.pending('GetLocalUpdateFirmwareList')).toHaveLength(2);
  });

  it('a committed config path loads the file; the request carries only the file', async () => {
    const t = screen();
    t.e.s.req = { ...t.e.s.req, updateType: 'individual', isBundle: false, firmwareList: { BIOS: true } };
    t.e.s.formStepIdx = 2;
    t.e.setField('firmwareSource', 'config', { commit: true });
    t.e.setField('firmwareCfg', '/ws/fw', { commit: false });
    expect(t.pending('LoadFirmwareConfig')).toHaveLength(0);
    t.e.setField('firmwareCfg', '/ws/fw.json', { commit: true });
    const load = t.pending('LoadFirmwareConfig');
    expect(load.map((c) => c.args[0])).toEqual(['/ws/fw.json']);
    load[0]!.answer.resolve({ ok: true, path: '/ws/fw.json', rows: [{ firmwareType: 'BMC' }] });
    await settle();
    void t.e.preview();
    const preview = t.pending('BuildLocalUpdatePreview')[0]!.args[0] as Req;
    expect(preview).toMatchObject({ firmwareCfg: '/ws/fw.json', firmwareList: {}, isBundle: false });
    for (const k of ['firmwareSource', 'firmwareConfigRows', 'bundleLoadStatus', 'updateType']) expect(preview).not.toHaveProperty(k);
  });
});

describe('preview and result', () => {
  async function failedPreview(t: ReturnType<typeof screen>, error: string) {
    t.e.s.req['bundleLoadStatus'] = 'loaded';
    t.e.s.req['bundleIds'] = ['B'];
    t.e.s.formStepIdx = 1;
    const run = t.e.preview();
    t.pending('BuildLocalUpdatePreview')[0]!.answer.resolve({ ok: false, error, errors: [{ message: error }] });
    await run;
    await settle();
  }

  it('switches to the Redfish Host Interface when the dry run asks for it', async () => {
    const t = screen();
    await failedPreview(t, 'Options [ -i redfish_hi ] are required for In-Band usage on this system.');
    expect(t.h.confirms[0]).toMatchObject({
      message: 'This system requires Redfish Host Interface for In-Band updates. Switch interface and enter BMC credentials?',
      o: { title: 'Switch interface?', confirmLabel: 'Switch interface', cancelLabel: 'Stay on Preview' },
    });
    expect(t.e.s).toMatchObject({ step: 'form', status: 'In-Band requires Redfish Host Interface on this system. Switched to Redfish Host Interface.' });
    expect(t.e.currentFormStepId()).toBe('login');
    expect(t.e.s.req).toMatchObject({ localInterface: REDFISH_HI, bundleIds: [], bundleLoadStatus: 'idle' });
  });

  it('another failure offers no switch', async () => {
    const t = screen();
    await failedPreview(t, 'Missing option');
    expect(t.h.confirms).toHaveLength(0);
    expect(t.e.s).toMatchObject({ step: 'preview', statusError: true });
  });

  it.each<[string, RunResponse, boolean]>([
    ['the tool says to continue', { ok: true, continuing: true, errors: [{ severity: 'info', instruction: 'Reboot the system, then continue the session with --continue.' }] }, true],
    ['a component is pending and the tool said nothing', { ok: true, targets: [{ targetId: 'localhost', severity: 'warning', logDetails: { firmwares: [{ name: 'NIC', status: 'PENDING' }] } }] }, true],
    ['a reboot activates a pending component', { ok: true, continuing: true, errors: [{ severity: 'info', instruction: 'Reboot the system when convenient.' }], targets: [{ targetId: 'localhost', severity: 'warning', logDetails: { firmwares: [{ name: 'NIC', status: 'PENDING' }] } }] }, false],
    ['everything was updated', { ok: true, targets: [{ targetId: 'localhost', severity: 'success', logDetails: { firmwares: [{ name: 'BIOS', status: 'SUCCESS' }] } }] }, false],
    ['the run failed', { ok: false, errors: [{ severity: 'error', instruction: 'Continue the session with --continue.' }] }, false],
  ])('"Continue update session" only after a staged run: %s', (_name, run, offered) => {
    expect(stagedSession(run)).toBe(offered);
    expect(successAction({ action: FORCE_INIT }, run)?.label).toBe(offered ? 'Continue update session' : undefined);
  });

  it('a created session offers to continue it; Done forgets the BMC password', async () => {
    const t = screen();
    t.e.s.req = { ...t.e.s.req, localInterface: REDFISH_HI, bmcUsername: 'admin', bmcPassword: 'secret' };
    void t.e.run({});
    await settle();
    t.pending('RunLocalUpdate')[0]!.answer.resolve({
      ok: true,
      continuing: true,
      targets: [],
      errors: [{ severity: 'info', instruction: 'Reboot the system, then continue the session with --continue.' }],
    });
    await settle();
    const success = t.e.cfg.successAction?.(t.e.s.req, t.e.s.runResult!);
    expect(success).toMatchObject({ label: 'Continue update session', patch: { action: CONTINUE } });
    t.e.applySuccessAction(success!.patch);
    expect(t.e.s.req).toMatchObject({ action: CONTINUE, bmcPassword: '', bmcUsername: 'admin' });
    expect(t.e.s.formStepIdx).toBe(0);
    t.e.s.req['bmcPassword'] = 'again';
    t.e.done();
    expect(t.e.s.req['bmcPassword']).toBe('');
    t.e.s.req['bmcPassword'] = 'again';
    t.e.home(true);
    expect(t.e.s.req).toMatchObject({ bmcPassword: '', action: INITIAL['action'] });
  });
});

describe('summary', () => {
  it.each<[string, Req, string[]]>([
    ['bundle with flags', { reboot: true, forward: true, enableRollback: true }, ['Interface: In-Band', 'Action: Create a new update session', 'Update type: Bundle', 'Reboot after update', 'Forward update', 'Rollback: (not selected)']],
    ['individual from a file', { updateType: 'individual', firmwareSource: 'config', firmwareCfg: '/f.json', enableUpdateTarget: true, updateTargetVersion: 'B1' }, ['Interface: In-Band', 'Action: Create a new update session', 'Update type: Individual', 'Update target: B1', 'Firmware source: Load from file', 'Config file: /f.json']],
    ['individual components', { updateType: 'individual', firmwareList: { BIOS: true, BMC: false, NIC: true } }, ['Interface: In-Band', 'Action: Create a new update session', 'Update type: Individual', 'Components: BIOS, NIC']],
  ])('%s', (_n, patch, lines) => {
    const out = summaryOptions({ ...INITIAL, ...patch }).map((o) => (o.value ? `${o.label}: ${o.value}` : o.label));
    expect(out).toEqual(lines);
  });
});
