// The workflow view's behaviour: steps, preview, run, cancel, operation tokens and
// identifiers, live output and the login-error retry. It draws nothing itself and
// reaches the page only through the services it is given, so it runs the same in
// the page and in unit tests.
import { requiredMessage } from '../ui/required';
import type { OperationError } from '../ui/types';
import { RunReportExporter, type ReportExport } from './report-export';
import { LiveProgress } from './live-progress';
import { watchBusyTargets } from './busy-targets';
import {
  cleanRequest,
  listOutcome,
  retryQuestion,
  fieldVisible,
  loginRetryText,
  missingRequired,
  operationKeySet,
  outputText,
  previewAnnouncement,
  previewPassed,
  reqJson,
  resolve,
  runAnnouncement,
  runGate,
  visibleFormSteps,
  withoutPasswords,
} from './model';
import type {
  PreviewResponse,
  Req,
  RunOverride,
  RunResponse,
  ViewApi,
  ViewState,
  WorkflowConfig,
} from './types';

export interface ConfirmRequest {
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: 'default' | 'danger';
  typeToConfirm?: { label: string; expected: string };
}

/** What the engine needs from the page. */
export interface EngineServices {
  call<T>(op: string, ...args: unknown[]): Promise<T>;
  confirm(message: string, o: ConfirmRequest): Promise<boolean>;
  lock(tabId: string, kind: 'preview' | 'run'): number;
  unlock(token: number): void;
  on(event: string, fn: (...args: unknown[]) => void): () => void;
  retryAfterBackendLogin(rcPath: string, text: string, clear: () => void): Promise<boolean>;
  isBackendLoginMessage(text: string): boolean;
  /** Redraws the view (immediately). */
  draw(): void;
  /** Redraws soon, coalescing bursts of output events. */
  drawSoon(): void;
  /** Whether the view is on the page now. */
  mounted(): boolean;
  /** The save picker for a run report; without it the result step offers no export. */
  pickReportFile?(defaultName: string): Promise<string | undefined>;
}

export const UNKNOWN_OUTCOME_MESSAGE =
  'The run was started, but its answer did not arrive: the outcome is unknown and the tool may still be running.';
export const UNKNOWN_OUTCOME_INSTRUCTION =
  'Do not start it again yet. Check the console output and the tool\'s log files (the log folder beside ridorivo) to see how the run ended.';

/** How often a run shown from another page is asked whether it still runs. */
const ATTACHED_RUN_POLL_MS = 1000;

/** What GetRunningOutput answers. */
interface RunningOutput {
  running: boolean;
  key: string;
  event: string;
  output: string;
}

export function freshState(initial: Req): ViewState {
  return {
    step: 'form',
    formStepIdx: 0,
    req: structuredClone(initial),
    preview: null,
    runResult: null,
    status: '',
    statusError: false,
    previewInProgress: false,
    runInProgress: false,
    formBusy: false,
    liveOutput: '',
    previewOutput: '',
    operationToken: 0,
    activeOperationId: 0,
    cancelPending: false,
    runEndedElsewhere: false,
    reqSnapshotAtLastRun: '',
    runKindAtLastRun: '',
    lastRunConsoleOutput: '',
    reqSnapshotAtPreview: '',
    announcement: '',
    invalidField: '',
  };
}

function errText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === 'string' ? e : String(e);
}


/**
 * The whole output of an operation that has answered: the answer's. The browser
 * host sends answers apart from the event stream, so the last output event may
 * still be on its way (and its listener is gone once the answer is in). A live
 * text as long as the answer's is the same text, already drawn: it stays.
 */
function endedOutput(answered: string | undefined, live: string): string {
  if (!answered) return live;
  return answered.length === live.length ? live : answered;
}
export class WorkflowEngine {
  readonly s: ViewState;
  cfg: WorkflowConfig;
  svc: EngineServices;
  private lockToken = 0;
  /** Operation keys of a cancel pressed before the operation's identifier was known. */
  private pendingCancelKeys: Set<string> | null = null;
  private pendingCancelFlight = 0;
  private flight = 0;
  private confirming = false;
  private stopStarted: (() => void) | null = null;
  readonly view: ViewApi;
  private readonly report = new RunReportExporter({
    call: (op, ...args) => this.svc.call(op, ...args),
    pick: (name) => this.svc.pickReportFile?.(name) ?? Promise.resolve(undefined),
    redraw: () => this.svc.draw(),
  });

