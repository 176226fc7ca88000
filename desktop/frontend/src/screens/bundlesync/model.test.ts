import { describe, expect, it } from 'vitest';
import {
  applyNext,
  cleanRequest,
  initialState,
  mirrorExists,
  pickCard,
  previewRows,
  validateOptions,
  type BundleSyncState,
} from './model';

function state(patch: Partial<BundleSyncState> = {}, request: Partial<BundleSyncState['request']> = {}): BundleSyncState {
  const s = initialState();
  Object.assign(s, patch);
  Object.assign(s.request, request);
  return s;
}

const everyPullField = {
  bundleId: 'SYS-A221-TN_20261120_01',
  bmcIp: '10.0.0.5',
  bmcUsername: 'root',
  bmcPassword: 'bmc-secret',
  ipFile: 'ips.txt',
  ppm: 'SYS-A221-TN',
  ppmFile: 'ppms.txt',
  tail: '3',
  rangeStart: '2026-01-01',
  rangeEnd: '2026-12-31',
};
const sent = (s: BundleSyncState) =>
  Object.fromEntries(Object.entries(cleanRequest(s)).filter(([k, v]) => k in everyPullField && v !== ''));

describe('cleanRequest', () => {
  it.each<[string, Partial<BundleSyncState>, string, Record<string, string>]>([
    ['an upload', { pullMethod: 'bmc' }, 'push', {}],
    ['a force upload', { pullMethod: 'ppm' }, 'force_push', {}],
    ['a pull by bundle', { pullMethod: 'bundleId' }, 'pull', { bundleId: everyPullField.bundleId }],
    [
      'a pull by BMC, latest records',
      { pullMethod: 'bmc', addressMode: 'fill', recordMode: 'tail' },
      'pull',
      { bmcIp: '10.0.0.5', bmcUsername: 'root', bmcPassword: 'bmc-secret', tail: '3' },
    ],
    [
      'a pull by address file, date range',
      { pullMethod: 'bmc', addressMode: 'file', recordMode: 'range' },
      'pull',
      { ipFile: 'ips.txt', rangeStart: '2026-01-01', rangeEnd: '2026-12-31' },
    ],
    ['a pull by PPM', { pullMethod: 'ppm', ppmMode: 'fill' }, 'pull', { ppm: 'SYS-A221-TN', tail: '3' }],
    ['a pull by PPM file', { pullMethod: 'ppm', ppmMode: 'file' }, 'pull_all', { ppmFile: 'ppms.txt' }],
    ['a pull of all by BMC', { pullMethod: 'bmc', recordMode: 'range' }, 'pull_all', { bmcIp: '10.0.0.5', bmcUsername: 'root', bmcPassword: 'bmc-secret' }],
  ])('%s sends only its own fields', (_name, patch, action, expected) => {
    const s = state(patch, { ...everyPullField, action, mirrorFile: 'm.zip', rcFile: 'rc.xml' });
    expect(sent(s)).toEqual(expected);
    const r = cleanRequest(s);
    expect([r.action, r.mirrorFile, r.rcFile]).toEqual([action, 'm.zip', 'rc.xml']);
    expect(s.request.bmcPassword).toBe('bmc-secret'); // the screen keeps what the user typed
  });
});

