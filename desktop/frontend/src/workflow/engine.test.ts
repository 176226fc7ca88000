import { describe, expect, it, vi } from 'vitest';
import { UNKNOWN_OUTCOME_MESSAGE } from './engine';
import { harness, settle, type Harness } from './test-harness';
import type { WorkflowConfig } from './types';

/** Fills the form and reaches the preview step with a preview in flight. */
async function startPreview(h: Harness): Promise<void> {
  h.engine.s.req['host'] = '10.0.0.5';
  h.engine.s.req['password'] = 'secret';
  h.engine.s.formStepIdx = 1;
  void h.engine.preview();
  await settle();
}

async function passedPreview(h: Harness): Promise<void> {
  await startPreview(h);
  h.previews.at(-1)!.resolve({ ok: true, preview: 'plan' });
  await settle();
}

describe('preview', () => {
  it('holds the navigation lock while running, shows live output and keeps the answer', async () => {
    const h = harness();
    await startPreview(h);
    expect(h.locksTaken).toEqual([{ tabId: 'secure-erase', kind: 'preview' }]);
    expect(h.heldLock()).not.toBe(0);
    expect(h.engine.s).toMatchObject({ step: 'preview', previewInProgress: true });
    h.emit('t:preview-output', ['line 1\n']);
    expect(h.engine.s.preview?.preview).toBe('line 1\n');
    h.previews[0]!.resolve({ ok: true, preview: '' });
    await settle();
    expect(h.heldLock()).toBe(0);
    expect(h.listenerCount('t:preview-output')).toBe(0);
    // An empty preview text is filled from what streamed in.
    expect(h.engine.s.preview).toEqual({ ok: true, preview: 'line 1\n' });
    expect(h.engine.s.previewInProgress).toBe(false);
  });

  it.each([
    ['the answer\'s error', { ok: false, error: 'bad list', preview: 'text' }, 'bad list'],
    ['the preview text', { ok: false, preview: 'only text' }, 'only text'],
    ['"Preview failed"', { ok: false }, 'Preview failed'],
  ])('a failed preview shows %s as an error status', async (_n, answer, status) => {
    const h = harness();
    await startPreview(h);
    h.previews[0]!.resolve(answer);
    await settle();
    expect(h.engine.s).toMatchObject({ status, statusError: true, step: 'preview' });
  });

  it('an answer that comes before the last output event shows the whole output, not the streamed part', async () => {
    const h = harness();
    await startPreview(h);
    h.emit('t:preview-output', ['line 1\n']);
    h.previews[0]!.resolve({ ok: true, preview: 'line 1\nline 2\n' });
    await settle();
    expect(h.engine.s.previewOutput).toBe('line 1\nline 2\n');
    void h.engine.run();
    await settle();
    h.emit('t:run-output', 'step 1\n');
    h.runs[0]!.resolve({ ok: true, output: 'step 1\nstep 2\n', targets: [{ targetId: 'a', severity: 'success' }] });
    await settle();
    expect(h.engine.s.lastRunConsoleOutput).toBe('step 1\nstep 2\n');
  });

  it('a thrown preview keeps the streamed output and shows the exception', async () => {
    const h = harness();
    await startPreview(h);
    h.emit('t:preview-output', 'partial');
    h.previews[0]!.reject(new Error('bridge down'));
    await settle();
    expect(h.engine.s.preview).toEqual({ ok: false, preview: 'partial', error: 'bridge down' });
    expect(h.engine.s).toMatchObject({ status: 'bridge down', statusError: true });
  });

  it('validation stops the preview on the form with the message', async () => {
    const h = harness({ validateFormStep: (id, r) => (id === 'details' && !r['host'] ? 'Host is required.' : undefined) });
    h.engine.s.formStepIdx = 1;
    await h.engine.preview();
    expect(h.previews).toHaveLength(0);
    expect(h.engine.s).toMatchObject({ step: 'form', status: 'Host is required.', statusError: true });
  });

  it('a declined recovery keeps the failed preview; an accepted one patches the request and returns to its step', async () => {
    const entered: string[] = [];
    const recovery = { patch: { host: 'fixed' }, targetFormStepId: 'action', statusMessage: 'Switched.', confirmationMessage: 'Use OOB?' };
    for (const accept of [false, true]) {
      const h = harness({
        recoverPreviewFailure: () => recovery,
        onFormStepEnter: (id) => entered.push(id),
      });
      h.setConfirm(accept);
      await startPreview(h);
      h.previews[0]!.resolve({ ok: false, error: 'interface failed' });
      await settle();
      expect(h.confirms[0]).toEqual({
        message: 'Use OOB?',
        o: { title: 'Switch interface?', confirmLabel: 'Switch interface', cancelLabel: 'Stay on Preview' },
      });
      if (!accept) {
        expect(h.engine.s).toMatchObject({ step: 'preview', status: 'interface failed', statusError: true });
        expect(h.engine.s.preview?.ok).toBe(false);
      } else {
        expect(h.engine.s).toMatchObject({ step: 'form', formStepIdx: 0, preview: null, status: 'Switched.', statusError: false });
        expect(h.engine.s.req['host']).toBe('fixed');
        expect(entered).toEqual(['action']);
      }
    }
  });
});

