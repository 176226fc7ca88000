// The wizard's frame: task choice, Home, Back, Cancel, the footer's buttons, the
// error area, live outputs and the start-up load. Each task is a flow module that
// the frame drives; the frame owns the operation token, so an answer that comes
// back after Back, Home or a newer operation is dropped in one place.
import type { StepItem } from '../../ui/stepper';
import type { ConfirmOptions } from '../../ui/dialog';
import { isBackendLoginMessage } from '../../ui/backend-login';
import type { CardAction } from '../../ui/error-card-model';
import { errorText } from '../../ui/facade';
import type { AuthStateResponse, OperationError } from '../../ui/types';
import type { FirmwareConfigResult, RackConfigResult } from '../../editors/index';
import { DISK_RESULT_ACTION, hasFailedDisks } from '../../workflow/disk-results';
import { errorCardPlan, type CardPlan } from '../../workflow/model';
import type { ViewState, WorkflowConfig } from '../../workflow/types';
import { outputText } from '../../workflow/model';
import { defaultInterfaceLists, loadInterfaceLists, type InterfaceLists } from '../../update/interfaces';
import { applyRecent, readRecent, removeRecent, writeRecent, type RecentStore } from './recent';
import {
  DEFAULT_RC,
  clearPasswords,
  initialState,
  resetFirmwareTask,
  resetSanitizeTask,
  type WizardState,
} from './state';
import type { Task } from './steps';

export interface Deps {
  call<T>(op: string, ...args: unknown[]): Promise<T>;
  /** Subscribes to an event; returns the unsubscribe. */
  on(name: string, fn: (...args: unknown[]) => void): () => void;
  confirm(message: string, o: ConfirmOptions): Promise<boolean>;
  lockNavigation(kind: 'preview' | 'run'): number;
  unlockNavigation(token: number): void;
  goToTab(tab: string): void;
  startTour(): void;
  store: RecentStore;
  pickFile(kind: 'xml' | 'any' | 'path' | 'txt' | 'json'): Promise<string | undefined>;
  /** Opens the system-list editor (its default columns unless given); resolves with the saved path, undefined when cancelled. */
  editSystemList(path: string, columns?: readonly string[]): Promise<string | undefined>;
  editRackConfig?(path: string): Promise<RackConfigResult | undefined>;
  editFirmwareConfig?(path: string): Promise<FirmwareConfigResult | undefined>;
  /** The save picker for a run's HTML report. */
  pickReportFile(defaultName: string): Promise<string | undefined>;
  /** A message with one button; resolves when it is closed. */
  notify(message: string, o: { title: string; closeLabel: string }): Promise<void>;
  /** Shakes the login panel after a failed login. */
  shakeLogin?(): void;
  redraw(): void;
}

/** One task of the wizard. The frame calls these; the flow keeps its own step. */
export interface WizardFlow {
  readonly task: Exclude<Task, ''>;
  steps(): StepItem[];
  current(): string;
  /** Next is refused (disabled) beyond the frame's own rules. */
  nextBlocked(): boolean;
  next(): Promise<void>;
  /** One step back; false when already on the first step. */
  back(): boolean;
  /** The task's state back to its initial values. */
  reset(): void;
  /** "Run another system": the target step of this flow. */
  toTargetStep(): void;
  /** Background work of the flow that makes the wizard busy (loads, fetches). */
  busy(): boolean;
  /**
   * What "Retry" on a failure's card presses: the first of the step's retry-bundles,
   * dry-run and run buttons that is shown and enabled; null when there is none.
   */
  retryAction?(): (() => void) | null;
  /** Buttons of the flow's own on its current step (shown before the frame's Done). */
  footerButtons?(): FooterButton[];
  press?(id: FooterButton['id']): void;
  /** The screen was shown again and the login state refreshed. */
  mounted?(): void;
  /** The frame dropped the current operation (Back, Home, a failed cancel): end the flow's busy states. */
  dropped?(): void;
}

export const STARTED_KEYS = [
  'remote-update:preview',
  'local-update:preview',
  'secure-erase:preview',
  'decom-server:preview',
  'remote-update:firmware',
  'local-update:firmware',
];

export const RUN_OUTPUT_EVENTS = ['remote-update:run-output', 'local-update:run-output', 'secure-erase:run-output', 'decom-server:run-output'];

export const RC_MISSING = 'Load or create an RC configuration file before continuing.';
export const ERROR_AREA_TITLE = 'Update could not continue';

export type ErrorActionId = 'retry' | 'disk-result' | 'check-connection' | 'check-rc' | 'back' | 'help';

