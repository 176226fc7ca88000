import { describe, expect, it } from 'vitest';
import { errorAreaPlan, footerButtons, ERROR_AREA_TITLE } from './frame';
import { RECENT_KEY } from './recent';
import { tick, wizardFixture } from './test-fixture';
import type { OperationError } from '../../ui/types';

const ids = (f: ReturnType<typeof wizardFixture>) =>
  footerButtons(f.wizard, f.sanitize.runButton()).map((b) => `${b.id}${b.disabled ? '(off)' : ''}`);

describe('start-up and mounting', () => {
  it.each([
    ['a message', { ValidateRcFileSelection: 'File not found' }, true],
    ['a failure', { ValidateRcFileSelection: () => { throw new Error('bridge down'); } }, true],
    ['an empty answer', {}, false],
  ])('the RC check with %s sets the callout: %s', async (_n, answers, missing) => {
    const f = wizardFixture(answers);
    await f.wizard.mount();
    expect(f.wizard.rcMissing).toBe(missing);
    expect(f.calls[0]).toEqual(['ValidateRcFileSelection', ['open', './orviksvcrc.xml']]);
  });

  it('applies remembered values on the first mount only', async () => {
    const f = wizardFixture();
    f.storage.set(RECENT_KEY, JSON.stringify({ sanitizeIsSingle: false }));
    await f.wizard.mount();
    expect(f.wizard.s.sanitize.isSingle).toBe(false);
    f.wizard.s.sanitize.isSingle = true;
    await f.wizard.mount();
    expect(f.wizard.s.sanitize.isSingle).toBe(true);
  });

  it('takes non-empty interface lists and keeps the built-in ones otherwise', async () => {
    const f = wizardFixture({ GetRemoteUpdateInterfaceLists: { nonCMM: ['OOB', 'X'], cmm: [] } });
    const builtInCmm = [...f.wizard.interfaceLists.cmm];
    await f.wizard.load();
    expect(f.wizard.interfaceLists.nonCmm).toEqual(['OOB', 'X']);
    expect(f.wizard.interfaceLists.cmm).toEqual(builtInCmm);
    expect(f.opsCalled()).toEqual(['GetRemoteUpdateInterfaceLists']);
    expect(f.authCalls()).toBe(1);

    const broken = wizardFixture({ GetRemoteUpdateInterfaceLists: () => { throw new Error('x'); } });
    await broken.wizard.load();
    expect(broken.wizard.interfaceLists.nonCmm).toContain('(Multi) No specific interface');
    expect(broken.wizard.auth?.loggedIn).toBe(false);
  });
});

describe('login state on redraw', () => {
  /** GetAuthState answers only when the test says so. */
  function deferredAuth() {
    const pending: Array<(v: unknown) => void> = [];
    const f = wizardFixture({ GetAuthState: () => new Promise((r) => pending.push(r)) });
    const answer = async (loggedIn: boolean) => {
      pending.shift()?.({ loggedIn, isAdmin: false });
      for (let i = 0; i < 5; i++) await tick();
    };
    return { f, pending, answer };
  }

  it('a burst of redraws sends one call at a time and one more after it', async () => {
    const { f, pending, answer } = deferredAuth();
    for (let i = 0; i < 10; i++) f.wizard.redraw();
    expect(f.authCalls()).toBe(1);
    await answer(false);
    expect(f.authCalls()).toBe(2); // the burst wanted a fresher state than the first call's
    await answer(false);
    expect(f.authCalls()).toBe(2);
    expect(pending).toHaveLength(0);
    expect(f.redraws()).toBe(10); // nothing changed: no extra draw
  });

  it('a change of the logged-in flag draws once more without asking again', async () => {
    const { f, answer } = deferredAuth();
    f.wizard.redraw();
    await answer(true);
    expect(f.wizard.auth?.loggedIn).toBe(true);
    expect(f.redraws()).toBe(2);
    expect(f.authCalls()).toBe(1);
    f.wizard.redraw();
    await answer(true);
    expect(f.redraws()).toBe(3);
    expect(f.authCalls()).toBe(2);
  });

  it('a failed call keeps the last state and a later redraw asks again', async () => {
    let fail = false;
    const f = wizardFixture({
      GetAuthState: () => {
        if (fail) throw new Error('bridge down');
        return { loggedIn: true };
      },
    });
    await f.wizard.refreshAuth();
    fail = true;
    await f.wizard.refreshAuth();
    expect(f.wizard.auth?.loggedIn).toBe(true);
    fail = false;
    f.wizard.redraw();
    await tick();
    expect(f.authCalls()).toBe(3);
  });
});

