import { describe, expect, it } from 'vitest';
import { BundleSync, type Deps } from './controller';

type Answer = unknown | ((...args: unknown[]) => unknown);

function fixture(answers: Record<string, Answer>, o: { confirm?: boolean; gate?: boolean; reportPath?: string } = {}) {
  const calls: Array<[string, unknown[]]> = [];
  const held: Array<() => void> = [];
  let hold = false;
  const log: string[] = [];
  const listeners = new Map<string, (...a: unknown[]) => void>();
  const deps: Deps = {
    async call<T>(op: string, ...args: unknown[]): Promise<T> {
      calls.push([op, args]);
      if (hold) await new Promise<void>((r) => held.push(r));
      const a = answers[op];
      if (a === undefined) throw new Error(`unexpected ${op}`);
      return (typeof a === 'function' ? (a as (...x: unknown[]) => unknown)(...args) : a) as T;
    },
    on(name, fn) {
      listeners.set(name, fn);
      log.push(`on ${name}`);
      return () => {
        listeners.delete(name);
        log.push(`off ${name}`);
      };
    },
    async confirmRun(forced, mirror) {
      log.push(`confirm ${forced ? 'danger' : 'plain'} ${mirror}`);
      return o.confirm ?? true;
    },
    lockNavigation: () => {
      log.push('lock');
      return 7;
    },
    unlockNavigation: (t) => log.push(`unlock ${t}`),
    requireBackendLogin: async () => {
      log.push('requireBackendLogin');
      return o.gate ?? true;
    },
    checkBackendSession: async () => {
      log.push('checkBackendSession');
      return o.gate ?? true;
    },
    promptBackendLogin: async (m) => {
      log.push(`prompt ${m}`);
      return false;
    },
    retryAfterBackendLogin: async () => false,
    pickRcFile: async () => undefined,
    pickMirrorToSave: async () => undefined,
    pickFile: async () => undefined,
    pickReportFile: async (name) => {
      log.push(`pick report ${name}`);
      return o.reportPath;
    },
    redraw: () => {},
    showLiveOutput: (t) => log.push(`live ${t}`),
  };
  const screen = new BundleSync(deps);
  return {
    screen,
    calls,
    log,
    listeners,
    hold: (on: boolean) => (hold = on),
    release: () => held.splice(0).forEach((r) => r()),
  };
}

describe('BundleSync next', () => {
  it.each([
    ['OnPrem', 'push', 'requireBackendLogin'],
    ['OnPrem', 'pull', 'checkBackendSession'],
    ['Online', 'force_push', 'checkBackendSession'],
  ])('mode %s with %s asks %s', async (mode, action, gate) => {
    const f = fixture({ ValidateActionSelection: '', GetRepoMode: mode });
    f.screen.state.request.action = action;
    await f.screen.next();
    expect(f.log).toEqual([gate]);
    expect(f.screen.state.step).toBe('option');
  });

  it('a refused gate keeps the first step', async () => {
    const f = fixture({ ValidateActionSelection: '', GetRepoMode: 'OnPrem' }, { gate: false });
    f.screen.state.request.action = 'push';
    await f.screen.next();
    expect(f.screen.state.step).toBe('action');
  });

  it('a login message from the action check offers the login', async () => {
    const message = 'You are not logged in. Repository source is set to proxy, please login via BackendAccess tab first.';
    const f = fixture({ ValidateActionSelection: message });
    f.screen.state.request.action = 'push';
    await f.screen.next();
    expect(f.screen.state).toMatchObject({ step: 'action', status: message, statusError: true });
    expect(f.log).toEqual([`prompt ${message}`]);
    expect(f.calls.map(([op]) => op)).toEqual(['ValidateActionSelection']);
  });

  it('a failing repository mode is shown and keeps the step', async () => {
    const f = fixture({
      ValidateActionSelection: '',
      GetRepoMode: () => {
        throw new Error('unknown RepositorySourceId: 7');
      },
    });
    f.screen.state.request.action = 'pull';
    await f.screen.next();
    expect(f.screen.state).toMatchObject({ step: 'action', status: 'unknown RepositorySourceId: 7', statusError: true });
  });
});