describe('cancel', () => {
  it('before the identifier arrived: cancelled at once, lock released, the operation cancelled when its id arrives', async () => {
    const h = harness();
    await startPreview(h);
    await h.engine.cancel();
    expect(h.calls).toEqual([]);
    expect(h.heldLock()).toBe(0);
    expect(h.engine.s.preview).toMatchObject({ ok: false, cancelled: true });
    expect(h.engine.s.previewInProgress).toBe(false);
    h.emit('operation:started', 42, 't:preview');
    await settle();
    expect(h.calls).toEqual([{ op: 'CancelOperation', args: [42] }]);
    // The cancelled preview's late answer changes nothing.
    h.previews[0]!.resolve({ ok: true, preview: 'late' });
    await settle();
    expect(h.engine.s.preview).toMatchObject({ ok: false, cancelled: true });
    // Nor does a second started event, once the pending cancel was used.
    h.emit('operation:started', 43, 't:preview');
    await settle();
    expect(h.calls).toHaveLength(1);
  });

  it('a pending cancel ends with its preview: a later preview of the same key is not cancelled', async () => {
    const h = harness();
    await startPreview(h);
    await h.engine.cancel();
    h.previews[0]!.resolve({ ok: false, cancelled: true });
    await settle();
    await passedPreview(h);
    h.emit('operation:started', 7, 't:preview');
    expect(h.calls).toEqual([]);
  });

  it('with a known identifier calls CancelOperation; the lock is released before the answer', async () => {
    const h = harness();
    let answer!: (v: unknown) => void;
    h.callAnswers.set('CancelOperation', () => new Promise((r) => (answer = r)));
    await startPreview(h);
    h.emit('operation:started', 9, 't:preview');
    expect(h.engine.s.activeOperationId).toBe(9);
    const done = h.engine.cancel();
    expect(h.engine.s.cancelPending).toBe(true);
    expect(h.heldLock()).toBe(0);
    // A second click while pending does nothing.
    await h.engine.cancel();
    answer({ ok: false, error: 'operation not found or already completed' });
    await done;
    expect(h.calls).toEqual([{ op: 'CancelOperation', args: [9] }]);
    expect(h.engine.s).toMatchObject({
      status: 'operation not found or already completed',
      statusError: true,
      cancelPending: false,
      activeOperationId: 0,
    });
    expect(h.engine.s.preview?.cancelled).toBe(true);
  });

  it('a thrown cancel shows "Unable to cancel operation."', async () => {
    const h = harness();
    h.callAnswers.set('CancelOperation', () => Promise.reject(new Error('x')));
    await startPreview(h);
    h.emit('operation:started', 9, 't:preview');
    await h.engine.cancel();
    expect(h.engine.s.status).toBe('Unable to cancel operation.');
  });
});

