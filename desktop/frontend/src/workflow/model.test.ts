import { describe, expect, it } from 'vitest';
import { freshState } from './engine';
import {
  cleanRequest,
  errorCardPlan,
  firmwareChoices,
  loginRetryText,
  nextSteps,
  operationKeySet,
  retryQuestion,
  previewAnnouncement,
  previewLight,
  radioValue,
  RETRY_TIP_CHANGED,
  reqJson,
  RUN_TIP_CHANGED,
  RUN_TIP_FAILED,
  RUN_TIP_WARNING,
  runAnnouncement,
  runGate,
  runLight,
  severityCounts,
} from './model';
import { testConfig } from './test-harness';
import type { PreviewResponse, RunResponse, ViewState, WorkflowConfig } from './types';

const t = (severity: string, targetId = severity) => ({ targetId, severity });

describe('cleanRequest', () => {
  it('normalizes first, then resets hidden fields to their defaults', () => {
    const cfg: WorkflowConfig = testConfig({
      normalizeReq: (r) => {
        if (r['mode'] === 'decommission') r['erase'] = true;
      },
      fields: [
        { id: 'erase', kind: 'radio' },
        { id: 'overwrite', kind: 'checkbox', visible: (r) => r['erase'] !== true },
        { id: 'path', visible: (r) => r['erase'] !== true },
        { id: 'extra', visible: () => false },
        { id: 'firmwareList', kind: 'firmware-list', visible: () => false },
        { id: 'fw', kind: 'firmware-list', visible: () => false },
        { id: 'banner', kind: 'html', visible: () => false },
      ],
      initial: { erase: false, overwrite: false, path: './disk_list.json' },
    });
    const req = { mode: 'decommission', erase: false, overwrite: true, path: 'x', extra: 'y', firmwareList: { BIOS: true }, fw: { BMC: true }, banner: 'keep' };
    cleanRequest(cfg, req);
    expect(req).toEqual({
      mode: 'decommission',
      erase: true,
      overwrite: false,
      path: './disk_list.json',
      extra: '',
      firmwareList: { BIOS: true },
      fw: {},
      banner: 'keep',
    });
  });

  it.each([
    ['true', false, true],
    ['false', true, false],
    ['erase', 'decommission', 'erase'],
  ])('radio %s with initial %s reads %s', (raw, initial, expected) => {
    expect(radioValue(raw, initial)).toBe(expected);
  });
});

describe('lights and counts', () => {
  it.each<[string, PreviewResponse, string, string, string]>([
    ['ok', { ok: true }, 'success', 'Dry-run succeeded', 'Dry run succeeded'],
    ['warning target', { ok: true, targets: [t('success'), t('warning')] }, 'warning', 'Dry-run completed with warnings', 'Preview completed with warnings'],
    ['error target', { ok: true, targets: [t('warning'), t('ERROR')] }, 'error', 'Dry-run failed', 'Dry run failed'],
    ['failed', { ok: false }, 'error', 'Dry-run failed', 'Dry run failed'],
    ['cancelled', { ok: false, cancelled: true }, 'warning', 'Dry run cancelled', 'Dry run cancelled'],
  ])('preview light and announcement: %s', (_n, p, kind, label, said) => {
    expect(previewLight(p)).toEqual({ kind, label });
    expect(previewAnnouncement(p)).toBe(said);
  });

  it('announces the light the screen shows when the screen judges the preview itself', () => {
    // A sanitization plan that meets an existing file: the targets passed, the plan did not.
    expect(previewAnnouncement({ ok: true }, { kind: 'warning', label: 'Disk list files already exist' })).toBe('Preview completed with warnings');
    expect(previewAnnouncement({ ok: false, cancelled: true }, { kind: 'success', label: 'x' })).toBe('Dry run cancelled');
  });

  it.each<[string, RunResponse, string, string, [number, number, number], string]>([
    ['failed without targets', { ok: false }, 'error', 'Update failed', [0, 0, 1], 'Update failed'],
    ['ok without targets', { ok: true }, 'success', 'Update succeeded', [0, 0, 0], 'Update completed'],
    ['failed with a warning only', { ok: false, targets: [t('warning')] }, 'warning', 'Update completed with warnings', [0, 1, 0],
      'Update completed: 0 succeeded, 1 with warnings'],
    ['mixed', { ok: false, targets: [t('success', 'a'), t('error', 'b'), t('success', 'c'), t('info', 'd')] }, 'error', 'Update failed', [2, 0, 1],
      'Update completed: 2 succeeded, 1 failed'],
    ['unknown outcome', { ok: false, outcomeUnknown: true }, 'warning', 'Outcome unknown', [0, 0, 0], 'Update: outcome unknown'],
  ])('run light, counts and announcement: %s', (_n, r, kind, label, [success, warning, error], said) => {
    expect(runLight(r)).toEqual({ kind, label });
    expect(severityCounts(r)).toEqual({ success, warning, error });
    expect(runAnnouncement(r, 'Update')).toBe(said);
  });
});