  constructor(cfg: WorkflowConfig, svc: EngineServices) {
    this.cfg = cfg;
    this.svc = svc;
    this.s = freshState(cfg.initial);
    const self = this;
    this.view = {
      get req() {
        return self.s.req;
      },
      setStatus: (text, isError) => this.setStatus(text, isError, true),
      updateReq: (patch) => {
        this.s.req = { ...this.s.req, ...patch };
      },
      rerender: () => this.svc.draw(),
      runNow: (override) => this.run(override ?? {}),
      setFormBusy: (flag) => {
        this.s.formBusy = flag;
        this.svc.draw();
      },
      beginOperation: () => this.begin(),
      isActiveOperation: (token) => token === this.s.operationToken,
      invalidateOperations: () => {
        this.begin();
      },
    };
  }

  // ---- small helpers ----

  private setStatus(text: string, isError: boolean, draw = false): void {
    this.s.status = text;
    this.s.statusError = isError && text !== '';
    this.s.announcement = '';
    this.s.invalidField = '';
    if (draw) this.svc.draw();
  }

  /** While a run in progress holds some of the previewed systems, Run waits for them (see runGate). */
  private watchBusyTargets(p: PreviewResponse): void {
    watchBusyTargets(
      p,
      () => {
        if (this.svc.mounted()) this.svc.draw();
      },
      (targets) => this.svc.call<string>('CheckRunTargets', { targets }),
      () => this.s.preview === p,
    );
  }

  private begin(): number {
    // A new operation of this view replaces the one a pending cancel was meant for.
    this.pendingCancelKeys = null;
    return ++this.s.operationToken;
  }

  private releaseLock(): void {
    if (this.lockToken) this.svc.unlock(this.lockToken);
    this.lockToken = 0;
  }

  /** Any later answer of the current preview, run or load is dropped. */
  private abandon(): void {
    this.begin();
  }

  formSteps() {
    return visibleFormSteps(this.cfg, this.s.req);
  }

  currentFormStepId(): string {
    return this.formSteps()[this.s.formStepIdx]?.id ?? '';
  }

  loadInProgress(): boolean {
    return this.cfg.loadInProgress?.(this.s.req, this.currentFormStepId()) ?? false;
  }

  nextLocked(): boolean {
    return this.cfg.lockFormNext?.(this.s.req, this.currentFormStepId()) ?? false;
  }

  inProgress(): boolean {
    return this.s.previewInProgress || this.s.runInProgress;
  }

  clean(): void {
    cleanRequest(this.cfg, this.s.req);
  }

  private enterStep(): void {
    try {
      this.cfg.onFormStepEnter?.(this.currentFormStepId(), this.view);
    } catch (e) {
      this.setStatus(errText(e), true, true);
    }
  }

  private clearResults(): void {
    this.s.preview = null;
    this.s.runResult = null;
    this.s.runEndedElsewhere = false;
    this.s.liveOutput = '';
    this.s.previewOutput = '';
    this.s.reqSnapshotAtLastRun = '';
    this.s.runKindAtLastRun = '';
    this.s.reqSnapshotAtPreview = '';
    this.s.lastRunConsoleOutput = '';
    this.s.notice = '';
    this.s.liveProgress = null;
    this.setStatus('', false);
  }

  /** Passwords are kept only as long as the flow that needs them. */
  private forgetPasswords(): void {
    this.s.req = withoutPasswords(this.cfg, this.s.req);
  }

  // ---- mount, events ----

  /** Subscribes to "operation:started" for the configured keys (dropping an older subscription). */
  subscribeStarted(): void {
    this.stopStarted?.();
    this.stopStarted = null;
    const keys = operationKeySet(this.cfg, this.s.req);
    if (keys.size === 0) return;
    this.stopStarted = this.svc.on('operation:started', (id, key) => {
      this.operationStarted(Number(id), String(key), keys);
    });
  }

  operationStarted(id: number, key: string, keys: Set<string>): void {
    if (!id || !keys.has(key)) return;
    if (this.pendingCancelKeys?.has(key)) {
      // The user already cancelled this preview; stop the operation it started.
      this.pendingCancelKeys = null;
      void this.svc.call('CancelOperation', id).catch(() => undefined);
      return;
    }
    // Only an operation of this view's own preview or load, and only the first.
    const waiting = this.s.previewInProgress || this.s.formBusy || this.loadInProgress();
    if (!waiting || this.s.activeOperationId !== 0) return;
    this.s.activeOperationId = id;
    this.svc.draw();
  }