describe('operation identifiers', () => {
  it.each([
    ['another key', 5, 'remote-update:preview', true, 0],
    ['identifier 0', 0, 't:preview', true, 0],
    ['no preview in flight', 5, 't:preview', false, 0],
    ['its own preview', 5, 't:preview', true, 5],
  ])('%s', async (_n, id, key, inFlight, expected) => {
    const h = harness();
    if (inFlight) await startPreview(h);
    h.emit('operation:started', id, key);
    expect(h.engine.s.activeOperationId).toBe(expected);
  });

  it('keeps the first identifier of its preview', async () => {
    const h = harness();
    await startPreview(h);
    h.emit('operation:started', 5, 't:preview');
    h.emit('operation:started', 6, 't:preview');
    expect(h.engine.s.activeOperationId).toBe(5);
  });

  it('subscribes to nothing without keys', () => {
    const h = harness({ previewOperationKey: undefined });
    expect(h.listenerCount('operation:started')).toBe(0);
  });
});

describe('run', () => {
  it.each([
    ['no preview', null],
    ['a failed preview', { ok: false }],
    ['a cancelled preview', { ok: false, cancelled: true }],
  ])('is refused without a passed preview: %s', async (_n, preview) => {
    const h = harness();
    h.engine.s.step = 'preview';
    h.engine.s.preview = preview;
    await h.engine.run();
    expect(h.confirms).toEqual([]);
    expect(h.runs).toEqual([]);
  });

  it('disableRun blocks with the warning status', async () => {
    const h = harness({ disableRun: () => true });
    await passedPreview(h);
    await h.engine.run();
    expect(h.confirms).toEqual([]);
    expect(h.engine.s).toMatchObject({ status: 'Please resolve the preview warning before running.', statusError: true });
  });

  it('confirms once for a double click, runs, and records the snapshot', async () => {
    const h = harness({ runConfirmVariant: 'danger', runConfirmMessage: (r) => `Erase ${String(r['host'])}?` });
    await passedPreview(h);
    void h.engine.run();
    void h.engine.run();
    await settle();
    expect(h.confirms).toEqual([
      { message: 'Erase 10.0.0.5?', o: { title: 'Test Flow', confirmLabel: 'Run', cancelLabel: 'Cancel', variant: 'danger' } },
    ]);
    expect(h.locksTaken.at(-1)).toEqual({ tabId: 'secure-erase', kind: 'run' });
    h.emit('t:run-output', 'erasing');
    h.runs[0]!.resolve({ ok: true, targets: [{ targetId: 'a', severity: 'success' }] });
    await settle();
    expect(h.runs).toHaveLength(1);
    expect(h.engine.s).toMatchObject({ step: 'result', runInProgress: false, status: '', statusError: false, announcement: 'Update completed: 1 succeeded', lastRunConsoleOutput: 'erasing' });
    expect(h.engine.s.runResult?.output).toBe('erasing');
    expect(JSON.parse(h.engine.s.reqSnapshotAtLastRun)).toMatchObject({ host: '10.0.0.5' });
    expect(h.heldLock()).toBe(0);
  });

  it('a declined confirmation starts nothing', async () => {
    const h = harness();
    await passedPreview(h);
    h.setConfirm(false);
    await h.engine.run();
    expect(h.runs).toEqual([]);
    expect(h.engine.s.step).toBe('preview');
  });

  it('a thrown run is an unknown outcome, not a failure of the tool', async () => {
    const h = harness();
    await passedPreview(h);
    void h.engine.run();
    await settle();
    h.emit('t:run-output', 'erasing 40 %');
    h.runs[0]!.reject(new Error('connection reset'));
    await settle();
    const r = h.engine.s.runResult!;
    expect(r).toMatchObject({ ok: false, outcomeUnknown: true, output: 'erasing 40 %', error: 'connection reset' });
    expect(r.errors?.[0]?.message).toContain(UNKNOWN_OUTCOME_MESSAGE);
    expect(r.errors?.[0]?.instruction).toMatch(/log files/);
    expect(h.engine.s).toMatchObject({ statusError: true, runInProgress: false });
  });

  it('a failed answer shows its error, else its output, else "Run failed"', async () => {
    for (const [answer, status] of [
      [{ ok: false, error: 'exit 45' }, 'exit 45'],
      [{ ok: false, output: 'console' }, 'console'],
      [{ ok: false }, 'Run failed'],
    ] as const) {
      const h = harness();
      await passedPreview(h);
      void h.engine.run();
      await settle();
      h.runs[0]!.resolve({ ...answer });
      await settle();
      expect(h.engine.s.status).toBe(status);
    }
  });

  it('runNow skips the dry-run gate and uses its own confirmation texts', async () => {
    const h = harness();
    void h.engine.view.runNow({ message: 'Continue?', title: 'Continue Session', okLabel: 'Continue' });
    await settle();
    expect(h.confirms[0]).toMatchObject({ message: 'Continue?', o: { title: 'Continue Session', confirmLabel: 'Continue' } });
    expect(h.runs).toHaveLength(1);
  });
});