export const ERROR_ACTION_LABELS: Record<ErrorActionId, string> = {
  retry: 'Retry',
  'disk-result': DISK_RESULT_ACTION.label,
  'check-connection': 'Check connection',
  'check-rc': 'Check RC settings',
  back: 'Back',
  help: 'Help',
};

// Words of a failure to reach a system, the repository backend or its gateway, or to log in to one.
const CONNECTION_WORDS =
  /\b(connect|connection|connected|unreachable|timed out|timeout|network|refused|login|logged in|log in|authentication|unauthorized|forbidden|token|gateway|proxy|ssl|tls|certificate)\b/i;
// Words that name the RC file or its settings.
const RC_WORDS = /\bRC\b|orviksvcrc|rc_path/i;

function failureTexts(errors: OperationError[], status: string): string[] {
  const out = [status];
  for (const e of errors) out.push(e.message ?? '', e.description ?? '', e.instruction ?? '');
  return out.map((t) => String(t).trim()).filter((t) => t !== '');
}

export interface FooterButton {
  id: 'back' | 'cancel' | 'next' | 'run' | 'done' | 'login' | 'dry-run' | 'retry-update' | 'console';
  label: string;
  disabled: boolean;
  primary?: boolean;
  danger?: boolean;
}

export class Wizard {
  readonly s: WizardState = initialState();
  rcMissing = false;
  keepData = false;
  auth: AuthStateResponse | null = null;
  /** The shared lists in the page; a private copy in unit tests. */
  readonly interfaceLists: InterfaceLists;
  /** Which run-output event streams into the live run output; empty when none. */
  runOutputEvent = '';
  private mounted = false;
  private flows = new Map<Task, WizardFlow>();
  /** The login-state refresh under way; redraws meanwhile only ask for one more. */
  private authRefresh: Promise<void> | null = null;
  private authAgain = false;

  constructor(
    readonly deps: Deps,
    interfaceLists: InterfaceLists = defaultInterfaceLists(),
  ) {
    this.interfaceLists = interfaceLists;
  }

  addFlow(flow: WizardFlow): void {
    this.flows.set(flow.task, flow);
  }

  flow(): WizardFlow | undefined {
    return this.flows.get(this.s.task);
  }

  /** Draws, then refreshes the login state (which draws once more only when the logged-in flag changed). */
  redraw(): void {
    this.deps.redraw();
    void this.refreshAuth();
  }

  setStatus(text: string, isError = false): void {
    this.s.status = text;
    this.s.statusError = isError && text !== '';
    if (!isError) this.s.sessionErrors = [];
  }

  busy(): boolean {
    return this.s.previewInProgress || (this.flow()?.busy() ?? false);
  }

  /** A new operation token; every older answer becomes stale. */
  beginOperation(): number {
    this.s.activeOperationId = 0;
    this.s.cancelPending = false;
    return ++this.s.operationToken;
  }

  isCurrent(token: number): boolean {
    return token === this.s.operationToken;
  }

  invalidate(): void {
    this.s.operationToken++;
    this.s.previewInProgress = false;
    this.s.cancelPending = false;
    this.s.activeOperationId = 0;
    this.flow()?.dropped?.();
  }

  rememberValues(): void {
    writeRecent(this.deps.store, this.s);
  }

  // ---- start-up and mounting

  /** The shell's start-up load: the interface lists, then the login state. */
  async load(): Promise<void> {
    await loadInterfaceLists((op) => this.deps.call(op), this.interfaceLists);
    await this.refreshAuth();
  }

  /**
   * Asks for the login state. A burst of redraws (live output streams many) sends
   * one call at a time: while one is under way, a new request only marks that one
   * more is wanted after it. The promise settles when no call is wanted any more.
   */
  refreshAuth(): Promise<void> {
    if (this.authRefresh) {
      this.authAgain = true;
      return this.authRefresh;
    }
    this.authRefresh = (async () => {
      try {
        do {
          this.authAgain = false;
          await this.fetchAuth();
        } while (this.authAgain);
      } finally {
        this.authRefresh = null;
      }
    })();
    return this.authRefresh;
  }

  private async fetchAuth(): Promise<void> {
    try {
      const auth = await this.deps.call<AuthStateResponse>('GetAuthState');
      const changed = (auth?.loggedIn ?? false) !== (this.auth?.loggedIn ?? false);
      this.auth = auth ?? null;
      // The page only, not this.redraw(): a redraw for a change must not ask again.
      if (changed) this.deps.redraw();
    } catch {
      /* the last known state stays */
    }
  }