  private listen(event: string, token: number, apply: (text: string) => void): () => void {
    if (!event) return () => {};
    return this.svc.on(event, (...args) => {
      if (token !== this.s.operationToken) return;
      const text = outputText(args);
      if (text === undefined) return;
      this.s.liveOutput = text;
      apply(text);
      this.svc.drawSoon();
    });
  }

  // ---- form ----

  /** A field's new value; rerender fields redraw the form at the same step. */
  setField(id: string, value: unknown, opts: { commit: boolean }): void {
    this.s.req[id] = value;
    if (!opts.commit) return;
    if (id === this.s.invalidField && String(value ?? '').trim() !== '') this.setStatus('', false, true);
    const field = this.cfg.fields.find((f) => f.id === id);
    if (field?.rerender) {
      const stepId = this.currentFormStepId();
      this.clean();
      const steps = this.formSteps();
      const at = steps.findIndex((st) => st.id === stepId);
      this.s.formStepIdx = at >= 0 ? at : Math.max(0, Math.min(this.s.formStepIdx, steps.length - 1));
      if (!field.keepsLoad) this.abandon();
      this.svc.draw();
    }
    try {
      this.cfg.onFieldChange?.(id, this.view);
    } catch (e) {
      this.setStatus(errText(e), true, true);
    }
  }

  private validate(): boolean {
    const message = this.cfg.validateFormStep?.(this.currentFormStepId(), this.s.req);
    if (message) {
      this.setStatus(message, true, true);
      return false;
    }
    const missing = missingRequired(this.drawnFields(), this.s.req);
    if (missing) {
      this.setStatus(requiredMessage(resolve(missing.label, this.s.req, missing.id)), true);
      this.s.invalidField = missing.id;
      this.svc.draw();
      return false;
    }
    return true;
  }

  async next(): Promise<void> {
    if (this.s.formBusy || this.nextLocked()) return;
    this.clean();
    if (!this.validate()) return;
    const stepId = this.currentFormStepId();
    if (this.cfg.onFormStepNext) {
      let go = false;
      try {
        go = await this.cfg.onFormStepNext(stepId, this.view);
      } catch (e) {
        this.setStatus(errText(e), true, true);
        return;
      }
      if (!go) return;
    }
    const steps = this.formSteps();
    const at = steps.findIndex((st) => st.id === stepId);
    this.s.formStepIdx = Math.min((at >= 0 ? at : this.s.formStepIdx) + 1, steps.length - 1);
    this.setStatus('', false);
    this.svc.draw();
    this.enterStep();
  }

  back(): void {
    if (this.s.formBusy || this.inProgress() || this.loadInProgress()) return;
    this.abandon();
    this.s.formBusy = false;
    this.s.activeOperationId = 0;
    this.s.formStepIdx = Math.max(0, this.s.formStepIdx - 1);
    this.setStatus('', false);
    this.svc.draw();
    this.enterStep();
  }

  backFromPreview(): void {
    if (this.inProgress()) return;
    this.abandon();
    this.s.notice = '';
    this.s.step = 'form';
    this.s.formStepIdx = Math.max(0, this.formSteps().length - 1);
    this.setStatus('', false);
    this.svc.draw();
    this.enterStep();
  }

  /** Done and "Start over": back to the first form step with everything cleared. */
  done(): void {
    if (this.inProgress()) return;
    this.abandon();
    this.s.step = 'form';
    this.s.formStepIdx = 0;
    this.clearResults();
    this.forgetPasswords();
    this.svc.draw();
  }

  home(reset: boolean): void {
    if (this.inProgress() || this.s.formBusy) return;
    this.abandon();
    this.s.step = 'form';
    this.s.formStepIdx = 0;
    this.clearResults();
    if (reset) this.s.req = structuredClone(this.cfg.initial);
    this.svc.draw();
    this.enterStep();
  }

  reviewSettings(): void {
    if (this.inProgress()) return;
    this.s.step = 'preview';
    this.setStatus('', false);
    this.svc.draw();
  }

  /** Whether the result step offers "Export report": the run's answer names its record in the run history. */
  canExportReport(): boolean {
    return !!this.s.runResult?.historyId && !!this.svc.pickReportFile && !this.s.runInProgress;
  }

  /** The state of "Export report" for the run shown now (a new run starts afresh). */
  reportFor(): ReportExport {
    return this.report.for(this.s.runResult);
  }

  async exportReport(): Promise<void> {
    if (!this.svc.pickReportFile) return;
    await this.report.export(this.s.runResult);
  }