describe('navigation and the request', () => {
  it('Next validates, asks onFormStepNext and enters the next step', async () => {
    const entered: string[] = [];
    let allow = false;
    const h = harness({
      validateFormStep: (_id, r) => (r['erase'] === undefined ? 'choose' : undefined),
      onFormStepNext: async () => allow,
      onFormStepEnter: (id) => entered.push(id),
    });
    await h.engine.next();
    expect(h.engine.s.formStepIdx).toBe(0);
    allow = true;
    await h.engine.next();
    expect(h.engine.s.formStepIdx).toBe(1);
    expect(entered).toEqual(['details']);
  });

  it('lockFormNext blocks Next and Preview; loadInProgress blocks Back and shows Cancel', async () => {
    let locked = true;
    const h = harness({ lockFormNext: () => locked, loadInProgress: () => locked });
    await h.engine.next();
    expect(h.engine.s.formStepIdx).toBe(0);
    h.engine.s.formStepIdx = 1;
    await h.engine.preview();
    expect(h.previews).toHaveLength(0);
    h.engine.back();
    expect(h.engine.s.formStepIdx).toBe(1);
    expect(h.engine.cancelVisible()).toBe(true);
    locked = false;
    h.engine.back();
    expect(h.engine.s.formStepIdx).toBe(0);
    expect(h.engine.cancelVisible()).toBe(false);
  });

  it('a rerender field resets hidden fields so a hidden overwrite is never sent', () => {
    const h = harness();
    h.engine.s.req['overwrite'] = true;
    h.engine.setField('erase', true, { commit: true });
    expect(h.engine.s.req).toMatchObject({ erase: true, overwrite: false });
  });

  it('a field change abandons a background load of the view', () => {
    const changed: string[] = [];
    const h = harness({ onFieldChange: (id) => changed.push(id) });
    const token = h.engine.view.beginOperation();
    h.engine.setField('erase', true, { commit: true });
    expect(h.engine.view.isActiveOperation(token)).toBe(false);
    h.engine.setField('host', 'x', { commit: false });
    expect(changed).toEqual(['erase']);
  });

  it('a rerender field marked keepsLoad leaves a background load running', () => {
    const h = harness();
    h.engine.cfg = { ...h.engine.cfg, fields: h.engine.cfg.fields.map((f) => (f.id === 'erase' ? { ...f, keepsLoad: true } : f)) };
    const token = h.engine.view.beginOperation();
    h.engine.setField('erase', true, { commit: true });
    expect(h.engine.view.isActiveOperation(token)).toBe(true);
    expect(h.engine.s.req).toMatchObject({ erase: true, overwrite: false });
  });

  it('Done, Start over and a success action forget the password; Home keep keeps the request', async () => {
    const h = harness({ successAction: () => ({ label: 'Continue', patch: { host: 'next' } }) });
    await passedPreview(h);
    h.engine.done();
    expect(h.engine.s).toMatchObject({ step: 'form', formStepIdx: 0, preview: null, runResult: null });
    expect(h.engine.s.req).toMatchObject({ host: '10.0.0.5', password: '' });

    await passedPreview(h);
    h.engine.applySuccessAction({ host: 'next' });
    expect(h.engine.s.req).toMatchObject({ host: 'next', password: '' });

    await passedPreview(h);
    h.engine.home(false);
    expect(h.engine.s).toMatchObject({ step: 'form', preview: null, liveOutput: '' });
    expect(h.engine.s.req).toMatchObject({ host: '10.0.0.5', password: 'secret' });
    h.engine.home(true);
    expect(h.engine.s.req).toEqual({ erase: false, host: '', password: '', overwrite: false, rcFile: './rc.xml' });
  });

  it('Home does nothing while a preview runs', async () => {
    const h = harness();
    await startPreview(h);
    h.engine.home(true);
    expect(h.engine.s.step).toBe('preview');
  });

  it('an extra action gets the cleaned request and the view', async () => {
    const run = vi.fn();
    const h = harness({ extraActions: [{ id: 'refresh', label: 'Refresh', run }] });
    h.engine.s.req['erase'] = true;
    h.engine.s.req['overwrite'] = true;
    await h.engine.extraAction('refresh');
    expect(run).toHaveBeenCalledWith(expect.objectContaining({ overwrite: false }), h.engine.view);
  });

  it('Review settings returns to the preview with the previous attempt', async () => {
    const h = harness();
    await passedPreview(h);
    void h.engine.run();
    await settle();
    h.runs[0]!.resolve({ ok: false, error: 'failed' });
    await settle();
    h.engine.reviewSettings();
    expect(h.engine.s).toMatchObject({ step: 'preview', status: '' });
    expect(h.engine.s.runResult?.ok).toBe(false);
  });
});