  /** Every mount: remembered values and events the first time, then the RC check and the login state. */
  async mount(): Promise<void> {
    if (!this.mounted) {
      this.mounted = true;
      applyRecent(this.s, readRecent(this.deps.store));
      this.subscribe();
    }
    // Drawn without the login refresh: the one below is this mount's.
    this.deps.redraw();
    const rcPath = this.s.remote.rcFile.trim() || DEFAULT_RC;
    try {
      const message = await this.deps.call<string>('ValidateRcFileSelection', 'open', rcPath);
      this.rcMissing = !!message;
    } catch {
      this.rcMissing = true;
    }
    await this.refreshAuth();
    this.flow()?.mounted?.();
    this.deps.redraw();
  }

  private subscribe(): void {
    this.deps.on('operation:started', (id, key) => {
      const n = Number(id);
      if (!STARTED_KEYS.includes(String(key)) || !Number.isFinite(n) || n <= 0) return;
      // Only an operation of ours that still waits gets Cancel.
      if (!this.busy()) return;
      this.s.activeOperationId = n;
      this.redraw();
    });
    for (const name of RUN_OUTPUT_EVENTS) {
      this.deps.on(name, (...args) => {
        if (!this.s.running || this.runOutputEvent !== name) return;
        const text = outputText(args);
        if (text === undefined) return;
        this.s.liveRunOutput = text;
        this.redraw();
      });
    }
  }

  // ---- task choice, Home, Back, Cancel

  chooseTask(task: Exclude<Task, ''>): void {
    if (this.keepData) {
      this.keepData = false;
    } else {
      this.resetTask(task);
      applyRecent(this.s, readRecent(this.deps.store));
    }
    this.s.task = task;
    this.setStatus('');
    this.redraw();
  }

  private resetTask(task: Exclude<Task, ''>): void {
    clearPasswords(this.s);
    if (task === 'fw') resetFirmwareTask(this.s);
    else resetSanitizeTask(this.s);
    this.flows.get(task)?.reset();
  }

  private clearRunState(): void {
    this.s.preview = null;
    this.s.previewSnapshot = '';
    this.s.runResult = null;
    this.s.livePreviewOutput = '';
    this.s.liveRunOutput = '';
    this.setStatus('');
  }

  homeDisabled(): boolean {
    return this.s.running || this.busy();
  }

  home(reset: boolean): void {
    if (this.homeDisabled()) return;
    this.invalidate();
    this.s.task = '';
    this.s.fwStep = 'mode';
    this.s.sanitizeStep = 'scope';
    this.clearRunState();
    clearPasswords(this.s);
    if (reset) {
      this.resetTask('fw');
      this.resetTask('sanitize');
      removeRecent(this.deps.store);
      this.keepData = false;
    } else {
      this.keepData = true;
    }
    this.redraw();
  }

  back(): void {
    const flow = this.flow();
    if (!flow || this.s.running || this.busy()) return;
    this.invalidate();
    if (!flow.back()) {
      this.resetTask(flow.task);
      this.s.task = '';
    }
    this.setStatus('');
    this.redraw();
  }

  async cancel(): Promise<void> {
    const id = this.s.activeOperationId;
    if (!id || this.s.cancelPending) return;
    this.s.cancelPending = true;
    this.redraw();
    let failed = false;
    try {
      const res = await this.deps.call<{ ok?: boolean }>('CancelOperation', id);
      failed = !res?.ok;
    } catch {
      failed = true;
    }
    if (!failed) return; // the operation's own answer, marked cancelled, ends the wait
    this.invalidate();
    this.setStatus('');
    this.redraw();
  }

  // ---- result page actions

  backToHome(): void {
    if (this.s.running) return;
    clearPasswords(this.s);
    this.s.task = '';
    this.s.fwStep = 'mode';
    this.s.sanitizeStep = 'scope';
    this.clearRunState();
    this.redraw();
  }

  runAnother(): void {
    const flow = this.flow();
    if (!flow || this.s.running) return;
    clearPasswords(this.s);
    flow.toTargetStep();
    this.clearRunState();
    this.redraw();
  }

  done(): void {
    const flow = this.flow();
    if (!flow || this.s.running) return;
    this.s.preview = null;
    this.s.previewSnapshot = '';
    this.s.runResult = null;
    clearPasswords(this.s);
    this.rememberValues();
    this.resetTask(flow.task);
    this.s.task = '';
    this.clearRunState();
    this.redraw();
  }

  // ---- file fields