  applySuccessAction(patch: Req | undefined): void {
    if (this.inProgress()) return;
    this.abandon();
    this.forgetPasswords();
    if (patch) this.s.req = { ...this.s.req, ...patch };
    this.s.step = 'form';
    this.s.formStepIdx = 0;
    this.clearResults();
    this.svc.draw();
    this.enterStep();
  }

  /** "Retry" on a result: asks first when running again is not the obvious next step. */
  async retry(): Promise<void> {
    const question = retryQuestion(this.cfg, this.s);
    if (!question) return this.run();
    return this.run({ message: question, okLabel: 'Retry' });
  }

  /** "Retry failed systems (N)": a list of just those systems, then its dry run. */
  async retryFailed(): Promise<void> {
    const s = this.s;
    const r = s.runResult;
    if (!r || this.inProgress() || this.confirming || !this.cfg.retryFailedSystems) return;
    const { failed } = listOutcome(r);
    if (failed.length === 0) return;
    const token = this.begin();
    let answer;
    try {
      answer = await this.cfg.retryFailedSystems(s.req, failed);
    } catch (e) {
      answer = { error: errText(e) };
    }
    if (token !== s.operationToken) return;
    if ('error' in answer) {
      this.setStatus(answer.error, true, true);
      return;
    }
    s.req = { ...s.req, ...answer.patch };
    this.clean();
    s.notice = answer.message;
    await this.preview();
  }

  async extraAction(id: string): Promise<void> {
    const action = this.cfg.extraActions?.find((a) => a.id === id);
    if (!action || this.s.formBusy) return;
    this.clean();
    try {
      await action.run(this.s.req, this.view);
    } catch (e) {
      this.setStatus(errText(e), true, true);
    }
  }

  // ---- preview ----

  async preview(): Promise<void> {
    if (this.inProgress() || this.s.formBusy || this.nextLocked()) return;
    this.clean();
    if (!this.validate()) return;
    const token = this.begin();
    const flight = ++this.flight;
    this.releaseLock();
    const lock = this.svc.lock(this.cfg.tabId, 'preview');
    this.lockToken = lock;
    const s = this.s;
    s.liveOutput = '';
    s.previewOutput = '';
    s.preview = { ok: true, preview: '' };
    s.previewInProgress = true;
    s.activeOperationId = 0;
    s.step = 'preview';
    this.setStatus('', false);
    const reqAtStart = reqJson(s.req);
    const placeholder = s.preview;
    const stop = this.listen(resolve(this.cfg.previewOutputEvent, s.req, ''), token, (text) => {
      placeholder.preview = text;
    });
    this.svc.draw();
    let enterAfter = false;
    try {
      const res = await this.cfg.buildPreview(s.req);
      if (token !== s.operationToken) return;
      const answer: PreviewResponse = res && typeof res === 'object' ? { ...res } : { ok: false, error: 'Preview failed' };
      if (!answer.preview && s.liveOutput) answer.preview = s.liveOutput;
      s.preview = answer;
      s.previewOutput = endedOutput(answer.preview, s.liveOutput);
      s.reqSnapshotAtPreview = reqAtStart;
      if (answer.cancelled || answer.ok) {
        this.setStatus('', false);
        if (answer.ok) this.watchBusyTargets(answer);
      } else {
        const offer = this.cfg.recoverPreviewFailure?.(s.req, answer);
        const accepted =
          !!offer &&
          (await this.svc.confirm(offer.confirmationMessage ?? '', {
            title: 'Switch interface?',
            confirmLabel: 'Switch interface',
            cancelLabel: 'Stay on Preview',
          }));
        if (offer && accepted && token === s.operationToken) {
          s.req = { ...s.req, ...offer.patch };
          this.cfg.normalizeReq?.(s.req);
          s.preview = null;
          s.step = 'form';
          const at = this.formSteps().findIndex((st) => st.id === offer.targetFormStepId);
          s.formStepIdx = Math.max(0, at);
          this.setStatus(offer.statusMessage ?? '', false);
          enterAfter = true;
        } else if (token === s.operationToken) {
          this.setStatus(answer.error || answer.preview || 'Preview failed', true);
        }
      }
    } catch (e) {
      if (token !== s.operationToken) return;
      const text = errText(e);
      s.preview = { ok: false, preview: s.liveOutput, error: text };
      s.previewOutput = s.liveOutput;
      this.setStatus(text, true);
    } finally {
      stop();
      this.svc.unlock(lock);
      if (this.lockToken === lock) this.lockToken = 0;
      if (this.pendingCancelFlight === flight) this.pendingCancelKeys = null;
      if (token === s.operationToken) {
        s.previewInProgress = false;
        s.cancelPending = false;
        s.activeOperationId = 0;
        if (!enterAfter) s.announcement = this.previewAnnouncement();
        this.svc.draw();
        if (enterAfter) this.enterStep();
      }
    }
  }

