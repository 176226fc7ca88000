import { describe, expect, it } from 'vitest';
import { deferred, harness, settle, type Deferred } from '../workflow/test-harness';
import type { Req } from '../workflow/types';
import {
  BUNDLE_LOAD_CANCELLED,
  bundleQueryChanged,
  dropBundleLoad,
  loadFirmwareConfigFile,
  loadFirmwareInfo,
  type Caller,
} from './loads';

/** A facade whose answers the test gives one by one. */
function fakeFacade() {
  const calls: { op: string; args: unknown[]; answer: Deferred<unknown> }[] = [];
  const call: Caller = <T>(op: string, ...args: unknown[]) => {
    const answer = deferred<unknown>();
    calls.push({ op, args, answer });
    return answer.promise as Promise<T>;
  };
  return { calls, call };
}

function form(patch: Req = {}) {
  const h = harness();
  h.engine.s.req = {
    rcFile: './rc.xml',
    localInterface: 'Inband',
    bundleLoadStatus: 'idle',
    bundleIds: [],
    firmwareList: {},
    firmwareSource: 'fetch',
    firmwareCfg: '',
    ...patch,
  };
  return { h, view: h.engine.view, s: h.engine.s };
}

const listAnswer = { ok: true, ppm: 'OSV-2U-A100', firmwareTypes: ['BIOS', 'BMC', 'NIC'], bundleIds: ['B2', 'B1'] };
const key = (r: Req) => String(r['rcFile']);