  /** Runs a picker or an editor; a failure becomes the error status. */
  async fileAction(open: () => Promise<string | undefined>, apply: (path: string) => void): Promise<void> {
    try {
      const path = await open();
      if (path) {
        apply(path);
        this.setStatus('');
      }
    } catch (e) {
      this.setStatus(`Error: ${errorText(e)}`, true);
    }
    this.redraw();
  }

  /**
   * The ways out that a failure's card offers, in this order:
   * "Retry" when the step shows an enabled retry-bundles, dry-run or run button;
   * "Check connection" when an error carries an HTTP status or reads as a
   * connection, backend or login failure; "Check RC settings" when an error names
   * the RC file; "Back" when Back is enabled; "Help" always.
   */
  errorActions(errors: OperationError[]): CardAction[] {
    const texts = failureTexts(errors, this.s.status);
    const ids: ErrorActionId[] = [];
    if (this.flow()?.retryAction?.()) ids.push('retry');
    // The view scrolls to the table itself (see view.ts).
    if (this.flow()?.current() === 'result' && hasFailedDisks(this.s.runResult?.diskResults)) ids.push('disk-result');
    const http = errors.some((e) => String(e.httpStatus ?? '').trim() !== '' && String(e.httpStatus) !== '0');
    if (http || texts.some((t) => isBackendLoginMessage(t) || CONNECTION_WORDS.test(t))) ids.push('check-connection');
    if (texts.some((t) => RC_WORDS.test(t))) ids.push('check-rc');
    if (this.flow() && !this.s.running && !this.busy()) ids.push('back');
    ids.push('help');
    return ids.map((id) => ({ id, label: ERROR_ACTION_LABELS[id] }));
  }

  /** A card's action; one that no longer applies (the step moved on) does nothing. */
  errorAction(id: string): void {
    switch (id) {
      case 'retry':
        this.flow()?.retryAction?.()?.();
        break;
      case 'check-connection':
        this.deps.goToTab('backend-access');
        break;
      case 'check-rc':
        this.deps.goToTab('rc-setting');
        break;
      case 'back':
        this.back();
        break;
      case 'help':
        this.deps.startTour();
        break;
    }
  }

  /** Reports a failure of a facade call as the error status. */
  fail(e: unknown): void {
    this.setStatus(errorText(e), true);
  }
}

/** The footer of the current step, in display order. */
export function footerButtons(w: Wizard, run: FooterButton | null): FooterButton[] {
  const s = w.s;
  const flow = w.flow();
  if (!flow) return [];
  const busy = w.busy();
  const step = flow.current();
  const out: FooterButton[] = [];
  out.push({ id: 'back', label: 'Back', disabled: s.running || busy });
  if (busy) {
    out.push({ id: 'cancel', label: s.cancelPending ? 'Cancelling…' : 'Cancel', disabled: !s.activeOperationId || s.cancelPending });
  }
  if (step !== 'confirm' && step !== 'result' && step !== 'backend-login') {
    out.push({ id: 'next', label: 'Next →', disabled: s.running || busy || flow.nextBlocked(), primary: true });
  }
  if (step === 'confirm' && run) out.push(run);
  out.push(...(flow.footerButtons?.() ?? []));
  if (step === 'result') out.push({ id: 'done', label: 'Done', disabled: s.running, primary: true });
  return out;
}

/**
 * The error area's cards: the existing-file warning, else the cards of the failure
 * with the actions that the first blocking card offers.
 */
export function errorAreaPlan(w: Wizard, existingFile: boolean): { warning: boolean; cards: CardPlan[]; actions: CardAction[] } {
  if (existingFile) return { warning: true, cards: [], actions: [] };
  const s = w.s;
  if (!s.statusError) return { warning: false, cards: [], actions: [] };
  const onResult = w.flow()?.current() === 'result';
  const view = {
    step: onResult && s.runResult ? 'result' : s.preview ? 'preview' : 'form',
    formStepIdx: 0,
    req: { sessionErrors: s.sessionErrors },
    preview: s.preview,
    runResult: s.runResult,
    status: s.status,
    statusError: s.statusError,
    liveOutput: onResult ? s.liveRunOutput : s.livePreviewOutput,
  } as unknown as ViewState;
  const cfg = { errorCardTitle: ERROR_AREA_TITLE, fields: [] } as unknown as WorkflowConfig;
  const cards = errorCardPlan(cfg, view);
  const errors = cards.filter((c) => c.kind === 'error').flatMap((c) => c.errors);
  return { warning: false, cards, actions: cards.length > 0 ? w.errorActions(errors) : [] };
}