  // ---- run ----

  async run(override?: RunOverride): Promise<void> {
    const s = this.s;
    if (this.inProgress() || this.confirming) return;
    if (!override) {
      if (!previewPassed(s.preview)) return;
      if (this.cfg.disableRun?.(s.req, s.preview!)) {
        this.setStatus('Please resolve the preview warning before running.', true, true);
        return;
      }
      if (runGate(this.cfg, s).runDisabled) return;
    }
    const title = this.cfg.title ?? '';
    const asked = !override && s.preview ? this.cfg.runConfirm?.(s.req, s.preview) : undefined;
    const message = override?.message ?? asked?.message ?? resolve(this.cfg.runConfirmMessage, s.req, `Run ${title} now?`);
    this.confirming = true;
    let yes = false;
    try {
      yes = await this.svc.confirm(message, {
        title: override?.title ?? title,
        confirmLabel: override?.okLabel ?? asked?.confirmLabel ?? 'Run',
        cancelLabel: 'Cancel',
        variant: resolve(this.cfg.runConfirmVariant, s.req, 'default'),
        ...(asked?.typeToConfirm ? { typeToConfirm: asked.typeToConfirm } : {}),
      });
    } finally {
      this.confirming = false;
    }
    if (!yes || this.inProgress()) return;

    const token = this.begin();
    this.releaseLock();
    const lock = this.svc.lock(this.cfg.tabId, 'run');
    this.lockToken = lock;
    const previousOutput = s.runResult?.output ?? '';
    s.runEndedElsewhere = false;
    s.liveOutput = '';
    s.runResult = { ok: true };
    s.runInProgress = true;
    s.step = 'result';
    this.setStatus('', false);
    const placeholder = s.runResult;
    const systems = this.cfg.liveSystems?.(s.req, s.preview) ?? null;
    const progress = systems ? new LiveProgress(systems) : null;
    s.liveProgress = progress;
    s.notice = '';
    const stop = this.listen(resolve(this.cfg.runOutputEvent, s.req, ''), token, (text) => {
      placeholder.output = text;
      progress?.feed(text);
    });
    this.svc.draw();
    try {
      const res = await this.cfg.run(s.req);
      if (token !== s.operationToken) return;
      const answer: RunResponse = res && typeof res === 'object' ? { ...res } : { ok: false, error: 'Run failed' };
      if (!answer.output && s.liveOutput) answer.output = s.liveOutput;
      s.runResult = answer;
      s.reqSnapshotAtLastRun = reqJson(s.req);
      s.runKindAtLastRun = resolve(this.cfg.runKind, s.req, '');
      s.lastRunConsoleOutput = endedOutput(answer.output, s.liveOutput);
      if (answer.ok) this.setStatus('', false);
      else this.setStatus(answer.error || answer.output || 'Run failed', true);
    } catch (e) {
      if (token !== s.operationToken) return;
      // The call failed, not necessarily the tool: it may still be running.
      const text = errText(e);
      const output = s.liveOutput || previousOutput;
      const errors: OperationError[] = [
        { message: `${UNKNOWN_OUTCOME_MESSAGE} (${text})`, instruction: UNKNOWN_OUTCOME_INSTRUCTION, severity: 'error' },
      ];
      s.runResult = { ok: false, outcomeUnknown: true, output, error: text, errors };
      s.reqSnapshotAtLastRun = reqJson(s.req);
      s.runKindAtLastRun = resolve(this.cfg.runKind, s.req, '');
      s.lastRunConsoleOutput = output;
      this.setStatus(text, true);
    } finally {
      stop();
      this.svc.unlock(lock);
      if (this.lockToken === lock) this.lockToken = 0;
      if (token === s.operationToken) {
        s.runInProgress = false;
        s.announcement = runAnnouncement(s.runResult, resolve(this.cfg.runNoun, s.req, 'Update'));
        this.svc.draw();
      }
    }
  }

  // ---- a run this page did not start ----

