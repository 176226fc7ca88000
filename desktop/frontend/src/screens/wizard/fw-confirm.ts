// The wizard's Confirmation and Result steps: the dry run that arms Run for exactly
// the request it checked (key-sorted JSON), the run under the navigation lock, and
// the report of the run shown on Result.
import { errorText } from '../../ui/facade';
import { requiresRedfishHostInterface } from '../../update/options';
import { LiveProgress } from '../../workflow/live-progress';
import { writeRetryLists, type UpdateList } from '../../update/fleet';
import { listOutcome, outputText, previewLight } from '../../workflow/model';
import { RunReportExporter } from '../../workflow/report-export';
import type { PreviewResponse, RunResponse } from '../../workflow/types';
import type { Wizard } from './frame';
import { CONTINUE_ACTION, REDFISH_HI, isLocalMode } from './fw-interface';
import { requestSnapshot, updateRequest } from './fw-request';

export const MSG_CONTINUE_SESSION =
  'Are you sure you want to continue the unfinished LocalUpdate session? The system will restart if necessary during the process.';
export const MSG_RUN = 'Run firmware update now?';
export const MSG_SWITCH_RHI = 'This system requires Redfish Host Interface for In-Band updates. Switch interface and enter BMC credentials?';
export const MSG_SWITCH_REMOTE_RHI = 'The system requires Remote-RHI updates. Switch interface and enter the required credentials?';
export const MSG_SWITCHED_RHI = 'In-Band requires Redfish Host Interface on this system. Switched to Redfish Host Interface.';
export const MSG_SWITCHED_REMOTE_RHI = 'Remote-INB requires Remote-RHI on this system. Switched to Remote-RHI.';

export class FwConfirm {
  /** True while the run's question stands, so a second press cannot ask twice. */
  runStarting = false;
  /** "Export report" on the Result step, for the run shown there. */
  readonly report: RunReportExporter;
  /** The systems of a list run in progress, read from its live output. */
  progress: LiveProgress | null = null;

  /** `modeChanged` resolves the interface again after the user switched it. */
  constructor(
    private readonly w: Wizard,
    private readonly modeChanged: () => void,
  ) {
    this.report = new RunReportExporter({
      call: (op, ...args) => w.deps.call(op, ...args),
      pick: (name) => w.deps.pickReportFile(name),
      redraw: () => w.redraw(),
    });
    w.deps.on('remote-update:run-output', (...args) => {
      const text = outputText(args);
      if (this.w.s.running && this.progress && text !== undefined) this.progress.feed(text);
    });
  }

  private get s() {
    return this.w.s;
  }

  /** Arriving at Confirmation: no dry run of an earlier visit is in progress. */
  resetPreview(): void {
    const s = this.s;
    s.previewInProgress = false;
    s.livePreviewOutput = '';
  }

  snapshot(): string {
    return requestSnapshot(this.s, this.w.interfaceLists);
  }

  /** A dry run that passed, for exactly the request held now. */
  previewArmed(): boolean {
    const p = this.s.preview;
    return !!p && !p.cancelled && previewLight(p).kind !== 'error' && this.s.fw.previewRequest !== '' && this.s.fw.previewRequest === this.snapshot();
  }

  unchangedSinceRun(): boolean {
    return !this.s.runResult || this.s.fw.requestAtLastRun === this.snapshot();
  }

  async dryRun(): Promise<void> {
    const w = this.w;
    const s = this.s;
    if (s.previewInProgress || s.running) return;
    const token = w.beginOperation();
    const lock = w.deps.lockNavigation('preview');
    s.preview = null;
    s.runResult = null;
    s.fw.lastRunConsole = '';
    s.fw.requestAtLastRun = '';
    s.fw.previewRequest = '';
    s.livePreviewOutput = '';
    s.previewInProgress = true;
    w.setStatus('');
    w.redraw();
    const call = updateRequest(s, w.interfaceLists);
    const snapshot = this.snapshot();
    try {
      let res: PreviewResponse;
      try {
        res = await w.deps.call<PreviewResponse>(call.local ? 'BuildLocalUpdatePreview' : 'BuildRemoteUpdatePreview', call.request);
        if (!res || typeof res !== 'object') res = { ok: false, error: 'Dry-run failed.' };
      } catch (e) {
        res = { ok: false, error: errorText(e) || 'Dry-run failed.' };
      }
      if (!w.isCurrent(token)) return;
      s.preview = res;
      s.fw.previewRequest = snapshot;
      if (res.cancelled || res.ok) {
        w.setStatus('');
        return;
      }
      s.previewInProgress = false;
      if (requiresRedfishHostInterface(res.errors, res.error, res.preview) && (await this.offerInterfaceSwitch())) return;
      w.setStatus(res.error || res.preview || 'Dry-run failed.', true);
    } finally {
      if (w.isCurrent(token)) {
        s.previewInProgress = false;
        s.activeOperationId = 0;
        s.cancelPending = false;
      }
      w.deps.unlockNavigation(lock);
      w.redraw();
    }
  }

