import { describe, expect, it } from 'vitest';
import { bundleBanner } from '../../update/index';
import { deferred, harness, settle, type Deferred } from '../../workflow/test-harness';
import type { Req, WorkflowConfig } from '../../workflow/types';
import { makeRemoteUpdateConfig } from './index';
import {
  INITIAL,
  ONLINE_REFUSED,
  PHASE_EVENT,
  normalizeRemoteUpdate,
  recoverPreviewFailure,
  remoteUpdateRequest,
  summaryOptions,
  validateRemoteLogin,
  type Deps,
} from './model';

interface Call {
  op: string;
  args: unknown[];
  answer: Deferred<unknown>;
}

/** The screen on the engine, mounted, with a facade that holds every answer until the test gives it. */
function screen(o: { repoMode?: string | null; loggedIn?: boolean } = {}) {
  const calls: Call[] = [];
  const gates: string[] = [];
  const listeners = new Map<string, Set<(...a: unknown[]) => void>>();
  const deps: Deps = {
    call: <T>(op: string, ...args: unknown[]) => {
      const answer = deferred<unknown>();
      calls.push({ op, args, answer });
      if (op === 'GetRepoMode' && o.repoMode !== null) answer.resolve(o.repoMode ?? 'Offline');
      return answer.promise as Promise<T>;
    },
    on: (event, fn) => {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(fn);
      return () => set.delete(fn);
    },
    checkBackendSession: async () => {
      gates.push('session');
      return true;
    },
    requireBackendLogin: async (_rc, setStatus) => {
      gates.push('login');
      if (!o.loggedIn) setStatus('Please login via Backend Access tab before using the On-Prem repository.', true);
      return !!o.loggedIn;
    },
  };
  const cfg = makeRemoteUpdateConfig(deps);
  const h = harness(cfg as unknown as Partial<WorkflowConfig>);
  const e = h.engine;
  cfg.normalizeReq?.(e.s.req);
  cfg.onMount?.(e.view);
  const pending = (op: string) => calls.filter((c) => c.op === op);
  const emit = (event: string, ...args: unknown[]) => listeners.get(event)?.forEach((fn) => fn(...args));
  const listenerCount = (event: string) => listeners.get(event)?.size ?? 0;
  return { h, e, cfg, calls, gates, pending, emit, listenerCount, steps: () => e.formSteps().map((s) => s.id) };
}

const OOB_LOGIN: Req = { bmcIp: '192.0.2.10', bmcUsername: 'admin', bmcPassword: 'pw' };

/** Interface Selection → Option with an OOB target filled in. */
async function toOption(t: ReturnType<typeof screen>, login: Req = OOB_LOGIN) {
  await t.e.next();
  expect(t.e.currentFormStepId()).toBe('login');
  Object.assign(t.e.s.req, login);
  await t.e.next();
  expect(t.e.currentFormStepId()).toBe('option');
}

describe('normalization', () => {
  it.each<[string, Req, Req]>([
    ['CMM falls back to OOB from Remote-INB', { targetType: 'CMM', remoteInterface: 'Remote-INB' }, { remoteInterface: 'OOB' }],
    ['CMM keeps its blade interface', { targetType: 'CMM', remoteInterface: '(Multi) OOB with Blade' }, { remoteInterface: '(Multi) OOB with Blade' }],
    [
      'a blade interface takes bundles only and no rollback',
      { targetType: 'CMM', remoteInterface: '(Multi) OOB with Blade', updateType: 'individual', enableRollback: true, bundleIds: ['B1'] },
      { updateType: 'bundle', isBundle: true, enableRollback: false },
    ],
    ['Non-CMM (Multi) OOB keeps the rack config', { remoteInterface: '(Multi) OOB', rackCfg: 'rack.json' }, { rackCfg: 'rack.json' }],
    ['(Multi) Remote-INB drops the rack config', { remoteInterface: '(Multi) Remote-INB', rackCfg: 'rack.json' }, { rackCfg: '' }],
    ['CMM OOB drops the rack config', { targetType: 'CMM', remoteInterface: 'OOB', rackCfg: 'rack.json' }, { rackCfg: '' }],
  ])('%s', (_n, patch, want) => {
    const r = { ...structuredClone(INITIAL), ...patch };
    normalizeRemoteUpdate(r);
    expect(r).toMatchObject(want);
  });

  it('the interface select offers the list of the target type', () => {
    const t = screen();
    const field = t.cfg.fields.find((f) => f.id === 'remoteInterface')!;
    const options = field.options as (r: Req) => string[];
    expect(options({ targetType: 'CMM' })).toEqual(['OOB', '(Multi) OOB', '(Multi) OOB with Blade', '(Multi) No specific interface with Blade']);
    t.e.setField('targetType', 'CMM', { commit: true });
    expect(t.e.s.req['remoteInterface']).toBe('OOB');
  });

  it('a blade interface offers only Bundle', () => {
    const t = screen();
    const field = t.cfg.fields.find((f) => f.id === 'updateType')!;
    const options = field.options as (r: Req) => { value: string }[];
    expect(options({ remoteInterface: '(Multi) No specific interface with Blade' }).map((c) => c.value)).toEqual(['bundle']);
    expect(options({ remoteInterface: '(Multi) OOB' }).map((c) => c.value)).toEqual(['bundle', 'individual']);
  });
});

