// The wizard's data-sanitization flow: scope, target, action, confirmation and
// result. It sends the same records as the Sanitization screen. A preview arms Run
// only for the request it was made for: the request is compared, as key-sorted
// JSON, with the one the preview checked.
import { errorText } from '../../ui/facade';
import type { StepItem } from '../../ui/stepper';
import { RunReportExporter } from '../../workflow/report-export';
import type { PreviewResponse, RunResponse } from '../../workflow/types';
import type { ConfirmOptions } from '../../ui/dialog';
import { destructiveConfirmation, facadeCall, type SanitizeReq } from '../sanitization/model';
import type { FooterButton, Wizard, WizardFlow } from './frame';
import { stableJson } from './state';
import type { EraseItem, SanitizeBranch, SanitizeStep } from './steps';

export const SANITIZE_STEPS: StepItem[] = [
  { id: 'scope', label: 'System Scope' },
  { id: 'target', label: 'Target Selection' },
  { id: 'action', label: 'Action' },
  { id: 'confirm', label: 'Confirmation' },
  { id: 'result', label: 'Result' },
];

export const MSG_SCOPE = 'Select Single System or Multi System.';
export const MSG_TARGET = 'Provide a valid target IP or system list file.';
export const MSG_ACTION = 'Select an action.';
export const MSG_BIOS = 'Select a BIOS password file.';
export const MSG_DISK_LIST = 'Specify the disk list file or folder before continuing.';
export const MSG_EXISTS = 'Output file already exists — Please enable overwrite option';

/** Messages about what the fields hold: a change of the request makes them old. */
const FIELD_MESSAGES = new Set([MSG_TARGET, MSG_BIOS, MSG_DISK_LIST, MSG_EXISTS]);

export type SanitizeAction = 'disk-list' | 'erase' | 'decommission';

/** The record a preview or run of the wizard's sanitize request sends. */
export function sanitizeCall(
  req: SanitizeReq,
  branch: SanitizeBranch,
  item: EraseItem,
  phase: 'preview' | 'run',
): { op: string; request: Record<string, unknown> } {
  const erasing = branch === 'server-sanitize';
  const mode = erasing && item === 'decommission' ? 'decommission' : 'erase';
  return facadeCall({ ...req, isEraseAction: erasing, sanitizeMode: mode }, phase);
}

/** The run history's name of each action, which also names its report file. */

export class SanitizeFlow implements WizardFlow {
  readonly task = 'sanitize' as const;
  private runStarting = false;
  /** "Export report" on the Result step, for the run shown there. */
  readonly report: RunReportExporter;

  constructor(private readonly w: Wizard) {
    this.report = new RunReportExporter({
      call: (op, ...args) => w.deps.call(op, ...args),
      pick: (name) => w.deps.pickReportFile(name),
      redraw: () => w.redraw(),
    });
  }

  private get s() {
    return this.w.s;
  }

  steps(): StepItem[] {
    return SANITIZE_STEPS;
  }

  current(): SanitizeStep {
    return this.s.sanitizeStep;
  }

  busy(): boolean {
    return false;
  }

  nextBlocked(): boolean {
    return false;
  }

  reset(): void {
    this.runStarting = false;
  }

  toTargetStep(): void {
    this.s.sanitizeStep = 'target';
  }

  action(): SanitizeAction | '' {
    if (this.s.sanitizeBranch === 'disk-list') return 'disk-list';
    if (this.s.sanitizeBranch === 'server-sanitize') return this.s.eraseItem === 'decommission' ? 'decommission' : 'erase';
    return '';
  }

  /** The request as the facade would get it now, as key-sorted JSON. */
  snapshot(): string {
    return stableJson(sanitizeCall(this.s.sanitize, this.s.sanitizeBranch, this.s.eraseItem, 'preview'));
  }

  private dropPreview(): void {
    this.s.preview = null;
    this.s.previewSnapshot = '';
  }

  /** Every edit of the request goes through here: a change drops the preview it no longer matches. */
  update(patch: Partial<SanitizeReq>): void {
    const before = this.snapshot();
    Object.assign(this.s.sanitize, patch);
    if (this.snapshot() !== before) {
      this.dropPreview();
      if (this.w.s.statusError && FIELD_MESSAGES.has(this.w.s.status)) this.w.setStatus('');
    }
    this.w.redraw();
  }

  chooseScope(single: boolean): void {
    this.update({ isSingle: single });
    this.w.setStatus('');
    this.s.sanitizeStep = 'target';
    this.w.redraw();
  }

  chooseBranch(branch: Exclude<SanitizeBranch, ''>): void {
    if (this.s.sanitizeBranch !== branch) this.dropPreview();
    this.s.sanitizeBranch = branch;
    if (branch === 'disk-list') this.update({ isEraseAction: false });
    else if (!this.s.eraseItem) this.s.eraseItem = 'erase';
    this.w.setStatus('');
    this.w.redraw();
  }