function state(patch: Partial<ViewState>): ViewState {
  return { ...freshState({ host: 'a' }), ...patch };
}

describe('runGate', () => {
  const cfg = testConfig();
  it.each<[string, Partial<ViewState>, WorkflowConfig, boolean, string]>([
    ['passed preview', { preview: { ok: true } }, cfg, false, ''],
    ['failed preview', { preview: { ok: false } }, cfg, true, RUN_TIP_FAILED],
    ['cancelled preview', { preview: { ok: false, cancelled: true } }, cfg, true, RUN_TIP_FAILED],
    ['disableRun', { preview: { ok: true } }, testConfig({ disableRun: () => true }), true, RUN_TIP_WARNING],
    // Any screen's preview: the engine itself keeps Run off while the systems are busy.
    ['systems busy', { preview: { ok: true, targetsBusy: 'A secure erase is running on a.' } },
      testConfig({ disableRun: () => true }), true, 'A secure erase is running on a.'],
    ['systems free', { preview: { ok: true, targetsBusy: '' } }, cfg, false, ''],
    ['preview running', { preview: { ok: true }, previewInProgress: true }, cfg, true, ''],
  ])('%s', (_n, patch, c, disabled, tip) => {
    const g = runGate(c, state(patch));
    expect([g.runDisabled, g.runTip, g.retryVisible]).toEqual([disabled, tip, false]);
  });

  it('settings changed since the run block Run and Retry until a new dry run of the changed request', () => {
    const runReq = { host: 'a' };
    const s = state({ preview: { ok: true }, runResult: { ok: false }, reqSnapshotAtLastRun: reqJson(runReq), reqSnapshotAtPreview: reqJson(runReq) });
    expect(runGate(cfg, s)).toMatchObject({ runDisabled: false, retryVisible: true, retryDisabled: false });
    s.req = { host: 'b' };
    expect(runGate(cfg, s)).toMatchObject({ runDisabled: true, runTip: RUN_TIP_CHANGED, retryDisabled: true, retryTip: RETRY_TIP_CHANGED });
    s.reqSnapshotAtPreview = reqJson(s.req);
    expect(runGate(cfg, s)).toMatchObject({ runDisabled: false, retryDisabled: true, retryTip: RETRY_TIP_CHANGED });
  });
});

describe('errorCardPlan', () => {
  const cfg = testConfig({ errorCardTitle: (step) => `Failed at ${step}` });
  const info = (message: string) => ({ message, severity: 'info' });
  const err = (message: string) => ({ message, severity: 'error' });

  it('is empty unless the status is an error', () => {
    expect(errorCardPlan(cfg, state({ step: 'preview', preview: { ok: false, error: 'x' }, status: 'x' }))).toEqual([]);
  });

  it('all-info errors of a failed run: a blocking card with the last, then one information card', () => {
    const runResult: RunResponse = { ok: false, errors: [info('first'), info('second')], output: 'console' };
    const plan = errorCardPlan(cfg, state({ step: 'result', runResult, status: 'x', statusError: true }));
    expect(plan).toEqual([
      { kind: 'error', title: 'Failed at result', errors: [{ message: 'second', severity: 'error' }], rawOutput: '' },
      { kind: 'info', title: 'Update process information', errors: [info('first'), info('second')], rawOutput: '' },
    ]);
  });

  it('splits consecutive runs and attaches raw output to the first blocking card only when not shown elsewhere', () => {
    const preview: PreviewResponse = { ok: false, errors: [err('a'), info('i'), err('b')] };
    const hidden = errorCardPlan(cfg, state({ step: 'preview', preview, status: 'a', statusError: true, liveOutput: '' }));
    expect(hidden.map((c) => [c.kind, c.errors.length, c.rawOutput])).toEqual([
      ['error', 1, ''],
      ['info', 1, ''],
      ['error', 1, ''],
    ]);
    const fwState = state({ step: 'form', status: 'x', statusError: true });
    fwState.req = { firmwareListErrors: [err('list failed')], firmwareListOutput: 'raw text' };
    const form = errorCardPlan(cfg, fwState);
    expect(form).toEqual([{ kind: 'error', title: 'Failed at action', errors: [err('list failed')], rawOutput: 'raw text' }]);
  });

  it('a status of the view\'s own shows as a card beside a preview without errors', () => {
    const plan = errorCardPlan(testConfig(), state({ step: 'preview', preview: { ok: true }, status: 'Unable to cancel operation.', statusError: true }));
    expect(plan).toEqual([{ kind: 'error', title: 'Operation failed', errors: [err('Unable to cancel operation.')], rawOutput: '' }]);
  });
});