describe('task choice and Home', () => {
  function entered(f: ReturnType<typeof wizardFixture>) {
    f.wizard.chooseTask('sanitize');
    f.sanitize.chooseScope(true);
    f.sanitize.update({ bmcIp: '10.0.0.5', bmcUsername: 'admin', bmcPassword: 'pw', rcFile: 'mine.xml' });
  }

  it('Home with keep clears passwords and the next choice keeps the rest', () => {
    const f = wizardFixture();
    entered(f);
    f.wizard.home(false);
    expect(f.wizard.s.task).toBe('');
    expect(f.wizard.s.sanitize.bmcPassword).toBe('');
    f.wizard.chooseTask('sanitize');
    expect(f.wizard.s.sanitizeStep).toBe('scope');
    expect(f.wizard.s.sanitize).toMatchObject({ bmcIp: '10.0.0.5', bmcUsername: 'admin', rcFile: 'mine.xml' });
    // The keep flag is one-shot.
    f.wizard.back();
    f.wizard.chooseTask('sanitize');
    expect(f.wizard.s.sanitize.bmcIp).toBe('');
  });

  it('Home with reset empties both tasks and forgets the remembered values', () => {
    const f = wizardFixture();
    entered(f);
    f.wizard.rememberValues();
    f.wizard.s.updateMode = 'Auto';
    f.wizard.home(true);
    expect(f.storage.has(RECENT_KEY)).toBe(false);
    expect(f.wizard.s.updateMode).toBe('OOB');
    f.wizard.chooseTask('sanitize');
    expect(f.wizard.s.sanitize).toMatchObject({ bmcIp: '', bmcPassword: '', rcFile: './orviksvcrc.xml' });
  });

  it('Home is refused while a preview runs', () => {
    const f = wizardFixture();
    entered(f);
    f.wizard.s.previewInProgress = true;
    f.wizard.home(true);
    expect(f.wizard.s.task).toBe('sanitize');
    expect(f.wizard.homeDisabled()).toBe(true);
  });

  it('Back on the first step drops the task and resets its state', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    f.wizard.s.sanitize.bmcIp = '1.2.3.4';
    f.wizard.back();
    expect(f.wizard.s.task).toBe('');
    expect(f.wizard.s.sanitize.bmcIp).toBe('');
  });
});

describe('footer', () => {
  it.each([
    ['scope', {}, ['back', 'next']],
    ['scope', { previewInProgress: true }, ['back(off)', 'cancel(off)', 'next(off)']],
    ['scope', { previewInProgress: true, activeOperationId: 4 }, ['back(off)', 'cancel', 'next(off)']],
    ['result', { running: false }, ['back', 'done']],
    ['result', { running: true }, ['back(off)', 'done(off)']],
  ] as const)('on %s with %o', (step, patch, want) => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    f.wizard.s.sanitizeStep = step;
    Object.assign(f.wizard.s, patch);
    expect(ids(f)).toEqual(want);
  });

  it('shows no footer before a task is chosen', () => {
    expect(ids(wizardFixture())).toEqual([]);
  });

  it('labels a pending cancel', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    Object.assign(f.wizard.s, { previewInProgress: true, activeOperationId: 3, cancelPending: true });
    const cancel = footerButtons(f.wizard, null).find((b) => b.id === 'cancel');
    expect(cancel).toEqual({ id: 'cancel', label: 'Cancelling…', disabled: true });
  });
});

describe('events', () => {
  it('takes an operation identifier only for known keys while waiting', async () => {
    const f = wizardFixture();
    await f.wizard.mount();
    f.wizard.chooseTask('sanitize');
    f.emit('operation:started', 5, 'secure-erase:preview');
    expect(f.wizard.s.activeOperationId).toBe(0);
    f.wizard.s.previewInProgress = true;
    f.emit('operation:started', 6, 'bundlesync:run');
    f.emit('operation:started', 0, 'secure-erase:preview');
    expect(f.wizard.s.activeOperationId).toBe(0);
    f.emit('operation:started', 7, 'decom-server:preview');
    expect(f.wizard.s.activeOperationId).toBe(7);
  });

  it('streams only the run output of the operation that runs', async () => {
    const f = wizardFixture();
    await f.wizard.mount();
    f.wizard.s.running = true;
    f.wizard.runOutputEvent = 'secure-erase:run-output';
    f.emit('decom-server:run-output', 'other');
    expect(f.wizard.s.liveRunOutput).toBe('');
    f.emit('secure-erase:run-output', 'line 1\nline 2');
    expect(f.wizard.s.liveRunOutput).toBe('line 1\nline 2');
    f.wizard.s.running = false;
    f.emit('secure-erase:run-output', 'late');
    expect(f.wizard.s.liveRunOutput).toBe('line 1\nline 2');
  });
});