  chooseEraseItem(item: Exclude<EraseItem, ''>): void {
    if (this.s.eraseItem !== item) this.dropPreview();
    this.s.eraseItem = item;
    this.w.redraw();
  }

  setBiosPassword(on: boolean): void {
    if (on) this.update({ enableBiosPwd: true });
    else {
      this.update({ enableBiosPwd: false, biosPasswordFile: '' });
      this.w.setStatus('');
      this.w.redraw();
    }
  }

  /** The existing-file warning: a disk-list plan with an existing file while overwrite is off. */
  existingFile(): boolean {
    const p = this.s.preview;
    return (
      this.action() === 'disk-list' &&
      !!p &&
      this.s.sanitize.isOverwrite !== true &&
      (p.diskListPlan ?? []).some((e) => e.exists === true)
    );
  }

  /** A disk-list plan names a folder that does not exist (its table says so). */
  folderMissing(): boolean {
    const p = this.s.preview;
    return this.action() === 'disk-list' && !!p && (p.diskListPlan ?? []).some((e) => e.folderMissing === true);
  }

  /** The preview stands for exactly the current request and passed. */
  previewArmed(): boolean {
    const p = this.s.preview;
    return !!p && p.ok === true && !p.cancelled && this.s.previewSnapshot !== '' && this.s.previewSnapshot === this.snapshot();
  }

  async next(): Promise<void> {
    const s = this.s;
    const r = s.sanitize;
    switch (s.sanitizeStep) {
      case 'scope':
        this.w.setStatus(MSG_SCOPE, true);
        break;
      case 'target': {
        const missing = r.isSingle ? !r.bmcIp.trim() : !r.systemList.trim();
        if (missing) {
          this.w.setStatus(MSG_TARGET, true);
          break;
        }
        this.w.setStatus('');
        s.sanitizeStep = 'action';
        this.w.rememberValues();
        break;
      }
      case 'action':
        await this.nextFromAction();
        return;
      default:
        return;
    }
    this.w.redraw();
  }

  private async nextFromAction(): Promise<void> {
    const s = this.s;
    const r = s.sanitize;
    const action = this.action();
    if (!action) {
      this.w.setStatus(MSG_ACTION, true);
    } else if (r.enableBiosPwd && !r.biosPasswordFile.trim()) {
      this.w.setStatus(MSG_BIOS, true);
    } else if (action === 'disk-list') {
      const passed = await this.preview();
      if (!passed || s.sanitizeStep !== 'action') return;
      if (this.existingFile()) {
        this.w.setStatus(MSG_EXISTS, true);
      } else {
        s.sanitizeStep = 'confirm';
        this.w.setStatus('');
        this.w.rememberValues();
      }
    } else if (!r.diskListFile.trim()) {
      this.w.setStatus(MSG_DISK_LIST, true);
    } else {
      this.update({ isEraseAction: s.eraseItem !== 'decommission' });
      s.sanitizeStep = 'confirm';
      this.w.setStatus('');
      this.w.redraw();
      await this.preview();
      return;
    }
    this.w.redraw();
  }

  /** Builds the preview of the current request; true when it passed and is still current. */
  async preview(): Promise<boolean> {
    const w = this.w;
    const s = this.s;
    const token = w.beginOperation();
    const lock = w.deps.lockNavigation('preview');
    const call = sanitizeCall(s.sanitize, s.sanitizeBranch, s.eraseItem, 'preview');
    const snapshot = stableJson(call);
    this.dropPreview();
    s.previewInProgress = true;
    w.setStatus('Building preview…');
    w.redraw();
    try {
      let res: PreviewResponse | null = null;
      let failure = '';
      try {
        res = await w.deps.call<PreviewResponse>(call.op, call.request);
      } catch (e) {
        failure = errorText(e) || 'Preview failed.';
      }
      if (!w.isCurrent(token)) return false;
      s.previewInProgress = false;
      s.activeOperationId = 0;
      s.cancelPending = false;
      if (failure || !res || typeof res !== 'object') {
        w.setStatus(failure || 'Preview failed.', true);
        return false;
      }
      s.preview = res;
      s.previewSnapshot = snapshot;
      if (!res.ok) {
        w.setStatus(res.error || 'Preview failed.', true);
        return false;
      }
      w.setStatus('');
      return !res.cancelled;
    } finally {
      w.deps.unlockNavigation(lock);
      w.redraw();
    }
  }

  runButton(): FooterButton | null {
    const action = this.action();
    if (!action) return null;
    const p = this.s.preview;
    if (action !== 'disk-list' && !(p && p.ok && !p.cancelled)) return null;
    const label = action === 'disk-list' ? 'List disks' : action === 'decommission' ? 'Run decommission' : 'Run secure erase';
    const disabled =
      this.s.running || this.w.busy() || this.existingFile() || this.folderMissing() || !this.previewArmed() || this.runStarting || !!p?.targetsBusy;
    return { id: 'run', label, disabled, primary: action === 'disk-list', danger: action !== 'disk-list' };
  }