describe('validateOptions', () => {
  const pullBmc = { pullMethod: 'bmc' as const, addressMode: 'fill' as const, recordMode: 'tail' as const };
  const full = { mirrorFile: 'm.zip', bmcIp: '10.0.0.5', bmcUsername: 'root', bmcPassword: 'pw', tail: '2' };
  it.each<[string, Partial<BundleSyncState>, Partial<BundleSyncState['request']>, string]>([
    ['no mirror', {}, { action: 'push', mirrorFile: '  ' }, 'Mirror file is required.'],
    ['an upload with a mirror', {}, { action: 'push', mirrorFile: 'up.zip' }, ''],
    ['no bundle', { pullMethod: 'bundleId' }, { action: 'pull', mirrorFile: 'm.zip', bundleId: ' ', tail: '' }, 'Bundle ID is required.'],
    ['a bundle (nothing more is asked)', { pullMethod: 'bundleId' }, { action: 'pull', mirrorFile: 'm.zip', bundleId: 'B', tail: '' }, ''],
    ['no BMC address', pullBmc, { ...full, action: 'pull', bmcIp: '' }, 'BMC IP is required.'],
    ['no BMC user', pullBmc, { ...full, action: 'pull', bmcUsername: ' ' }, 'BMC user is required.'],
    ['no BMC password', pullBmc, { ...full, action: 'pull', bmcPassword: '' }, 'BMC password is required.'],
    ['no address file', { ...pullBmc, addressMode: 'file' }, { ...full, action: 'pull' }, 'IP list file is required.'],
    ['no PPM', { pullMethod: 'ppm' }, { action: 'pull_all', mirrorFile: 'm.zip' }, 'PPM is required.'],
    ['no PPM file', { pullMethod: 'ppm', ppmMode: 'file' }, { action: 'pull_all', mirrorFile: 'm.zip', ppm: 'X' }, 'PPM list file is required.'],
    ['no tail', pullBmc, { ...full, action: 'pull', tail: ' ' }, 'Number of latest records is required.'],
    ['a fractional tail', pullBmc, { ...full, action: 'pull', tail: '2.5' }, 'Enter a positive whole number for latest records.'],
    ['a zero tail', pullBmc, { ...full, action: 'pull', tail: '0' }, 'Enter a positive whole number for latest records.'],
    ['a negative tail', pullBmc, { ...full, action: 'pull', tail: '-3' }, 'Enter a positive whole number for latest records.'],
    ['a padded tail', pullBmc, { ...full, action: 'pull', tail: ' 7 ' }, ''],
    ['no range start', { ...pullBmc, recordMode: 'range' }, { ...full, action: 'pull', rangeEnd: '2026-02-01' }, 'Range start is required.'],
    ['no range end', { ...pullBmc, recordMode: 'range' }, { ...full, action: 'pull', rangeStart: '2026-01-01' }, 'Range end is required.'],
    ['a range that ends before it starts', { ...pullBmc, recordMode: 'range' }, { ...full, action: 'pull', rangeStart: '2026-09-02', rangeEnd: '2026-09-01' }, 'Range start must not be after range end.'],
    ['a range of one day', { ...pullBmc, recordMode: 'range' }, { ...full, action: 'pull', rangeStart: '2026-09-01', rangeEnd: '2026-09-01' }, ''],
    ['a backwards range left over under latest records', pullBmc, { ...full, action: 'pull', rangeStart: '2026-09-02', rangeEnd: '2026-09-01' }, ''],
    ['pull all needs no records', pullBmc, { ...full, action: 'pull_all', tail: '' }, ''],
  ])('%s', (_name, patch, request, expected) => {
    expect(validateOptions(state(patch, request))).toBe(expected);
  });
});