describe('bundle load', () => {
  it('loads in the background and keeps the checks of listed components', async () => {
    const { view, s } = form({ firmwareList: { BIOS: true, OLD: true } });
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    expect(s.req['bundleLoadStatus']).toBe('loading');
    expect(s.formBusy).toBe(false);
    expect(f.calls[0]!.op).toBe('GetLocalUpdateFirmwareList');
    f.calls[0]!.answer.resolve(listAnswer);
    await done;
    expect(s.req).toMatchObject({ bundleLoadStatus: 'loaded', bundleIds: ['B2', 'B1'], firmwareList: { BIOS: true, BMC: false, NIC: false } });
    expect(s.req['firmwareList']).not.toHaveProperty('OLD');
    expect(s.status).toBe('PPM: OSV-2U-A100 | 3 firmware type(s), 2 bundle ID(s)');
  });

  it('an answer of bundle identifiers only leaves the firmware list and the status alone', async () => {
    const { view, s } = form({ firmwareList: { BIOS: true } });
    view.setStatus('old news', false);
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true, op: 'GetRemoteUpdateBundleIDs', bundleIdsOnly: true });
    expect(f.calls[0]!.op).toBe('GetRemoteUpdateBundleIDs');
    f.calls[0]!.answer.resolve({ ...listAnswer, firmwareTypes: ['CPLD'] });
    await done;
    expect(s.req).toMatchObject({ bundleLoadStatus: 'loaded', bundleIds: ['B2', 'B1'], firmwareList: { BIOS: true } });
    expect(s.status).toBe('');
  });

  it('a newer load drops the older answer, whichever arrives first', async () => {
    const { view, s } = form();
    const f = fakeFacade();
    const first = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    const second = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    f.calls[0]!.answer.resolve({ ...listAnswer, bundleIds: ['OLD'] });
    await first;
    expect(s.req['bundleLoadStatus']).toBe('loading');
    f.calls[1]!.answer.resolve(listAnswer);
    await second;
    expect(s.req).toMatchObject({ bundleLoadStatus: 'loaded', bundleIds: ['B2', 'B1'] });
  });

  it.each<[string, unknown, Req]>([
    ['a failed answer with its cards and output', { ok: false, error: 'No bundle information', errors: [{ message: 'x' }], output: 'raw' },
      { bundleLoadStatus: 'error', bundleLoadError: 'No bundle information', bundleLoadErrors: [{ message: 'x' }], bundleLoadOutput: 'raw' }],
    ['a failure without a message', { ok: false }, { bundleLoadStatus: 'error', bundleLoadError: 'Failed to load bundle IDs.' }],
    ['a cancelled answer', { ok: false, cancelled: true }, { bundleLoadStatus: 'error', bundleLoadError: BUNDLE_LOAD_CANCELLED }],
  ])('stores %s in the availability fields', async (_n, answer, expected) => {
    const { view, s } = form();
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    f.calls[0]!.answer.resolve(answer);
    await done;
    expect(s.req).toMatchObject(expected);
    expect(s.statusError).toBe(false);
  });

  it('a thrown call is a failure with its text', async () => {
    const { view, s } = form();
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    f.calls[0]!.answer.reject(new Error('bridge gone'));
    await done;
    expect(s.req).toMatchObject({ bundleLoadStatus: 'error', bundleLoadError: 'bridge gone' });
  });

  it('the view cancelling it marks it cancelled, so Retry is offered', async () => {
    const { h, view, s } = form();
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    await h.engine.cancel();
    f.calls[0]!.answer.resolve(listAnswer);
    await done;
    expect(s.req).toMatchObject({ bundleLoadStatus: 'error', bundleLoadError: BUNDLE_LOAD_CANCELLED, bundleIds: [] });
  });

  it('leaving the step forgets the load: its late answer changes nothing', async () => {
    const { view, s } = form();
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    view.invalidateOperations();
    dropBundleLoad(view);
    f.calls[0]!.answer.resolve(listAnswer);
    await done;
    expect(s.req).toMatchObject({ bundleLoadStatus: 'idle', bundleLoadError: '', bundleIds: [] });
  });

  it('a reset form is not marked cancelled by the load it dropped', async () => {
    const { view, s } = form();
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true });
    view.invalidateOperations();
    s.req['bundleLoadStatus'] = 'idle';
    dropBundleLoad(view);
    f.calls[0]!.answer.resolve(listAnswer);
    await done;
    expect(s.req).toMatchObject({ bundleLoadStatus: 'idle' });
    expect(s.req['bundleLoadError']).not.toBe(BUNDLE_LOAD_CANCELLED);
  });

  it('unless forced, a load that has an outcome is not repeated and a fetched list is kept', async () => {
    const f = fakeFacade();
    for (const status of ['loading', 'loaded', 'error']) {
      const { view } = form({ bundleLoadStatus: status });
      await loadFirmwareInfo(view, { call: f.call, forced: false, bundleMode: true });
    }
    const { view } = form({ firmwareList: { BIOS: false } });
    await loadFirmwareInfo(view, { call: f.call, forced: false, bundleMode: false });
    expect(f.calls).toHaveLength(0);
  });

  it('notices a change of the fields its query was made for', async () => {
    const { view, s } = form();
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: true, queryKey: key });
    expect(bundleQueryChanged(view, key)).toBe(false);
    s.req['reboot'] = true;
    expect(bundleQueryChanged(view, key)).toBe(false);
    s.req['rcFile'] = './other.xml';
    expect(bundleQueryChanged(view, key)).toBe(true);
    f.calls[0]!.answer.resolve(listAnswer);
    await done;
    expect(bundleQueryChanged(view, key)).toBe(false);
  });
});

describe('firmware fetch', () => {
  it('holds the form while it runs and shows a failure with its cards', async () => {
    const { view, s } = form();
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: false });
    expect(s.formBusy).toBe(true);
    expect(s.status).toBe('Fetching firmware info…');
    f.calls[0]!.answer.resolve({ ok: false, errors: [{ message: 'PPM unknown' }], output: 'out' });
    await done;
    expect(s.formBusy).toBe(false);
    expect(s).toMatchObject({ status: 'Fetch failed', statusError: true });
    expect(s.req).toMatchObject({ firmwareListErrors: [{ message: 'PPM unknown' }], firmwareListOutput: 'out' });
  });

  it('a success clears an earlier failure', async () => {
    const { view, s } = form({ firmwareListErrors: [{ message: 'old' }], firmwareListOutput: 'old' });
    const f = fakeFacade();
    const done = loadFirmwareInfo(view, { call: f.call, forced: true, bundleMode: false });
    f.calls[0]!.answer.resolve(listAnswer);
    await done;
    expect(s.req).toMatchObject({ firmwareListErrors: [], firmwareListOutput: '', firmwareList: { BIOS: false, BMC: false, NIC: false } });
    expect(s.statusError).toBe(false);
  });
});