  /** What a destructive run acts on. */
  targetName(): string {
    const r = this.s.sanitize;
    if (r.isSingle) return r.bmcIp.trim() || 'selected system';
    return r.systemList.trim() || 'selected systems';
  }

  private question(action: SanitizeAction): ConfirmOptions & { message: string } {
    if (action === 'disk-list') return { message: 'Generate disk list now?', title: 'Disk List', confirmLabel: 'List disks', variant: 'default' };
    const req: SanitizeReq = { ...this.s.sanitize, isEraseAction: true, sanitizeMode: action === 'decommission' ? 'decommission' : 'erase' };
    const c = destructiveConfirmation(req, this.s.preview ?? { ok: true })!;
    return {
      ...c,
      title: action === 'decommission' ? 'Confirm decommission' : 'Confirm data sanitization',
      variant: 'danger',
    };
  }

  async run(): Promise<void> {
    const w = this.w;
    const s = this.s;
    const button = this.runButton();
    const action = this.action();
    const step = s.sanitizeStep;
    if (!button || button.disabled || !action || (step !== 'confirm' && step !== 'result')) return;
    this.runStarting = true;
    w.redraw();
    const q = this.question(action);
    let yes = false;
    try {
      const { message, ...options } = q;
      yes = await w.deps.confirm(message, { ...options, cancelLabel: 'Cancel' });
    } finally {
      this.runStarting = false;
    }
    // The request may not have moved since the preview that armed Run.
    if (!yes || !this.previewArmed() || s.running || s.sanitizeStep !== step) {
      w.redraw();
      return;
    }
    w.rememberValues();
    const token = w.beginOperation();
    const lock = w.deps.lockNavigation('run');
    const call = sanitizeCall(s.sanitize, s.sanitizeBranch, s.eraseItem, 'run');
    s.running = true;
    s.liveRunOutput = '';
    w.runOutputEvent = action === 'decommission' ? 'decom-server:run-output' : 'secure-erase:run-output';
    w.setStatus('');
    w.redraw();
    try {
      let res: RunResponse;
      try {
        res = await w.deps.call<RunResponse>(call.op, call.request);
        if (!res || typeof res !== 'object') res = { ok: false, error: 'Run failed' };
      } catch (e) {
        res = { ok: false, error: errorText(e) || 'Run failed', outcomeUnknown: true };
      }
      if (!w.isCurrent(token)) return;
      s.runResult = res;
      s.sanitizeStep = 'result';
      if (!res.ok) w.setStatus(res.error || 'Run failed', true);
    } finally {
      s.running = false;
      w.runOutputEvent = '';
      w.deps.unlockNavigation(lock);
      w.redraw();
    }
  }

  /** Whether the Result step offers "Export report": the run's answer names its record in the run history. */
  canExportReport(): boolean {
    return this.s.sanitizeStep === 'result' && !this.s.running && !!this.s.runResult?.historyId;
  }

  async exportReport(): Promise<void> {
    if (!this.canExportReport()) return;
    await this.report.export(this.s.runResult);
  }

  /** What a card's "Retry" presses: the run button on Confirmation, "Retry" on a failed result. */
  retryAction(): (() => void) | null {
    const s = this.s;
    if (s.sanitizeStep === 'confirm') {
      const button = this.runButton();
      return button && !button.disabled ? () => void this.run() : null;
    }
    if (s.sanitizeStep === 'result' && s.runResult && !s.runResult.ok && !s.running && this.previewArmed()) {
      return () => void this.retry();
    }
    return null;
  }

  /** "Retry" on a failed result: the run again, with its question, from the same request. */
  async retry(): Promise<void> {
    if (this.s.running || this.s.sanitizeStep !== 'result') return;
    await this.run();
  }

  back(): boolean {
    const order: SanitizeStep[] = ['scope', 'target', 'action', 'confirm', 'result'];
    const i = order.indexOf(this.s.sanitizeStep);
    if (i <= 0) return false;
    this.s.sanitizeStep = order[i - 1]!;
    return true;
  }

  async editSystemList(): Promise<void> {
    await this.w.fileAction(
      () => this.w.deps.editSystemList(this.s.sanitize.systemList),
      (path) => this.update({ systemList: path }),
    );
  }

  async browse(field: 'systemList' | 'rcFile' | 'diskListFile' | 'biosPasswordFile'): Promise<void> {
    const kind = field === 'rcFile' ? 'xml' : field === 'diskListFile' ? 'path' : field === 'biosPasswordFile' ? 'txt' : 'any';
    await this.w.fileAction(
      () => this.w.deps.pickFile(kind),
      (path) => this.update({ [field]: path }),
    );
  }
}