describe('required fields', () => {
  it('an empty required field of the step stops Preview before any call, named in the message and marked', async () => {
    const h = harness({
      fields: [
        { id: 'host', label: 'BMC IP', formStep: 'details', required: true },
        { id: 'password', kind: 'password', formStep: 'details', required: (r) => r['erase'] === true },
      ],
    });
    h.engine.s.formStepIdx = 1;
    h.engine.s.req['host'] = '  ';
    await h.engine.preview();
    expect(h.previews).toHaveLength(0);
    expect(h.engine.s).toMatchObject({ step: 'form', status: 'BMC IP is required.', statusError: true, invalidField: 'host' });

    // Typing alone keeps the mark; the committed value clears it with the message.
    h.engine.setField('host', '10.0.0.5', { commit: false });
    expect(h.engine.s.invalidField).toBe('host');
    h.engine.setField('host', '10.0.0.5', { commit: true });
    expect(h.engine.s).toMatchObject({ status: '', statusError: false, invalidField: '' });
    // A field required only for another choice does not stop the step.
    void h.engine.preview();
    await settle();
    expect(h.previews).toHaveLength(1);
  });

  it('the configuration\'s own check speaks first', async () => {
    const h = harness({
      fields: [{ id: 'host', label: 'BMC IP', formStep: 'action', required: true }],
      validateFormStep: () => 'Choose an action first.',
    });
    await h.engine.next();
    expect(h.engine.s).toMatchObject({ formStepIdx: 0, status: 'Choose an action first.', invalidField: '' });
  });
});

describe('login-error retry', () => {
  it('clears a login status and the results, resetting the bundle load keys the request has', async () => {
    const cfg: Partial<WorkflowConfig> = {
      initial: { rcFile: './rc.xml', bundleLoadStatus: 'error', bundleLoadError: 'x', bundleLoadErrors: [{}], bundleLoadOutput: 'o' },
    };
    const h = harness(cfg);
    h.engine.s.preview = { ok: false, error: 'Please login via Backend Access tab first' };
    h.engine.s.status = 'Please login via Backend Access tab first';
    h.engine.s.statusError = true;
    await h.engine.loginRetry();
    expect(h.loginRetries).toEqual([{ rcPath: './rc.xml', text: 'Please login via Backend Access tab first' }]);
    expect(h.engine.s).toMatchObject({ status: '', statusError: false, preview: null });
    expect(h.engine.s.req).toEqual({ rcFile: './rc.xml', bundleLoadStatus: 'idle', bundleLoadError: '', bundleLoadErrors: [], bundleLoadOutput: '' });
    expect('bundlePrefetchError' in h.engine.s.req).toBe(false);
  });

  it('does not ask without a failure', async () => {
    const h = harness();
    await h.engine.loginRetry();
    expect(h.loginRetries).toEqual([]);
  });
});