describe('login validation', () => {
  it.each<[string, Req, string | undefined]>([
    ['OOB without address', { remoteInterface: 'OOB' }, 'BMC IP is required.'],
    ['CMM OOB without address', { targetType: 'CMM', remoteInterface: 'OOB' }, 'CMM IP is required.'],
    ['CMM OOB without user', { targetType: 'CMM', remoteInterface: 'OOB', bmcIp: '10.0.0.1' }, 'CMM username is required.'],
    ['OOB without password', { remoteInterface: 'OOB', bmcIp: '10.0.0.1', bmcUsername: 'u' }, 'BMC password is required.'],
    ['OOB complete', { remoteInterface: 'OOB', ...OOB_LOGIN }, undefined],
    ['Remote-INB without OS address', { remoteInterface: 'Remote-INB' }, 'OS IP is required.'],
    ['Remote-INB needs no BMC', { remoteInterface: 'Remote-INB', osIp: '10.0.0.2', osUsername: 'root', osPassword: 'x' }, undefined],
    ['Remote-RHI needs the BMC user too', { remoteInterface: 'Remote-RHI', osIp: '10.0.0.2', osUsername: 'root', osPassword: 'x' }, 'BMC username is required.'],
    ['no specific interface without OS user', { remoteInterface: 'No specific interface', osIp: '10.0.0.2' }, 'OS username is required.'],
    [
      'no specific interface passes without the BMC address',
      { remoteInterface: 'No specific interface', osIp: '10.0.0.2', osUsername: 'root', osPassword: 'x', bmcUsername: 'u', bmcPassword: 'p' },
      undefined,
    ],
    ['a list interface needs the list', { remoteInterface: '(Multi) OOB', systemList: '  ' }, 'System list file is required.'],
    ['a list interface needs nothing else', { remoteInterface: '(Multi) Remote-RHI', systemList: 'five.txt' }, undefined],
    ['a blade interface needs the system list first', { remoteInterface: '(Multi) OOB with Blade' }, 'System list file is required.'],
    ['then the blade list', { remoteInterface: '(Multi) OOB with Blade', systemList: 'cmm.txt' }, 'Blade list file is required.'],
    ['with both it passes', { remoteInterface: '(Multi) No specific interface with Blade', systemList: 'cmm.txt', bladeList: 'b.txt' }, undefined],
  ])('%s', (_n, patch, want) => {
    expect(validateRemoteLogin({ ...structuredClone(INITIAL), ...patch })).toBe(want);
  });
});

describe('leaving Interface Selection', () => {
  it.each<[string, string, string, string[], string, string]>([
    ['Online refuses Remote-RHI', 'Online', 'Remote-RHI', [], 'interface', ONLINE_REFUSED],
    ['Online lets OOB go on', 'Online', 'OOB', [], 'login', ''],
    ['Online refuses (Multi) Remote-INB', 'Online', '(Multi) Remote-INB', [], 'interface', ONLINE_REFUSED],
    ['On-Prem without a login stays', 'OnPrem', 'OOB', ['login'], 'interface', 'Please login via Backend Access tab before using the On-Prem repository.'],
  ])('%s', async (_n, repoMode, remoteInterface, gates, step, status) => {
    const t = screen({ repoMode });
    t.e.setField('remoteInterface', remoteInterface, { commit: true });
    await t.e.next();
    expect(t.gates).toEqual(gates);
    expect(t.e.currentFormStepId()).toBe(step);
    expect(t.e.s.status).toBe(status);
    expect(t.e.s.req['repoMode']).toBe(repoMode);
  });

  it('a failed repository-mode question is shown and keeps the step', async () => {
    const t = screen({ repoMode: null });
    const next = t.e.next();
    t.pending('GetRepoMode').at(-1)!.answer.reject(new Error('Unable to read RC file: ./orviksvcrc.xml'));
    await next;
    expect(t.e.currentFormStepId()).toBe('interface');
    expect(t.e.s).toMatchObject({ status: 'Unable to read RC file: ./orviksvcrc.xml', statusError: true });
  });

  it('Login Information checks the backend session with the RC file', async () => {
    const t = screen();
    await toOption(t);
    expect(t.gates).toEqual(['session']);
  });
});