  /** The two recoveries of a dry run refused for the interface; true when the user switched. */
  private async offerInterfaceSwitch(): Promise<boolean> {
    const s = this.s;
    const inband = s.updateMode === 'In-Band' && s.local.localInterface !== REDFISH_HI;
    const remoteInb = s.updateMode === 'Remote-INB';
    if (!inband && !remoteInb) return false;
    const yes = await this.w.deps.confirm(inband ? MSG_SWITCH_RHI : MSG_SWITCH_REMOTE_RHI, {
      title: 'Switch interface?',
      confirmLabel: 'Switch interface',
      cancelLabel: 'Stay on Preview',
    });
    if (!yes || s.fwStep !== 'confirm') return false;
    if (inband) {
      s.local.localInterface = REDFISH_HI;
      this.modeChanged();
    } else {
      const keep = { osIp: s.remote.osIp, osUsername: s.remote.osUsername, osPassword: s.remote.osPassword };
      s.updateMode = 'Remote-RHI';
      this.modeChanged();
      Object.assign(s.remote, keep);
    }
    s.fwStep = 'target';
    s.preview = null;
    this.w.setStatus(inband ? MSG_SWITCHED_RHI : MSG_SWITCHED_REMOTE_RHI);
    return true;
  }

  /** The lists of the request, as the retry notice remembers them. */
  private listsKey(): string {
    return JSON.stringify([this.s.remote.systemList, this.s.remote.bladeList]);
  }

  /** What the last "Retry failed systems (N)" wrote, while the request still names those lists. */
  retryNotice(): string {
    const fw = this.s.fw;
    return fw.retryNotice && fw.retryNoticeLists === this.listsKey() ? fw.retryNotice : '';
  }

  /** "Retry failed systems (N)": lists of just the failed systems beside the run's, then their dry run. */
  async retryFailed(lists: UpdateList[]): Promise<void> {
    const w = this.w;
    const s = this.s;
    const r = s.runResult;
    if (!r || s.running || s.previewInProgress || this.runStarting || lists.length === 0) return;
    const { failed } = listOutcome(r);
    if (failed.length === 0) return;
    const token = w.beginOperation();
    this.runStarting = true;
    w.redraw();
    let answer;
    try {
      answer = await writeRetryLists((op, ...args) => w.deps.call(op, ...args), lists, failed);
    } catch (e) {
      answer = { error: errorText(e) || 'Unable to write the retry list.' };
    } finally {
      this.runStarting = false;
    }
    if (!w.isCurrent(token)) return;
    if ('error' in answer) {
      w.setStatus(answer.error, true);
      w.redraw();
      return;
    }
    for (const [key, value] of Object.entries(answer.patch)) {
      if (key === 'systemList' || key === 'bladeList') s.remote[key] = String(value);
    }
    s.fw.retryNotice = answer.message;
    s.fw.retryNoticeLists = this.listsKey();
    s.fwStep = 'confirm';
    await this.dryRun();
  }

  /**
   * "Run update" (or "Retry update"/"Retry"): asks, then runs. `question` replaces
   * the usual one when running again is not the obvious next step.
   */
  async run(question = ''): Promise<void> {
    const w = this.w;
    const s = this.s;
    if (s.running || this.runStarting || w.busy()) return;
    const continuing = isLocalMode(s.updateMode) && s.local.action === CONTINUE_ACTION;
    if (!continuing && !this.previewArmed()) return;
    const step = s.fwStep;
    this.runStarting = true;
    w.redraw();
    let yes = false;
    try {
      yes = continuing
        ? await w.deps.confirm(MSG_CONTINUE_SESSION, { title: 'Continue LocalUpdate Session', confirmLabel: 'Continue', cancelLabel: 'Cancel' })
        : question
          ? await w.deps.confirm(question, { title: 'Firmware Update', confirmLabel: 'Retry', cancelLabel: 'Cancel' })
          : await w.deps.confirm(MSG_RUN, { title: 'Firmware Update', confirmLabel: 'Run update', cancelLabel: 'Cancel' });
    } finally {
      this.runStarting = false;
    }
    // The request may not have moved while the question stood.
    if (!yes || s.running || s.fwStep !== step || (!continuing && !this.previewArmed())) {
      w.redraw();
      return;
    }
    await this.execute();
  }

  /** The run itself, under the navigation lock. */
  async execute(): Promise<void> {
    const w = this.w;
    const s = this.s;
    w.rememberValues();
    const token = w.beginOperation();
    const lock = w.deps.lockNavigation('run');
    const call = updateRequest(s, w.interfaceLists);
    const snapshot = this.snapshot();
    s.running = true;
    s.liveRunOutput = '';
    // A list run shows each system of its dry run as it goes.
    const listed = !call.local && (s.preview?.targets ?? []).length > 1;
    this.progress = listed ? new LiveProgress((s.preview?.targets ?? []).map((t) => t.targetId)) : null;
    w.runOutputEvent = call.local ? 'local-update:run-output' : 'remote-update:run-output';
    if (call.local) s.fwStep = 'result';
    w.setStatus('');
    w.redraw();
    try {
      let res: RunResponse;
      try {
        res = await w.deps.call<RunResponse>(call.local ? 'RunLocalUpdate' : 'RunRemoteUpdate', call.request);
        if (!res || typeof res !== 'object') res = { ok: false, error: 'Run failed' };
      } catch (e) {
        res = { ok: false, error: errorText(e) || 'Run failed', outcomeUnknown: true };
      }
      if (!w.isCurrent(token)) return;
      s.runResult = res;
      s.fw.lastRunConsole = s.liveRunOutput || res.output || '';
      s.fwStep = 'result';
      if (!res.ok) w.setStatus(res.error || 'Run failed', true);
    } finally {
      s.running = false;
      w.runOutputEvent = '';
      s.fw.requestAtLastRun = snapshot;
      w.deps.unlockNavigation(lock);
      w.redraw();
    }
  }

  canExportReport(): boolean {
    return this.s.fwStep === 'result' && !!this.s.runResult?.historyId && !this.s.running;
  }

  async exportReport(): Promise<void> {
    if (!this.canExportReport()) return;
    await this.report.export(this.s.runResult);
  }
}