describe('applyNext', () => {
  it('pull then pull_all resets the pull fields, the modes and the preview', () => {
    const s = state({}, { action: 'pull' });
    applyNext(s);
    expect(s.request.mirrorFile).toBe('mirror.zip');
    Object.assign(s.request, everyPullField);
    Object.assign(s, { pullMethod: 'ppm', ppmMode: 'file', recordMode: 'range', preview: { ok: true } });
    s.step = 'action';
    s.request.action = 'pull_all';
    applyNext(s);
    expect(s).toMatchObject({ step: 'option', pullMethod: 'bmc', addressMode: 'fill', ppmMode: 'fill', recordMode: 'tail', preview: null });
    expect(s.request).toMatchObject({ bundleId: '', bmcPassword: '', ppm: '', ppmFile: '', ipFile: '', tail: '1', rangeStart: '', rangeEnd: '' });
  });

  it('the same pull action again keeps what was typed', () => {
    const s = state({ previousPullAction: 'pull', pullMethod: 'ppm' }, { action: 'pull', mirrorFile: 'keep.zip', ppm: 'X' });
    applyNext(s);
    expect(s).toMatchObject({ pullMethod: 'ppm', request: { mirrorFile: 'keep.zip', ppm: 'X' } });
  });

  it('a first pull_all moves "Bundle ID" to "BMC information"', () => {
    const s = state({}, { action: 'pull_all', bundleId: 'B', tail: '4', ppm: 'X' });
    applyNext(s);
    expect(s.pullMethod).toBe('bmc');
    expect(s.request).toMatchObject({ bundleId: '', tail: '', ppm: 'X' });
  });

  it('an upload forgets the pull and switches overwrite off', () => {
    const s = state({ previousPullAction: 'pull', pullMethod: 'ppm', recordMode: 'range' }, { ...everyPullField, action: 'force_push', overwriteFile: true });
    applyNext(s);
    expect(s).toMatchObject({ previousPullAction: '', pullMethod: 'bundleId', recordMode: 'tail' });
    expect(s.request).toMatchObject({ overwriteFile: false, bmcPassword: '', tail: '1', mirrorFile: '' });
  });
});

describe('pickCard', () => {
  const exists = { ok: true, preview: { MirrorFileExists: true } };
  it.each<[string, Partial<BundleSyncState>, Partial<BundleSyncState['request']>, string]>([
    ['a failed run without any text', { step: 'result', result: { ok: false } }, {}, 'run-failed'],
    ['a run still going', { step: 'result', running: true, result: { ok: false } }, {}, 'none'],
    ['a run accepted with a warning block', { step: 'result', result: { ok: true, warning: true, errors: [{ message: 'x', severity: 'warning' }] } }, {}, 'run-warning'],
    ['a plain success', { step: 'result', result: { ok: true } }, {}, 'none'],
    ['a failed preview', { step: 'option', preview: { ok: false, error: 'bad RC' } }, {}, 'preview-failed'],
    ['an existing mirror of a pull', { step: 'option', preview: exists }, { action: 'pull' }, 'mirror-exists'],
    ['an existing mirror with overwrite', { step: 'option', preview: exists }, { action: 'pull', overwriteFile: true }, 'none'],
    ['an existing mirror of an upload', { step: 'preview', preview: exists }, { action: 'push' }, 'none'],
    ['an error status', { step: 'action', status: 'Please select an action.', statusError: true }, {}, 'status'],
    ['a plain status', { step: 'action', status: 'Completed.' }, {}, 'none'],
  ])('%s', (_name, patch, request, kind) => {
    expect(pickCard(state(patch, request)).kind).toBe(kind);
  });

  it('names a failed run "BundleSync failed" when the answer has no text', () => {
    expect(pickCard(state({ step: 'result', result: { ok: false, output: 'partial' } }))).toEqual({
      kind: 'run-failed',
      errors: [],
      message: 'BundleSync failed',
      output: 'partial',
    });
  });
});

describe('mirrorExists and previewRows', () => {
  it('needs a pull, an existing file by the preview and no overwrite', () => {
    expect(mirrorExists(state({ preview: { ok: true, preview: { MirrorFileExists: true } } }, { action: 'pull_all' }))).toBe(true);
    expect(mirrorExists(state({ preview: { ok: true, preview: { MirrorFileExists: false } } }, { action: 'pull' }))).toBe(false);
  });

  it('lists the non-empty values with the action by its label', () => {
    expect(previewRows({ Action: 'pull_all', RepoName: 'demo', ServiceName: '', MirrorFile: 'm.zip', PPM: '', ServerURL: 'https://r' })).toEqual([
      ['Action', 'Pull All Bundles'],
      ['Repository', 'demo'],
      ['Mirror file', 'm.zip'],
      ['Server URL', 'https://r'],
    ]);
  });
});
