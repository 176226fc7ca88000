// The BundleSync screen's actions. A preview answer is applied only while it is
// the newest one and the screen still waits for it; a run holds the navigation
// lock until it ends.
import { isBackendLoginMessage } from '../../ui/backend-login';
import { errorText } from '../../ui/facade';
import type { OperationError } from '../../ui/types';
import { RunReportExporter } from '../../workflow/report-export';
import {
  applyNext,
  cleanRequest,
  initialState,
  isPull,
  isUpload,
  mirrorExists,
  resetPullFields,
  validateOptions,
  COMPLETED_WITH_WARNINGS,
  DEFAULT_RC,
  type BundleSyncState,
  type PreviewResponse,
  type RunResponse,
} from './model';

type StatusSetter = (text: string, isError: boolean) => void;
type ErrorsSetter = (errors: OperationError[]) => void;
type Gate = (rcPath: string, setStatus: StatusSetter, setErrors: ErrorsSetter) => Promise<boolean>;

export interface Deps {
  call<T>(op: string, ...args: unknown[]): Promise<T>;
  /** Subscribes to an event; returns the unsubscribe. */
  on(name: string, fn: (...args: unknown[]) => void): () => void;
  confirmRun(forced: boolean, mirror: string): Promise<boolean>;
  lockNavigation(): number;
  unlockNavigation(token: number): void;
  requireBackendLogin: Gate;
  checkBackendSession: Gate;
  promptBackendLogin(message: string): Promise<boolean>;
  retryAfterBackendLogin(rcPath: string, statusText: string, clear: () => void): Promise<boolean>;
  pickRcFile(): Promise<string | undefined>;
  pickMirrorToSave(current: string): Promise<string | undefined>;
  pickFile(kind: 'zip' | 'txt' | 'any'): Promise<string | undefined>;
  /** The save picker for the run's HTML report. */
  pickReportFile(defaultName: string): Promise<string | undefined>;
  redraw(): void;
  /** Replaces the live output block's text while a run streams. */
  showLiveOutput(text: string): void;
}

export type Busy = '' | 'next' | 'preview' | 'run';

export class BundleSync {
  readonly state: BundleSyncState = initialState();
  busy: Busy = '';
  private previewSeq = 0;
  private nextSeq = 0;
  /** "Export report" on the result step, for the run shown there. */
  readonly report: RunReportExporter;

  constructor(private readonly deps: Deps) {
    this.report = new RunReportExporter({
      call: (op, ...args) => deps.call(op, ...args),
      pick: (name) => deps.pickReportFile(name),
      redraw: () => deps.redraw(),
    });
  }

  redraw(): void {
    this.deps.redraw();
  }

  /**
   * An option changed: a card that named what the options lacked is about the old
   * values and goes. Answers whether the screen needs drawing for it.
   */
  optionChanged(): boolean {
    const s = this.state;
    if (!s.statusError || s.status !== this.optionsInvalid) return false;
    this.optionsInvalid = '';
    this.setStatus('');
    return true;
  }

  /** The message of the last failed option check, while it is the status shown. */
  private optionsInvalid = '';

  private setStatus(text: string, isError = false, errors: OperationError[] = []): void {
    const s = this.state;
    s.status = text;
    s.statusError = isError;
    s.errors = errors;
  }

  async next(): Promise<void> {
    const s = this.state;
    if (this.busy || s.step !== 'action') return;
    this.busy = 'next';
    const seq = ++this.nextSeq;
    const { action, rcFile } = s.request;
    const stale = () => seq !== this.nextSeq || s.step !== 'action' || s.request.action !== action || s.request.rcFile !== rcFile;
    this.deps.redraw();
    try {
      const message = await this.deps.call<string>('ValidateActionSelection', action, rcFile);
      if (stale()) return;
      if (message) {
        this.setStatus(String(message), true);
        // An upload to the proxy needs a login first: offer to go there.
        if (isBackendLoginMessage(String(message))) void this.deps.promptBackendLogin(String(message));
        return;
      }
      const mode = await this.deps.call<string>('GetRepoMode', rcFile);
      if (stale()) return;
      let errors: OperationError[] = [];
      const setErrors: ErrorsSetter = (e) => (errors = e);
      const setStatus: StatusSetter = (text, isError) => this.setStatus(text, isError, errors);
      const gate = mode === 'OnPrem' && isUpload(action) ? this.deps.requireBackendLogin : this.deps.checkBackendSession;
      const passed = await gate(rcFile, setStatus, setErrors);
      if (stale() || !passed) return;
      this.setStatus('');
      // What was previewed belongs to the request before this visit of the first step.
      s.preview = null;
      applyNext(s);
    } catch (e) {
      if (!stale()) this.setStatus(errorText(e), true);
    } finally {
      if (seq === this.nextSeq) this.busy = '';
      this.deps.redraw();
    }
  }

  back(): void {
    const s = this.state;
    if (this.busy || s.running) return;
    if (s.step === 'option') s.step = 'action';
    else if (s.step === 'preview') s.step = 'option';
    else return;
    this.previewSeq++;
    this.setStatus('');
    this.deps.redraw();
  }