  /**
   * Shows a run that was started before the page loaded (a reload, another browser
   * tab): its output from the start, then what follows, until it ends. Its answer
   * went to the page that started it, so the end points to its History record.
   */
  async attachRun(id: number): Promise<void> {
    const s = this.s;
    if (this.inProgress()) return;
    const token = this.begin();
    const ask = async (): Promise<RunningOutput | undefined> => {
      try {
        return await this.svc.call<RunningOutput>('GetRunningOutput', id);
      } catch {
        return undefined;
      }
    };
    const first = await ask();
    if (token !== s.operationToken) return;
    s.step = 'result';
    s.runEndedElsewhere = false;
    this.setStatus('', false);
    if (first?.running) {
      s.liveOutput = first.output;
      s.runResult = { ok: true, output: first.output };
      s.runInProgress = true;
      const placeholder = s.runResult;
      const stop = this.listen(first.event, token, (text) => {
        placeholder.output = text;
      });
      this.svc.draw();
      for (;;) {
        await new Promise((r) => setTimeout(r, ATTACHED_RUN_POLL_MS));
        if (token !== s.operationToken) break;
        const again = await ask();
        if (again && !again.running) break;
      }
      stop();
      if (token !== s.operationToken) return;
      s.runInProgress = false;
    }
    s.runResult = { ok: false, outcomeUnknown: true, output: s.liveOutput };
    s.lastRunConsoleOutput = s.liveOutput;
    s.runEndedElsewhere = true;
    this.svc.draw();
  }

  private previewAnnouncement(): string {
    const { req, preview } = this.s;
    return previewAnnouncement(preview, preview && this.cfg.previewStatusLight ? this.cfg.previewStatusLight(req, preview) : undefined);
  }

  // ---- cancel ----

  cancelVisible(): boolean {
    return !this.s.runInProgress && (this.s.previewInProgress || this.s.formBusy || this.loadInProgress());
  }

  async cancel(): Promise<void> {
    const s = this.s;
    if (s.cancelPending || s.runInProgress) return;
    const wasPreview = s.previewInProgress;
    const wasLoading = s.formBusy || this.loadInProgress();
    s.cancelPending = true;
    // The user may leave at once; the answer of the cancelled call changes nothing.
    this.releaseLock();
    this.svc.draw();
    const id = s.activeOperationId;
    if (id) {
      try {
        const res = await this.svc.call<{ ok: boolean; error?: string }>('CancelOperation', id);
        if (!res?.ok) this.setStatus(res?.error || 'Unable to cancel operation.', true);
      } catch {
        this.setStatus('Unable to cancel operation.', true);
      }
    }
    this.abandon();
    if (!id && (wasPreview || wasLoading)) {
      // The identifier has not arrived yet: cancel the operation as soon as it does.
      this.pendingCancelKeys = operationKeySet(this.cfg, s.req);
      this.pendingCancelFlight = wasPreview ? this.flight : -1;
    }
    s.cancelPending = false;
    s.activeOperationId = 0;
    if (wasPreview && s.preview) {
      s.preview = { ...s.preview, ok: false, cancelled: true };
      s.previewOutput = s.liveOutput || s.preview.preview || '';
    }
    s.previewInProgress = false;
    s.formBusy = false;
    if (wasPreview) s.announcement = this.previewAnnouncement();
    this.svc.draw();
  }

  // ---- login change ----

  async loginRetry(): Promise<void> {
    const s = this.s;
    const text = loginRetryText(s, (t) => this.svc.isBackendLoginMessage(t));
    if (!text) return;
    const ok = await this.svc.retryAfterBackendLogin(String(s.req['rcFile'] ?? ''), text, () => {
      this.setStatus('', false);
      if (!this.svc.isBackendLoginMessage(text)) return;
      s.preview = null;
      s.runResult = null;
      s.liveOutput = '';
      s.previewOutput = '';
      const bundleKeys: Record<string, unknown> = {
        bundleLoadStatus: 'idle',
        bundleLoadError: '',
        bundleLoadErrors: [],
        bundleLoadOutput: '',
        bundlePrefetchError: '',
      };
      for (const [k, v] of Object.entries(bundleKeys)) if (k in s.req) s.req[k] = v;
    });
    if (ok && this.svc.mounted()) this.svc.draw();
  }

  /** The fields of the current form step that are drawn, in configuration order. */
  drawnFields() {
    const stepId = this.currentFormStepId();
    const hasSteps = this.formSteps().length > 0;
    return this.cfg.fields.filter(
      (f) => (!hasSteps || !f.formStep || f.formStep === stepId) && fieldVisible(f, this.s.req),
    );
  }
}