describe('keys and login text', () => {
  it('collects operation keys with the preview key evaluated for the request', () => {
    const cfg = testConfig({
      operationKeys: ['a:preview'],
      previewOperationKey: (r) => (r['decom'] ? 'd:preview' : 'a:preview'),
      firmwareOperationKey: 'a:firmware',
    });
    expect([...operationKeySet(cfg, { decom: true })].sort()).toEqual(['a:firmware', 'a:preview', 'd:preview']);
  });

  it.each<[string, Partial<ViewState>, Record<string, unknown>, string]>([
    ['error status', { status: 'Login required', statusError: true }, {}, 'Login required'],
    ['plain status', { status: 'Completed.' }, {}, ''],
    ['failed preview message', { preview: { ok: false, errors: [{ message: '' }, { message: 'token expired, login' }] } }, {}, 'token expired, login'],
    ['bundle load login error', {}, { bundleLoadError: 'please login' }, 'please login'],
    ['other bundle error', {}, { bundleLoadError: 'disk full' }, ''],
  ])('%s', (_n, patch, req, expected) => {
    const s = state(patch);
    s.req = req;
    expect(loginRetryText(s, (x) => /login/i.test(x))).toBe(expected);
  });
});

describe('firmware-list field', () => {
  it.each<[string, unknown, boolean, string, string[]]>([
    ['loading', { BIOS: true }, true, 'Loading firmware types…', []],
    ['empty', {}, false, 'No firmware types yet. Tap Refresh.', []],
    ['not a map', ['BIOS'], false, 'No firmware types yet. Tap Refresh.', []],
    ['sorted, checked when true', { NIC: false, BMC: true, BIOS: 'true' }, false, '', ['BIOS:false', 'BMC:true', 'NIC:false']],
  ])('%s', (_n, value, busy, message, names) => {
    const c = firmwareChoices(value, busy);
    expect(c.message).toBe(message);
    expect(c.names.map((n) => `${n.name}:${n.checked}`)).toEqual(names);
  });
});

describe('next steps', () => {
  const withSuccess = testConfig({
    successAction: (r) => (r['continue'] ? { label: 'Continue update session' } : undefined),
    listRun: (r) => r['list'] === true,
    retryFailedSystems: async () => ({ error: 'unused' }),
  });
  const list = [t('error', 'a'), t('success', 'b'), t('warning', 'c')];
  it.each<[string, RunResponse, Record<string, unknown>, string[]]>([
    ['a continuing run: Done first, Retry after it', { ok: true, continuing: true }, {}, ['done', 'retry']],
    ['a continuing run that left a session: its action', { ok: true, continuing: true }, { continue: true }, ['success-action']],
    ['a list with failed and other systems: the failed ones first', { ok: false, targets: list }, { list: true }, ['retry-failed', 'retry', 'review-settings']],
    ['a list where every system failed: Retry', { ok: false, targets: [t('error', 'a'), t('error', 'b')] }, { list: true }, ['retry', 'review-settings']],
    ['one system is no list', { ok: false, targets: list }, {}, ['retry', 'review-settings']],
    ['success with an action', { ok: true, output: 'x' }, { continue: true }, ['success-action', 'view-console']],
    ['success without one', { ok: true }, {}, ['start-over']],
    ['failure', { ok: false, output: 'x' }, {}, ['retry', 'review-settings', 'view-console']],
    ['unknown outcome: no Retry', { ok: false, outcomeUnknown: true, output: 'x' }, {}, ['review-settings', 'view-console']],
  ])('%s', (_n, runResult, req, expected) => {
    const s = state({ runResult });
    s.req = req;
    expect(nextSteps(withSuccess, s)).toEqual(expected);
  });

  it.each<[string, RunResponse, Record<string, unknown>, string]>([
    ['a continuing run', { ok: true, continuing: true }, {}, 'The update continues in another stage on its own. Start the update again anyway?'],
    ['a list with systems that succeeded', { ok: false, targets: list }, { list: true }, 'Retry the update of all 3 systems? 2 systems succeeded and would be flashed again.'],
    ['a plain failure', { ok: false, targets: list }, {}, ''],
  ])('Retry asks after %s', (_n, runResult, req, question) => {
    const s = state({ runResult });
    s.req = req;
    expect(retryQuestion(withSuccess, s)).toBe(question);
  });
});