describe('repository mode at mount and on an RC change', () => {
  it('a late answer for an older RC file is dropped', async () => {
    const t = screen({ repoMode: null });
    const first = t.pending('GetRepoMode')[0]!;
    expect(first.args).toEqual(['./orviksvcrc.xml']);
    t.e.setField('rcFile', './online.xml', { commit: true });
    const second = t.pending('GetRepoMode')[1]!;
    expect(second.args).toEqual(['./online.xml']);
    second.answer.resolve('Online');
    await settle();
    first.answer.resolve('Offline');
    await settle();
    expect(t.e.s.req['repoMode']).toBe('Online');
  });

  it('a failure at these moments is quiet', async () => {
    const t = screen({ repoMode: null });
    t.pending('GetRepoMode')[0]!.answer.reject(new Error('no file'));
    await settle();
    expect(t.e.s).toMatchObject({ status: '', statusError: false });
  });
});

describe('the bundle query', () => {
  it('a login problem fails the load in the availability box without asking the tool', async () => {
    const t = screen();
    await t.e.next();
    // The Login step would refuse; reach Option the way a reset state can (a failed preview's recovery).
    t.e.s.formStepIdx = 2;
    t.cfg.onFormStepEnter?.('option', t.e.view);
    expect(t.pending('GetRemoteUpdateBundleIDs')).toHaveLength(0);
    expect(t.e.s.req).toMatchObject({ bundleLoadStatus: 'error', bundleLoadError: 'BMC IP is required.' });
    expect(t.e.nextLocked()).toBe(true);
  });

  it('asks GetRemoteUpdateBundleIDs with the request and stores only the identifiers', async () => {
    const t = screen();
    await toOption(t);
    const q = t.pending('GetRemoteUpdateBundleIDs');
    expect(q).toHaveLength(1);
    const sent = q[0]!.args[0] as Req;
    expect(sent).toMatchObject({ remoteInterface: 'OOB', bmcIp: '192.0.2.10', bmcPassword: 'pw', rcFile: './orviksvcrc.xml', isBundle: true });
    for (const k of ['targetType', 'updateType', 'bundleIds', 'repoMode', 'bundleLoadPhase', 'bundleLoadStatus', 'firmwareSource', 'enableRollback']) {
      expect(sent).not.toHaveProperty(k);
    }
    expect(t.e.nextLocked()).toBe(true);
    q[0]!.answer.resolve({ ok: true, ppm: 'OSV-2U-A100', bundleIds: ['B2', 'B1'] });
    await settle();
    expect(t.e.s.req).toMatchObject({ bundleLoadStatus: 'loaded', bundleIds: ['B2', 'B1'], firmwareList: {} });
    expect(t.e.s.status).toBe('');
    expect(t.e.nextLocked()).toBe(false);
  });

  it('a failed query keeps its cards and output; Retry asks again', async () => {
    const t = screen();
    await toOption(t);
    t.pending('GetRemoteUpdateBundleIDs')[0]!.answer.resolve({ ok: false, error: 'Cannot connect', errors: [{ message: 'Cannot connect' }], output: 'raw' });
    await settle();
    expect(t.e.s.req).toMatchObject({ bundleLoadStatus: 'error', bundleLoadError: 'Cannot connect', bundleLoadOutput: 'raw' });
    void t.e.extraAction('ru-retry-bundle');
    await settle();
    expect(t.pending('GetRemoteUpdateBundleIDs')).toHaveLength(2);
    expect(t.e.s.req['bundleLoadStatus']).toBe('loading');
  });

  it('a change of a credential drops a running query and its results', async () => {
    const t = screen();
    await toOption(t);
    const q = t.pending('GetRemoteUpdateBundleIDs')[0]!;
    t.e.setField('bmcPassword', 'other', { commit: true });
    q.answer.resolve({ ok: true, bundleIds: ['B1'] });
    await settle();
    expect(t.e.s.req).toMatchObject({ bundleIds: [], bundleLoadStatus: 'idle' });
  });
});