describe('cancel', () => {
  it('a failed cancel ends the wait and the late answer is dropped', async () => {
    const f = wizardFixture({ BuildSecureErasePreview: { ok: true, diskListPlan: [] }, CancelOperation: { ok: false, error: 'unknown id' } });
    await f.wizard.mount();
    f.wizard.chooseTask('sanitize');
    f.wizard.s.sanitizeStep = 'action';
    f.wizard.s.sanitize.bmcIp = '10.0.0.5';
    f.sanitize.chooseBranch('disk-list');
    f.hold(true);
    const next = f.sanitize.next();
    await tick();
    f.emit('operation:started', 9, 'secure-erase:preview');
    f.hold(false);
    await f.wizard.cancel();
    expect(f.calls.at(-1)).toEqual(['CancelOperation', [9]]);
    expect(f.wizard.s).toMatchObject({ previewInProgress: false, cancelPending: false, activeOperationId: 0, status: '' });
    f.release();
    await next;
    expect(f.wizard.s.preview).toBeNull();
    expect(f.wizard.s.sanitizeStep).toBe('action');
    expect(f.log.filter((l) => l === 'unlock')).toHaveLength(1);
  });

  it('does nothing before an identifier arrived', async () => {
    const f = wizardFixture();
    f.wizard.s.previewInProgress = true;
    await f.wizard.cancel();
    expect(f.calls).toEqual([]);
  });
});

describe('error area', () => {
  it('shows a validation status as a card with the blocking title', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    f.wizard.s.sanitizeStep = 'target';
    f.wizard.setStatus('Provide a valid target IP or system list file.', true);
    const plan = errorAreaPlan(f.wizard, false);
    expect(plan.cards.map((c) => [c.title, c.errors[0]?.message])).toEqual([[ERROR_AREA_TITLE, 'Provide a valid target IP or system list file.']]);
  });

  it('prefers the run errors on the result step', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    f.wizard.s.sanitizeStep = 'result';
    f.wizard.s.runResult = { ok: false, error: 'Run failed', errors: [{ description: 'Disk failed', message: 'nvme1n1 failed', severity: 'error' }], output: 'raw' };
    f.wizard.setStatus('Run failed', true);
    const plan = errorAreaPlan(f.wizard, false);
    expect(plan.cards[0]?.errors[0]?.message).toBe('nvme1n1 failed');
    expect(plan.cards[0]?.title).toBe(ERROR_AREA_TITLE);
  });

  it('the existing-file warning stands alone', () => {
    const f = wizardFixture();
    f.wizard.setStatus('x', true);
    expect(errorAreaPlan(f.wizard, true)).toEqual({ warning: true, cards: [], actions: [] });
  });
});