describe('export report', () => {
  it('is offered only for a run recorded in the history and with a save picker', () => {
    const h = harness();
    h.engine.s.runResult = { ok: true };
    h.engine.svc.pickReportFile = async () => '/tmp/r.html';
    expect(h.engine.canExportReport()).toBe(false);
    h.engine.s.runResult = { ok: false, historyId: 'run-1' };
    expect(h.engine.canExportReport()).toBe(true);
    h.engine.svc.pickReportFile = undefined;
    expect(h.engine.canExportReport()).toBe(false);
  });

  it('saves once for a double click, says where, and sends nothing when the picker is closed', async () => {
    const h = harness();
    h.engine.s.runResult = { ok: true, historyId: 'run-1' };
    const picked: (string | undefined)[] = ['/tmp/r.html', undefined];
    h.engine.svc.pickReportFile = async () => picked.shift();
    h.callAnswers.set('GetRunRecord', () => ({ ok: true, record: { id: 'run-1', operation: 'remote-update', startedAt: '' } }));
    h.callAnswers.set('ExportRunReport', () => ({ ok: true }));
    await Promise.all([h.engine.exportReport(), h.engine.exportReport()]);
    expect(h.calls.filter((c) => c.op === 'ExportRunReport').map((c) => c.args)).toEqual([
      [{ id: 'run-1', format: 'html', path: '/tmp/r.html', overwrite: false, operatorName: '', organisation: '' }],
    ]);
    expect(h.engine.reportFor().message).toBe('Report saved to /tmp/r.html');
    expect(h.engine.reportFor().busy).toBe(false);

    await h.engine.exportReport();
    expect(h.calls.filter((c) => c.op === 'ExportRunReport')).toHaveLength(1);
  });

  it('a failure is shown for its run only; a late answer never reaches a newer run', async () => {
    const h = harness();
    h.engine.s.runResult = { ok: true, historyId: 'run-1' };
    h.engine.svc.pickReportFile = async () => '/tmp/r.html';
    h.callAnswers.set('GetRunRecord', () => ({ ok: true, record: { id: 'run-1', operation: 'remote-update', startedAt: '' } }));
    h.callAnswers.set('ExportRunReport', () => ({ ok: false, error: 'disk full' }));
    await h.engine.exportReport();
    expect(h.engine.reportFor().error).toBe('disk full');

    let answer!: (v: unknown) => void;
    h.callAnswers.set('ExportRunReport', () => new Promise((r) => (answer = r)));
    const pending = h.engine.exportReport();
    await settle();
    h.engine.s.runResult = { ok: true, historyId: 'run-2' };
    answer({ ok: true });
    await pending;
    expect(h.engine.reportFor()).toMatchObject({ busy: false, message: '', error: '' });
  });
});

describe('list runs', () => {
  const listCfg = (written: string[][]) => ({
    listRun: () => true,
    liveSystems: (_r: unknown, p: { targets?: { targetId: string }[] } | null) => (p?.targets ?? []).map((x) => x.targetId),
    retryFailedSystems: async (_r: unknown, failed: string[]) => {
      written.push(failed);
      return { patch: { list: '/w/list.txt.retry-x.txt' }, message: 'Retry list of the 1 failed systems: /w/list.txt.retry-x.txt.' };
    },
  });

  it('follows each system of the run in its live output, then retries the failed one after its dry run', async () => {
    const written: string[][] = [];
    const h = harness(listCfg(written) as Partial<WorkflowConfig>);
    await startPreview(h);
    h.previews[0]!.resolve({ ok: true, preview: 'plan', targets: [{ targetId: 'a', severity: 'success' }, { targetId: 'b', severity: 'success' }] });
    await settle();
    void h.engine.run();
    await settle();
    expect(h.engine.s.liveProgress?.rows().map((r) => r.state)).toEqual(['waiting', 'waiting']);
    h.emit('t:run-output', ['--- TARGET: a ---\nStatus: FAILED\n']);
    expect(h.engine.s.liveProgress?.counts()).toEqual({ done: 1, failed: 1, total: 2 });
    h.runs[0]!.resolve({ ok: false, targets: [{ targetId: 'a', severity: 'error' }, { targetId: 'b', severity: 'success' }] });
    await settle();

    void h.engine.retryFailed();
    await settle();
    expect(written).toEqual([['a']]);
    expect(h.engine.s.req['list']).toBe('/w/list.txt.retry-x.txt');
    // A dry run of the new list comes first, whatever the last preview said.
    expect(h.engine.s).toMatchObject({ step: 'preview', previewInProgress: true, notice: 'Retry list of the 1 failed systems: /w/list.txt.retry-x.txt.' });
    expect(h.previews).toHaveLength(2);
  });
});