describe('BundleSync preview', () => {
  function atOption(f: ReturnType<typeof fixture>, action = 'push') {
    Object.assign(f.screen.state.request, { action, mirrorFile: 'm.zip', bundleId: 'B' });
    f.screen.state.step = 'option';
  }

  it('drops an answer that arrives after Home', async () => {
    const f = fixture({ BuildBundleSyncPreview: { ok: true, preview: { Action: 'push' } } });
    atOption(f);
    f.hold(true);
    const pending = f.screen.preview();
    expect(f.screen.busy).toBe('preview');
    f.screen.back(); // disabled while the preview builds
    expect(f.screen.state.step).toBe('option');
    f.screen.home(false);
    f.release();
    await pending;
    expect(f.screen.state).toMatchObject({ step: 'action', preview: null, status: '' });
  });

  it('stays on Option with the warning while the pulled mirror exists', async () => {
    const f = fixture({ BuildBundleSyncPreview: { ok: true, preview: { Action: 'pull', MirrorFileExists: true } } });
    atOption(f, 'pull');
    await f.screen.preview();
    expect(f.screen.state.step).toBe('option');
    f.screen.state.request.overwriteFile = true;
    await f.screen.preview();
    expect(f.screen.state.step).toBe('preview');
    expect(f.calls[1]![1][0]).toMatchObject({ overwriteFile: true });
  });

  it('a refusal keeps the answer for its card and the step', async () => {
    const refusal = { ok: false, error: 'Cannot open the mirror file m.zip.', targetTab: 'Open Mirror File' };
    const f = fixture({ BuildBundleSyncPreview: refusal });
    atOption(f);
    await f.screen.preview();
    expect(f.screen.state).toMatchObject({ step: 'option', preview: refusal, status: refusal.error, statusError: true });
  });
});

describe('BundleSync run', () => {
  function atPreview(f: ReturnType<typeof fixture>, action: string) {
    Object.assign(f.screen.state.request, { action, mirrorFile: 'up.zip', bmcPassword: 'left-over', bundleId: 'B' });
    f.screen.state.step = 'preview';
    f.screen.state.preview = { ok: true, preview: { Action: action } };
  }

  it('holds the navigation lock, streams the output and sends no pull fields for an upload', async () => {
    const f = fixture({
      RunBundleSync: () => {
        f.listeners.get('bundlesync:output')?.('Uploading 1 of 2');
        return { ok: true, output: 'Uploaded 2 bundles.' };
      },
    });
    atPreview(f, 'force_push');
    await f.screen.run();
    expect(f.log).toEqual(['confirm danger up.zip', 'lock', 'on bundlesync:output', 'live Uploading 1 of 2', 'off bundlesync:output', 'unlock 7']);
    const sent = f.calls[0]![1][0] as Record<string, unknown>;
    expect(sent).toMatchObject({ action: 'force_push', mirrorFile: 'up.zip', bmcPassword: '', bundleId: '', tail: '' });
    expect(f.screen.state).toMatchObject({ step: 'result', running: false, status: 'Completed.', result: { ok: true, output: 'Uploaded 2 bundles.' } });
  });

  it('a declined confirmation runs nothing', async () => {
    const f = fixture({ RunBundleSync: { ok: true } }, { confirm: false });
    atPreview(f, 'push');
    await f.screen.run();
    expect(f.log).toEqual(['confirm plain up.zip']);
    expect(f.calls).toEqual([]);
    expect(f.screen.state.step).toBe('preview');
  });

  it('a thrown run keeps the output seen so far and releases the lock', async () => {
    const f = fixture({
      RunBundleSync: () => {
        f.listeners.get('bundlesync:output')?.('half way');
        throw new Error('connection lost');
      },
    });
    atPreview(f, 'push');
    await f.screen.run();
    expect(f.screen.state).toMatchObject({
      running: false,
      status: 'connection lost',
      statusError: true,
      result: { ok: false, output: 'half way', error: 'connection lost' },
    });
    expect(f.log.at(-1)).toBe('unlock 7');
  });
});

describe('BundleSync export report', () => {
  it('is offered for a recorded run on the result step and saves its HTML report', async () => {
    const f = fixture(
      {
        RunBundleSync: { ok: false, error: 'Token expired', historyId: 'run-9' },
        GetRunRecord: { ok: true, record: { id: 'run-9', operation: 'bundle-sync', startedAt: '2026-12-18T00:41:07Z' } },
        ExportRunReport: { ok: true },
      },
      { reportPath: '/r/bs.html' },
    );
    Object.assign(f.screen.state.request, { action: 'push', mirrorFile: 'up.zip' });
    f.screen.state.step = 'preview';
    f.screen.state.preview = { ok: true, preview: { Action: 'push' } };
    expect(f.screen.canExportReport()).toBe(false);
    await f.screen.run();
    expect(f.screen.canExportReport()).toBe(true);
    await f.screen.exportReport();
    expect(f.log).toContain('pick report bundle-sync-report-20261218-004107.html');
    expect(f.calls.at(-1)).toEqual([
      'ExportRunReport',
      [{ id: 'run-9', format: 'html', path: '/r/bs.html', overwrite: false, operatorName: '', organisation: '' }],
    ]);
    expect(f.screen.report.for(f.screen.state.result).message).toBe('Report saved to /r/bs.html');

    f.screen.done();
    expect(f.screen.canExportReport()).toBe(false);
  });
});