describe('firmware config file', () => {
  const rows = [{ firmwareType: 'BIOS', firmwareIndex: '1' }, { firmwareType: 'BMC' }];

  it('loads the committed path and stores the rows', async () => {
    const { view, s } = form({ firmwareSource: 'config', firmwareCfg: ' cfg.json ', firmwareList: { BIOS: true } });
    const f = fakeFacade();
    const done = loadFirmwareConfigFile(view, f.call);
    expect(f.calls[0]!.args).toEqual(['cfg.json']);
    expect(s.req['firmwareConfigLoadStatus']).toBe('loading');
    expect(s.formBusy).toBe(true);
    f.calls[0]!.answer.resolve({ ok: true, path: '/ws/cfg.json', rows });
    await done;
    expect(s.req).toMatchObject({ firmwareCfg: '/ws/cfg.json', firmwareConfigLoadStatus: 'loaded', firmwareList: {} });
    expect(s.req['firmwareConfigRows']).toEqual([
      { firmwareType: 'BIOS', firmwareIndex: '1', productPartNumber: '', pcbRevision: '' },
      { firmwareType: 'BMC', firmwareIndex: '', productPartNumber: '', pcbRevision: '' },
    ]);
    expect(s.status).toBe('Loaded 2 firmware task(s) from config.');
    expect(s.formBusy).toBe(false);
  });

  it.each<[string, (s: Req) => void]>([
    ['the path changed', (r) => (r['firmwareCfg'] = '/other.json')],
    ['the source changed', (r) => (r['firmwareSource'] = 'fetch')],
  ])('drops an answer when %s', async (_n, change) => {
    const { view, s } = form({ firmwareSource: 'config', firmwareCfg: '/a.json' });
    const f = fakeFacade();
    const done = loadFirmwareConfigFile(view, f.call);
    change(s.req);
    f.calls[0]!.answer.resolve({ ok: true, path: '/a.json', rows });
    await done;
    expect(s.req['firmwareConfigRows']).toEqual([]);
    expect(s.req['firmwareConfigLoadStatus']).toBe('idle');
  });

  it('an older load never overwrites a newer one', async () => {
    const { view, s } = form({ firmwareSource: 'config', firmwareCfg: '/a.json' });
    const f = fakeFacade();
    const first = loadFirmwareConfigFile(view, f.call);
    const second = loadFirmwareConfigFile(view, f.call);
    f.calls[1]!.answer.resolve({ ok: true, path: '/a.json', rows: [rows[1]] });
    await second;
    f.calls[0]!.answer.resolve({ ok: false, error: 'stale failure' });
    await first;
    expect(s.req).toMatchObject({ firmwareConfigLoadStatus: 'loaded', firmwareConfigError: '' });
    expect(s.statusError).toBe(false);
  });

  it.each<[string, unknown, string]>([
    ['its error', { ok: false, error: 'TASK must not be empty' }, 'TASK must not be empty'],
    ['the default text', { ok: false }, 'Failed to load firmware config.'],
  ])('a failure shows %s', async (_n, answer, message) => {
    const { view, s } = form({ firmwareSource: 'config', firmwareCfg: '/a.json' });
    const f = fakeFacade();
    const done = loadFirmwareConfigFile(view, f.call);
    f.calls[0]!.answer.resolve(answer);
    await done;
    expect(s.req).toMatchObject({ firmwareConfigLoadStatus: 'error', firmwareConfigError: message, firmwareConfigRows: [] });
    expect(s).toMatchObject({ status: message, statusError: true, formBusy: false });
  });

  it('an empty path asks for a file without calling', async () => {
    const { view, s } = form({ firmwareSource: 'config', firmwareCfg: '  ' });
    const f = fakeFacade();
    await loadFirmwareConfigFile(view, f.call);
    await settle();
    expect(f.calls).toHaveLength(0);
    expect(s).toMatchObject({ status: 'Select a firmware config file.', statusError: true });
  });
});