  async preview(): Promise<void> {
    const s = this.state;
    if (this.busy || s.step !== 'option') return;
    const invalid = validateOptions(s);
    if (invalid) {
      this.optionsInvalid = invalid;
      this.setStatus(invalid, true);
      this.deps.redraw();
      return;
    }
    const seq = ++this.previewSeq;
    this.busy = 'preview';
    this.setStatus('Building preview…');
    this.deps.redraw();
    let res: PreviewResponse | null = null;
    let failure = '';
    try {
      res = await this.deps.call<PreviewResponse>('BuildBundleSyncPreview', cleanRequest(s));
    } catch (e) {
      failure = errorText(e);
    }
    if (seq !== this.previewSeq || s.step !== 'option') return; // the user moved on: the answer is stale
    this.busy = '';
    if (failure || !res) {
      this.setStatus(failure || 'Preview failed', true);
    } else if (!res.ok) {
      s.preview = res;
      this.setStatus(res.error || 'Preview failed', true, res.errors ?? []);
    } else {
      s.preview = res;
      this.setStatus('');
      if (!mirrorExists(s)) s.step = 'preview';
    }
    this.deps.redraw();
  }

  async run(): Promise<void> {
    const s = this.state;
    if (this.busy || s.running || s.step !== 'preview' || mirrorExists(s)) return;
    this.busy = 'run';
    const request = cleanRequest(s);
    if (!(await this.deps.confirmRun(request.action === 'force_push', request.mirrorFile))) {
      this.busy = '';
      return;
    }
    const token = this.deps.lockNavigation();
    const result: RunResponse = { ok: true };
    s.result = result;
    s.running = true;
    s.step = 'result';
    this.setStatus('Running orviksvc…');
    this.deps.redraw();
    const stop = this.deps.on('bundlesync:output', (text) => {
      result.output = String(text ?? '');
      this.deps.showLiveOutput(result.output);
    });
    try {
      const res = await this.deps.call<RunResponse>('RunBundleSync', request);
      s.result = res && typeof res === 'object' ? res : { ok: false, output: result.output };
      this.setStatus(!s.result.ok ? '' : s.result.warning ? COMPLETED_WITH_WARNINGS : 'Completed.');
    } catch (e) {
      const text = errorText(e);
      s.result = { ok: false, output: result.output ?? '', error: text };
      this.setStatus(text, true);
    } finally {
      stop();
      s.running = false;
      this.busy = '';
      this.deps.unlockNavigation(token);
      this.deps.redraw();
    }
  }

  /** Whether the result step offers "Export report": the run's answer names its record in the run history. */
  canExportReport(): boolean {
    const s = this.state;
    return s.step === 'result' && !s.running && !!s.result?.historyId;
  }

  async exportReport(): Promise<void> {
    if (!this.canExportReport()) return;
    await this.report.export(this.state.result);
  }

  done(): void {
    const s = this.state;
    if (s.running || s.step !== 'result') return;
    this.backToStart();
    s.request.action = '';
    s.request.mirrorFile = '';
    this.deps.redraw();
  }

  private backToStart(): void {
    const s = this.state;
    this.previewSeq++;
    this.nextSeq++;
    this.busy = '';
    s.step = 'action';
    s.preview = null;
    s.result = null;
    s.previousPullAction = '';
    resetPullFields(s);
    s.pullMethod = 'bundleId';
    s.addressMode = 'fill';
    s.ppmMode = 'fill';
    s.recordMode = 'tail';
    this.setStatus('');
  }

  /** Home (not while running): keep returns to the first step; reset also empties the request. */
  home(reset: boolean): void {
    const s = this.state;
    if (s.running) return;
    this.previewSeq++;
    this.nextSeq++;
    this.busy = '';
    s.step = 'action';
    s.preview = null;
    s.result = null;
    this.setStatus('');
    if (reset) {
      this.backToStart();
      Object.assign(s.request, { action: '', rcFile: DEFAULT_RC, mirrorFile: '', overwriteFile: false });
    }
    this.deps.redraw();
  }

  /** After a login change: a login error that the new session resolves goes away. */
  async loginChanged(): Promise<void> {
    const s = this.state;
    const cleared = await this.deps.retryAfterBackendLogin(s.request.rcFile, s.statusError ? s.status : '', () => {
      this.setStatus('');
    });
    if (cleared) this.deps.redraw();
  }

  async browse(field: 'rcFile' | 'mirrorFile' | 'ipFile' | 'ppmFile'): Promise<void> {
    const r = this.state.request;
    let path: string | undefined;
    try {
      if (field === 'rcFile') path = await this.deps.pickRcFile();
      else if (field === 'mirrorFile') {
        path = isPull(r.action) ? await this.deps.pickMirrorToSave(r.mirrorFile) : await this.deps.pickFile('zip');
      } else path = await this.deps.pickFile(field === 'ipFile' ? 'txt' : 'any');
    } catch (e) {
      this.setStatus(errorText(e), true);
    }
    if (path) r[field] = path;
    this.deps.redraw();
  }
}