describe('error area actions', () => {
  const labels = (f: ReturnType<typeof wizardFixture>) => errorAreaPlan(f.wizard, false).actions.map((a) => a.id);

  /** A secure erase on Confirmation with a passed preview, then a failed run. */
  async function failedErase(f: ReturnType<typeof wizardFixture>) {
    f.wizard.chooseTask('sanitize');
    f.sanitize.chooseScope(true);
    f.sanitize.update({ bmcIp: '10.0.0.5', bmcUsername: 'admin', bmcPassword: 'pw' });
    await f.sanitize.next();
    f.sanitize.chooseBranch('server-sanitize');
    f.sanitize.update({ diskListFile: 'd.json' });
    await f.sanitize.next();
    expect(f.wizard.s.sanitizeStep).toBe('confirm');
    await f.sanitize.run();
    expect(f.wizard.s.sanitizeStep).toBe('result');
  }

  it.each([
    ['a validation message', 'target', { status: 'Provide a valid target IP or system list file.' }, ['back', 'help']],
    ['a missing RC file', 'action', { status: 'Load or create an RC configuration file before continuing.' }, ['check-rc', 'back', 'help']],
    ['an RC path in an instruction', 'action', { status: 'x', errors: [{ message: 'Invalid value', instruction: 'Check orviksvcrc.xml.' }] }, ['check-rc', 'back', 'help']],
    ['an HTTP status', 'action', { status: 'x', errors: [{ message: 'Request failed', httpStatus: 401 }] }, ['check-connection', 'back', 'help']],
    ['an unreachable BMC', 'action', { status: 'x', errors: [{ message: 'Cannot connect to the BMC of 10.0.0.5.' }] }, ['check-connection', 'back', 'help']],
    ['a backend login message', 'action', { status: 'Not logged in to the backend.' }, ['check-connection', 'back', 'help']],
    ['a word that only contains "rc"', 'action', { status: 'Source folder missing' }, ['back', 'help']],
  ] as Array<[string, string, { status: string; errors?: OperationError[] }, string[]]>)('%s offers %s', (_name, step, o, expected) => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    f.wizard.s.sanitizeStep = step as 'target' | 'action';
    if (o.errors) f.wizard.s.preview = { ok: false, errors: o.errors };
    f.wizard.setStatus(o.status, true);
    expect(labels(f)).toEqual(expected);
  });

  it('no failure, no actions; a running step offers no Back', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    expect(errorAreaPlan(f.wizard, false).actions).toEqual([]);
    f.wizard.setStatus('Run failed', true);
    f.wizard.s.running = true;
    expect(labels(f)).toEqual(['help']);
  });

  it('a failed run offers Retry, which asks again and runs the same request', async () => {
    const f = wizardFixture({
      BuildSecureErasePreview: { ok: true, preview: 'p' },
      RunSecureErase: { ok: false, error: 'Disk nvme1n1 failed' },
    });
    await failedErase(f);
    const plan = errorAreaPlan(f.wizard, false);
    expect(plan.actions).toEqual([
      { id: 'retry', label: 'Retry' },
      { id: 'back', label: 'Back' },
      { id: 'help', label: 'Help' },
    ]);
    f.wizard.errorAction('retry');
    for (let i = 0; i < 5; i++) await tick();
    expect(f.log.filter((l) => l.startsWith('confirm danger [Confirm data sanitization]'))).toHaveLength(2);
    expect(f.calls.filter(([op]) => op === 'RunSecureErase')).toHaveLength(2);

    // A changed request disarms the run: no Retry to press, and pressing it does nothing.
    f.sanitize.update({ bmcIp: '10.0.0.6' });
    expect(labels(f)).not.toContain('retry');
    f.wizard.errorAction('retry');
    await tick();
    expect(f.calls.filter(([op]) => op === 'RunSecureErase')).toHaveLength(2);
  });

  it('a run that left disks not erased points at the Disk Result table', async () => {
    const disks = [
      { system: '10.0.0.5', disk: 'nvme0n1', serialNumber: 'S1', status: 'Success' },
      { system: '10.0.0.5', disk: 'nvme1n1', serialNumber: 'S2', status: 'Failed' },
    ];
    const f = wizardFixture({
      BuildSecureErasePreview: { ok: true, preview: 'p' },
      RunSecureErase: { ok: false, error: 'See the Disk Result table for the disks that were not erased.', diskResults: disks },
    });
    await failedErase(f);
    expect(labels(f)).toEqual(['retry', 'disk-result', 'back', 'help']);
    // Every disk erased: nothing to point at.
    f.wizard.s.runResult = { ...f.wizard.s.runResult!, diskResults: [disks[0]!] };
    expect(labels(f)).not.toContain('disk-result');
  });

  it('the other actions go to their tab, step back or start the tour', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    f.wizard.s.sanitizeStep = 'action';
    f.wizard.setStatus('Select an action.', true);
    f.wizard.errorAction('check-rc');
    f.wizard.errorAction('check-connection');
    f.wizard.errorAction('help');
    expect(f.log).toEqual(['tab rc-setting', 'tab backend-access', 'tour']);
    f.wizard.errorAction('back');
    expect(f.wizard.s).toMatchObject({ sanitizeStep: 'target', status: '', statusError: false });
  });
});

describe('result actions', () => {
  it('Done clears passwords, remembers values and drops the task', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    Object.assign(f.wizard.s.sanitize, { bmcIp: '10.0.0.5', bmcPassword: 'pw', diskListFile: 'out.json' });
    f.wizard.s.sanitizeStep = 'result';
    f.wizard.s.runResult = { ok: true };
    f.wizard.done();
    expect(f.wizard.s.task).toBe('');
    expect(f.wizard.s.runResult).toBeNull();
    expect(f.wizard.s.sanitize.bmcPassword).toBe('');
    const stored = f.storage.get(RECENT_KEY) ?? '';
    expect(JSON.parse(stored)).toMatchObject({ sanitizeDiskListFile: 'out.json' });
    expect(stored).not.toContain('pw"');
  });

  it('Run another system keeps the target step and drops the password', () => {
    const f = wizardFixture();
    f.wizard.chooseTask('sanitize');
    Object.assign(f.wizard.s.sanitize, { bmcIp: '10.0.0.5', bmcPassword: 'pw' });
    f.wizard.s.sanitizeStep = 'result';
    f.wizard.s.runResult = { ok: true };
    f.wizard.s.liveRunOutput = 'done';
    f.wizard.runAnother();
    expect(f.wizard.s).toMatchObject({ sanitizeStep: 'target', runResult: null, liveRunOutput: '' });
    expect(f.wizard.s.sanitize).toMatchObject({ bmcIp: '10.0.0.5', bmcPassword: '' });
  });
});