describe('phase events', () => {
  const bannerText = (r: Req) => JSON.stringify((bundleBanner(r) as { values?: unknown[] }).values ?? []);

  it('follow the running query, and show in the banner', async () => {
    const t = screen();
    await toOption(t);
    expect(bannerText(t.e.s.req)).toContain('Loading available bundles…');
    t.emit(PHASE_EVENT, 7, 'Identifying target system…');
    expect(t.e.s.req['bundleLoadPhase']).toBe('Identifying target system…');
    expect(bannerText(t.e.s.req)).toContain('Identifying target system…');
    t.emit(PHASE_EVENT, 7, 'Fetching bundle information…');
    expect(bannerText(t.e.s.req)).toContain('Fetching bundle information…');
  });

  it('are ignored while the screen has no query of its own in flight (the wizard sends the same event)', async () => {
    const t = screen();
    t.e.s.req['bundleLoadStatus'] = 'loading';
    t.emit(PHASE_EVENT, 3, 'Identifying target system…');
    expect(t.e.s.req['bundleLoadPhase']).toBe('');
    await toOption(t);
    t.pending('GetRemoteUpdateBundleIDs')[0]!.answer.resolve({ ok: true, bundleIds: ['B1'] });
    await settle();
    t.e.s.req['bundleLoadStatus'] = 'loading';
    t.emit(PHASE_EVENT, 9, 'Fetching bundle information…');
    expect(t.e.s.req['bundleLoadPhase']).toBe('');
  });

  it('a new query starts without the last phase; a mount again keeps one subscription', async () => {
    const t = screen();
    await toOption(t);
    t.emit(PHASE_EVENT, 1, 'Fetching bundle information…');
    void t.e.extraAction('ru-retry-bundle');
    expect(t.e.s.req['bundleLoadPhase']).toBe('');
    t.cfg.onMount?.(t.e.view);
    expect(t.listenerCount(PHASE_EVENT)).toBe(1);
  });
});

describe('preview failure recovery', () => {
  const refused = { ok: false, error: 'redfish_hi is required for In-Band usage' };
  it.each<[string, string, string | undefined, string | undefined]>([
    ['Remote-INB', 'Remote-INB', 'Remote-RHI', 'The system requires Remote-RHI updates. Switch interface and enter the required credentials?'],
    ['(Multi) Remote-INB', '(Multi) Remote-INB', '(Multi) Remote-RHI', 'These systems require Multi Remote-RHI updates. Switch interface and enter the required credentials?'],
    ['OOB is not switched', 'OOB', undefined, undefined],
  ])('%s', (_n, from, to, confirmation) => {
    const rec = recoverPreviewFailure({ ...structuredClone(INITIAL), remoteInterface: from }, refused);
    expect(rec?.patch['remoteInterface']).toBe(to);
    expect(rec?.confirmationMessage).toBe(confirmation);
    if (rec) expect(rec).toMatchObject({ targetFormStepId: 'login', patch: { bundleIds: [], bundleLoadStatus: 'idle' } });
  });

  it('an unrelated failure is not switched', () => {
    expect(recoverPreviewFailure({ remoteInterface: 'Remote-INB' }, { ok: false, error: 'Cannot connect' })).toBeUndefined();
  });
});

describe('passwords', () => {
  it.each<[string, (t: ReturnType<typeof screen>) => void]>([
    ['Done', (t) => t.e.done()],
    ['Home with reset', (t) => t.e.home(true)],
  ])('%s forgets them', (_n, act) => {
    const t = screen();
    t.e.setField('remoteInterface', 'Remote-RHI', { commit: true });
    Object.assign(t.e.s.req, { bmcPassword: 'bmc-secret', osPassword: 'os-secret' });
    act(t);
    expect(t.e.s.req).toMatchObject({ bmcPassword: '', osPassword: '', backendPassword: '' });
  });
});

describe('summary and request', () => {
  it('lists the choices', () => {
    const r = {
      ...structuredClone(INITIAL),
      targetType: 'CMM',
      remoteInterface: '(Multi) OOB',
      reboot: true,
      powerOnCheck: true,
      updateType: 'individual',
      enableUpdateTarget: true,
      firmwareList: { BIOS: true, BMC: false, NIC_X710: true },
    };
    expect(summaryOptions(r)).toEqual([
      { label: 'Target type', value: 'CMM' },
      { label: 'Interface', value: '(Multi) OOB' },
      { label: 'Update type', value: 'Individual' },
      { label: 'Reboot after update' },
      { label: 'Power-on acknowledgement' },
      { label: 'Update target', value: '(not selected)' },
      { label: 'Components', value: 'BIOS, NIC_X710' },
    ]);
  });

  it('the request carries the file or the list of the firmware source, never both', () => {
    const base = { ...structuredClone(INITIAL), updateType: 'individual', isBundle: false, firmwareCfg: 'fw.json', firmwareList: { BIOS: true } };
    expect(remoteUpdateRequest({ ...base, firmwareSource: 'config' })).toMatchObject({ firmwareCfg: 'fw.json', firmwareList: {} });
    expect(remoteUpdateRequest(base)).toMatchObject({ firmwareCfg: '', firmwareList: { BIOS: true } });
  });
});
