// The wizard's firmware update flow: Update Mode, Target Selection, Configuration,
// Backend Login, Update Options, Components, Confirmation and Result. It sends the
// same records as the Local and Remote Update screens. A dry run arms Run only for
// the request it checked (key-sorted JSON); every late answer is checked against
// the frame's operation token.
import { loginWithRcCheck } from '../../login/login';
import { notifyAuthChanged } from '../../shell/auth';
import { errorText } from '../../ui/facade';
import { RunReportExporter } from '../../workflow/report-export';
import type { StepItem } from '../../ui/stepper';
import { isBladeInterface } from '../../update/interfaces';
import type { FirmwareConfigRow, FirmwareListAnswer } from '../../update/loads';
import {
  bundleLoadBlocksNext,
  requiresRedfishHostInterface,
  validateFirmwareSelection,
  validateTargetSelection,
} from '../../update/options';
import { outputText, previewLight } from '../../workflow/model';
import type { PreviewResponse, RunResponse } from '../../workflow/types';
import type { FooterButton, Wizard, WizardFlow } from './frame';
import {
  CONTINUE_ACTION,
  REDFISH_HI,
  applyCmmChoice,
  isLocalMode,
  nextStep,
  offeredMode,
  previousStep,
  standingStep,
  stepSkipped,
  type SkipInput,
  type TargetClass,
} from './fw-interface';
import { FwRc } from './fw-rc';
import {
  activeRequest,
  applyOptionRules,
  currentOptions,
  currentRemoteInterface,
  requestSnapshot,
  resetRequests,
  updateRequest,
  validateTargetStep,
} from './fw-request';
import { idleBundle, type FirmwareSource } from './fw-state';
import type { FwStep, LocalRequest, RemoteRequest } from './state';

export const FW_STEPS: StepItem[] = [
  { id: 'mode', label: 'Update Mode' },
  { id: 'target', label: 'Target Selection' },
  { id: 'config', label: 'Configuration' },
  { id: 'backend-login', label: 'Backend Login' },
  { id: 'options', label: 'Update Options' },
  { id: 'components', label: 'Components' },
  { id: 'confirm', label: 'Confirmation' },
  { id: 'result', label: 'Result' },
];

export const MSG_ALREADY_SIGNED_IN = 'You are already signed in. The Backend Login step will be skipped.';
export const MSG_CONTINUE_SESSION =
  'Are you sure you want to continue the unfinished LocalUpdate session? The system will restart if necessary during the process.';
export const MSG_RUN = 'Run firmware update now?';
export const MSG_SWITCH_RHI = 'This system requires Redfish Host Interface for In-Band updates. Switch interface and enter BMC credentials?';
export const MSG_SWITCH_REMOTE_RHI = 'The system requires Remote-RHI updates. Switch interface and enter the required credentials?';
export const MSG_SWITCHED_RHI = 'In-Band requires Redfish Host Interface on this system. Switched to Redfish Host Interface.';
export const MSG_SWITCHED_REMOTE_RHI = 'Remote-INB requires Remote-RHI on this system. Switched to Remote-RHI.';

export type OptionKey = 'reboot' | 'powerOnCheck' | 'forward' | 'skipCurpkgCheck' | 'skipDependCheck' | 'enableRollback' | 'enableUpdateTarget';

export class FirmwareFlow implements WizardFlow {
  readonly task = 'fw' as const;
  readonly rc: FwRc;
  private runStarting = false;
  /** The token of the newest bundle load, firmware fetch and config load: an overtaken one still ends its busy state. */
  private latest = { bundle: 0, fetch: 0, config: 0 };
  /** "Export report" on the Result step, for the run shown there. */
  readonly report: RunReportExporter;

  constructor(private readonly w: Wizard) {
    this.rc = new FwRc(w);
    this.report = new RunReportExporter({
      call: (op, ...args) => w.deps.call(op, ...args),
      pick: (name) => w.deps.pickReportFile(name),
      redraw: () => w.redraw(),
    });
    w.deps.on('remote-update:preview-output', (...args) => this.previewOutput(false, args));
    w.deps.on('local-update:preview-output', (...args) => this.previewOutput(true, args));
    w.deps.on('remote-update:firmware-phase', (...args) => {
      if (this.s.fw.bundle.status !== 'loading' || typeof args[1] !== 'string') return;
      this.s.fw.bundle.phase = args[1];
      this.w.redraw();
    });
  }

  private get s() {
    return this.w.s;
  }

  private previewOutput(local: boolean, args: unknown[]): void {
    if (!this.s.previewInProgress || isLocalMode(this.s.updateMode) !== local) return;
    const text = outputText(args);
    if (text === undefined) return;
    this.s.livePreviewOutput = text;
    this.w.redraw();
  }

  // ---- the frame's interface

  skipInput(): SkipInput {
    return {
      mode: this.s.updateMode,
      localInterface: this.s.local.localInterface,
      action: this.s.local.action,
      repoMode: this.s.fw.repoMode,
      individual: this.s.fw.individual,
    };
  }

  private loggedIn(): boolean {
    return this.w.auth?.loggedIn === true;
  }

  steps(): StepItem[] {
    const k = this.skipInput();
    return FW_STEPS.filter((st) => !stepSkipped(st.id as FwStep, k));
  }

  current(): FwStep {
    return this.s.fwStep;
  }

  busy(): boolean {
    const fw = this.s.fw;
    return fw.fetching || fw.bundle.status === 'loading' || fw.firmwareConfigStatus === 'loading' || fw.loggingIn || this.rc.loading || this.rc.saving;
  }

  nextBlocked(): boolean {
    switch (this.s.fwStep) {
      case 'config':
        return this.rc.blocksNext();
      case 'options':
        return bundleLoadBlocksNext(currentOptions(this.s)) || this.s.fw.bundle.status === 'idle';
      default:
        return false;
    }
  }

  reset(): void {
    this.runStarting = false;
    this.rc.forget();
    this.report.for(null);
  }

  toTargetStep(): void {
    this.s.fwStep = stepSkipped('target', this.skipInput()) ? 'mode' : 'target';
  }

  back(): boolean {
    const s = this.s;
    if (s.fwStep === 'mode') return false;
    if (s.fwStep === 'options') this.dropBundleLoad();
    s.fwStep = previousStep(s.fwStep, this.skipInput(), this.loggedIn());
    return true;
  }

  dropped(): void {
    const fw = this.s.fw;
    if (fw.bundle.status === 'loading') fw.bundle = { ...idleBundle(), status: 'error', error: 'Bundle load was cancelled.' };
    fw.fetching = false;
    if (fw.firmwareConfigStatus === 'loading') fw.firmwareConfigStatus = 'idle';
  }

  /** The shell showed the wizard again: a login made elsewhere finishes the Backend Login step. */
  mounted(): void {
    if (this.s.task === 'fw' && this.s.fwStep === 'backend-login' && this.loggedIn()) this.moveForward('backend-login');
  }

  // ---- Update Mode

  /** Every change on Update Mode: resolve the interface again and start the requests afresh. */
  private modeChanged(): void {
    const s = this.s;
    const fw = s.fw;
    const lists = this.w.interfaceLists;
    if (fw.targetClass === 'cmm') {
      const c = applyCmmChoice(s.remote.remoteInterface, lists, fw.single);
      s.remote.remoteInterface = c.remoteInterface;
      fw.single = c.single;
      s.updateMode = c.mode;
      fw.autoInterface = c.auto;
    } else {
      s.updateMode = offeredMode(s.updateMode, { targetClass: fw.targetClass, single: fw.single });
      fw.autoInterface = s.updateMode === 'Auto';
      // Multiple targets are not possible with In-Band.
      if (isLocalMode(s.updateMode)) fw.single = true;
      s.remote.remoteInterface = currentRemoteInterface(s, lists);
    }
    if (isBladeInterface(s.remote.remoteInterface) || (isLocalMode(s.updateMode) && s.local.action === CONTINUE_ACTION)) fw.individual = false;
    this.w.invalidate();
    resetRequests(s);
    this.rc.forget();
    this.w.setStatus('');
    this.w.redraw();
  }

  setMode(mode: string): void {
    this.s.updateMode = mode;
    this.modeChanged();
  }

  setTargetClass(c: TargetClass): void {
    this.s.fw.targetClass = c;
    if (c === 'cmm') this.s.remote.remoteInterface = this.s.fw.single ? 'OOB' : '(Multi) OOB';
    this.modeChanged();
  }

  setSingle(single: boolean): void {
    this.s.fw.single = single;
    if (this.s.fw.targetClass === 'cmm') this.s.remote.remoteInterface = single ? 'OOB' : '(Multi) OOB';
    this.modeChanged();
  }

  setCmmInterface(iface: string): void {
    this.s.remote.remoteInterface = iface;
    this.modeChanged();
  }

  setLocalInterface(iface: string): void {
    this.s.local.localInterface = iface;
    this.modeChanged();
  }

  setAction(action: string): void {
    this.s.local.action = action;
    this.modeChanged();
  }

  setIndividual(individual: boolean): void {
    this.s.fw.individual = individual;
    this.modeChanged();
  }

  // ---- field edits

  /** Every edit of a request goes through here, so the option rules always hold. */
  updateRemote(patch: Partial<RemoteRequest>): void {
    Object.assign(this.s.remote, patch);
    this.w.redraw();
  }

  updateLocal(patch: Partial<LocalRequest>): void {
    Object.assign(this.s.local, patch);
    this.w.redraw();
  }

  /** The RC path of all requests. */
  setRcPath(path: string): void {
    this.s.remote.rcFile = path;
    this.s.local.rcFile = path;
    this.w.redraw();
  }

  async browseRc(): Promise<void> {
    await this.w.fileAction(
      () => this.w.deps.pickFile('xml'),
      (path) => {
        this.setRcPath(path);
        if (this.s.fwStep === 'config') void this.rc.load();
      },
    );
  }

  async browse(field: 'systemList' | 'bladeList' | 'rackCfg'): Promise<void> {
    await this.w.fileAction(
      () => this.w.deps.pickFile('any'),
      (path) => this.updateRemote({ [field]: path }),
    );
  }

  async editSystemList(columns: string[]): Promise<void> {
    await this.w.fileAction(
      () => this.w.deps.editSystemList(this.s.remote.systemList, columns),
      (path) => this.updateRemote({ systemList: path }),
    );
  }

  async editRackConfig(): Promise<void> {
    const edit = this.w.deps.editRackConfig;
    if (!edit) return;
    await this.w.fileAction(
      async () => {
        const res = await edit(this.s.remote.rackCfg);
        if (!res) return undefined;
        this.updateRemote({ rackCfg: res.path });
        this.w.setStatus(`Saved ${res.racks.length} rack(s).`);
        return undefined;
      },
      () => {},
    );
  }

  setOption(key: OptionKey, value: boolean): void {
    const s = this.s;
    if (key === 'enableRollback' || key === 'enableUpdateTarget') s.fw[key] = value;
    else if (key === 'reboot') {
      s.remote.reboot = value;
      s.local.reboot = value;
    } else if (key === 'powerOnCheck') s.remote.powerOnCheck = value;
    else activeRequest(s)[key] = value;
    applyOptionRules(s);
    this.w.redraw();
  }

  setBundleChoice(key: 'rollbackVersion' | 'updateTargetVersion', value: string): void {
    activeRequest(this.s)[key] = value;
    applyOptionRules(this.s);
    this.w.redraw();
  }

  // ---- navigation

  async next(): Promise<void> {
    const s = this.s;
    if (s.running || this.w.busy()) return;
    switch (s.fwStep) {
      case 'mode':
        // A remembered update mode is applied without a change on this step: resolve its interface now.
        if (s.fw.targetClass === 'non-cmm') {
          s.updateMode = offeredMode(s.updateMode, { targetClass: 'non-cmm', single: s.fw.single });
          s.fw.autoInterface = s.updateMode === 'Auto';
          s.remote.remoteInterface = currentRemoteInterface(s, this.w.interfaceLists);
        }
        this.w.setStatus('');
        this.moveForward('mode');
        return;
      case 'target':
        await this.nextFromTarget();
        return;
      case 'config':
        await this.nextFromConfig();
        return;
      case 'options': {
        const o = currentOptions(s);
        if (s.fw.bundle.status !== 'loaded' || o.bundleIds.length === 0) {
          this.w.setStatus(s.fw.bundle.error || 'Unable to load bundles.', true);
        } else {
          const message = validateTargetSelection(o);
          if (message) this.w.setStatus(message, true);
          else {
            this.w.setStatus('');
            this.moveForward('options');
            return;
          }
        }
        this.w.redraw();
        return;
      }
      case 'components': {
        const message = validateFirmwareSelection(this.firmwareReq());
        if (message) this.w.setStatus(message, true);
        else {
          this.w.setStatus('');
          this.moveForward('components');
          return;
        }
        this.w.redraw();
        return;
      }
      default:
        return;
    }
  }

  /** Goes on from `from`; arriving at a step starts what it needs. */
  private moveForward(from: FwStep): void {
    const s = this.s;
    const to = nextStep(from, this.skipInput(), this.loggedIn());
    s.fwStep = to;
    this.w.redraw();
    if (to === 'config') void this.rc.load();
    else if (to === 'options') void this.startBundleLoad();
    else if (to === 'confirm') this.resetPreview();
  }

  /** Where the flow stands after a change skipped the shown step. */
  settle(): void {
    this.s.fwStep = standingStep(this.s.fwStep, this.skipInput());
  }

  private async nextFromTarget(): Promise<void> {
    const s = this.s;
    const message = validateTargetStep(s);
    if (message) {
      this.w.setStatus(message, true);
      this.w.redraw();
      return;
    }
    this.w.setStatus('');
    if (isLocalMode(s.updateMode) && s.local.action === CONTINUE_ACTION) {
      const yes = await this.w.deps.confirm(MSG_CONTINUE_SESSION, { title: 'Continue LocalUpdate Session', confirmLabel: 'Continue', cancelLabel: 'Cancel' });
      if (!yes || s.fwStep !== 'target' || s.running) {
        this.w.redraw();
        return;
      }
      s.fwStep = 'result';
      await this.execute();
      return;
    }
    this.moveForward('target');
  }

  private async nextFromConfig(): Promise<void> {
    const s = this.s;
    const leaving = await this.rc.leave();
    this.w.redraw();
    if (!leaving || s.fwStep !== 'config') return;
    await this.w.refreshAuth();
    if (s.fw.repoMode === 'OnPrem' && this.loggedIn()) {
      await this.w.deps.notify(MSG_ALREADY_SIGNED_IN, { title: 'Already signed in', closeLabel: 'Continue' });
      if (s.fwStep !== 'config') return;
    }
    this.moveForward('config');
  }

  // ---- Backend Login

  async login(): Promise<void> {
    const s = this.s;
    const fw = s.fw;
    if (fw.loggingIn || this.loggedIn() || s.fwStep !== 'backend-login') return;
    fw.loggingIn = true;
    this.w.setStatus('Logging in…');
    this.w.redraw();
    try {
      const out = await loginWithRcCheck(fw.loginUser, fw.loginPassword, this.rc.rcPath(), (op, ...args) => this.w.deps.call(op, ...args));
      if (!out.ok) {
        this.w.setStatus(out.message, true);
        s.sessionErrors = out.errors;
        this.w.deps.shakeLogin?.();
        return;
      }
      fw.loginPassword = '';
      await this.w.refreshAuth();
      notifyAuthChanged();
      if (s.fwStep === 'backend-login') this.moveForward('backend-login');
      this.w.setStatus(out.message || 'Login successful.');
    } finally {
      fw.loggingIn = false;
      this.w.redraw();
    }
  }

  setLoginField(field: 'username' | 'password' | 'rcFile', value: string): void {
    if (field === 'username') this.s.fw.loginUser = value;
    else if (field === 'password') this.s.fw.loginPassword = value;
    else this.setRcPath(value);
    this.w.redraw();
  }

  // ---- Update Options: the bundle load

  private dropBundleLoad(): void {
    if (this.s.fw.bundle.status === 'loading') this.s.fw.bundle = idleBundle();
  }

  async startBundleLoad(): Promise<void> {
    const w = this.w;
    const s = this.s;
    const fw = s.fw;
    const token = w.beginOperation();
    this.latest.bundle = token;
    fw.bundle = { ...idleBundle(), status: 'loading' };
    w.redraw();
    const call = updateRequest(s, w.interfaceLists);
    try {
      const res = await w.deps.call<FirmwareListAnswer>(call.local ? 'GetLocalUpdateFirmwareList' : 'GetRemoteUpdateBundleIDs', call.request);
      if (!w.isCurrent(token)) return;
      if (!res || typeof res !== 'object') fw.bundle = { ...idleBundle(), status: 'error', error: 'Unable to load bundles.' };
      else if (res.cancelled) fw.bundle = { ...idleBundle(), status: 'error', error: 'Bundle load was cancelled.' };
      else if (res.ok) {
        fw.bundleIds = [...(res.bundleIds ?? [])];
        fw.bundle = { ...idleBundle(), status: 'loaded' };
      } else {
        fw.bundle = { ...idleBundle(), status: 'error', error: res.error || 'Unable to load bundles.', errors: res.errors ?? [], output: res.output ?? '' };
      }
    } catch (e) {
      if (!w.isCurrent(token)) return;
      fw.bundle = { ...idleBundle(), status: 'error', error: errorText(e) };
    } finally {
      if (w.isCurrent(token)) {
        s.activeOperationId = 0;
        s.cancelPending = false;
        if (s.fwStep === 'options') applyOptionRules(s);
      } else if (this.latest.bundle === token && fw.bundle.status === 'loading') {
        // Cancelled without an answer (or overtaken): Retry starts it again.
        fw.bundle = { ...idleBundle(), status: 'error', error: 'Bundle load was cancelled.' };
      }
      w.redraw();
    }
  }

  // ---- Components

  /** The firmware choice in the shape the shared checks read. */
  firmwareReq(): Record<string, unknown> {
    const r = activeRequest(this.s);
    const fw = this.s.fw;
    return {
      firmwareSource: fw.firmwareSource,
      firmwareCfg: r.firmwareCfg,
      firmwareConfigLoadStatus: fw.firmwareConfigStatus,
      firmwareConfigError: fw.firmwareConfigError,
      firmwareConfigRows: fw.firmwareConfigRows,
      firmwareList: r.firmwareList,
    };
  }

  setFirmwareSource(source: FirmwareSource): void {
    this.s.fw.firmwareSource = source;
    this.w.setStatus('');
    this.w.redraw();
  }

  toggleFirmware(type: string, on: boolean): void {
    const r = activeRequest(this.s);
    r.firmwareList = { ...r.firmwareList, [type]: on };
    this.w.redraw();
  }

  async fetchFirmware(): Promise<void> {
    const w = this.w;
    const s = this.s;
    if (s.fw.fetching) return;
    const token = w.beginOperation();
    this.latest.fetch = token;
    s.fw.fetching = true;
    w.setStatus('Fetching firmware list…');
    w.redraw();
    const call = updateRequest(s, w.interfaceLists);
    try {
      const res = await w.deps.call<FirmwareListAnswer>(call.local ? 'GetLocalUpdateFirmwareList' : 'GetRemoteUpdateFirmwareList', call.request);
      if (!w.isCurrent(token)) return;
      if (res?.cancelled) w.setStatus('');
      else if (!res?.ok) w.setStatus(res?.error || 'Fetch failed', true);
      else {
        s.fw.bundleIds = [...(res.bundleIds ?? [])];
        const list: Record<string, boolean> = {};
        for (const t of res.firmwareTypes ?? []) list[t] = true;
        const r = activeRequest(s);
        r.firmwareList = list;
        r.isBundle = false;
        w.setStatus('');
      }
    } catch (e) {
      if (w.isCurrent(token)) w.setStatus(errorText(e) || 'Fetch failed', true);
    } finally {
      if (this.latest.fetch === token) s.fw.fetching = false;
      if (w.isCurrent(token)) {
        s.activeOperationId = 0;
        s.cancelPending = false;
      }
      w.redraw();
    }
  }

  setFirmwareConfigPath(path: string): void {
    activeRequest(this.s).firmwareCfg = path;
    void this.loadFirmwareConfig();
  }

  private takeConfigRows(path: string, rows: Partial<FirmwareConfigRow>[]): void {
    const fw = this.s.fw;
    activeRequest(this.s).firmwareCfg = path;
    activeRequest(this.s).firmwareList = {};
    fw.firmwareConfigRows = rows.map((r) => ({
      firmwareType: String(r.firmwareType ?? ''),
      firmwareIndex: String(r.firmwareIndex ?? ''),
      productPartNumber: String(r.productPartNumber ?? ''),
      pcbRevision: String(r.pcbRevision ?? ''),
    }));
    fw.firmwareConfigStatus = 'loaded';
    fw.firmwareConfigError = '';
  }

  async loadFirmwareConfig(): Promise<void> {
    const w = this.w;
    const fw = this.s.fw;
    const path = activeRequest(this.s).firmwareCfg.trim();
    if (!path) {
      w.setStatus('Select a firmware config file.', true);
      w.redraw();
      return;
    }
    const token = w.beginOperation();
    this.latest.config = token;
    fw.firmwareConfigStatus = 'loading';
    fw.firmwareConfigRows = [];
    w.setStatus('Loading firmware config…');
    w.redraw();
    let res: { ok: boolean; path?: string; rows?: Partial<FirmwareConfigRow>[]; error?: string };
    try {
      res = await w.deps.call('LoadFirmwareConfig', path);
    } catch (e) {
      res = { ok: false, error: errorText(e) };
    }
    if (!w.isCurrent(token) || activeRequest(this.s).firmwareCfg.trim() !== path) {
      if (this.latest.config === token) fw.firmwareConfigStatus = 'idle';
      w.redraw();
      return;
    }
    if (!res?.ok) {
      const error = res?.error || 'Failed to load firmware config.';
      fw.firmwareConfigStatus = 'error';
      fw.firmwareConfigError = error;
      fw.firmwareConfigRows = [];
      w.setStatus(error, true);
    } else {
      this.takeConfigRows(res.path || path, res.rows ?? []);
      w.setStatus(`Loaded ${fw.firmwareConfigRows.length} firmware task(s) from config.`);
    }
    w.redraw();
  }

  async browseFirmwareConfig(): Promise<void> {
    await this.w.fileAction(
      () => this.w.deps.pickFile('json'),
      (path) => this.setFirmwareConfigPath(path),
    );
  }

  async editFirmwareConfig(): Promise<void> {
    const edit = this.w.deps.editFirmwareConfig;
    if (!edit) return;
    await this.w.fileAction(
      async () => {
        const res = await edit(activeRequest(this.s).firmwareCfg);
        if (!res) return undefined;
        this.w.invalidate();
        this.takeConfigRows(res.path, res.rows);
        this.w.setStatus(`Saved ${res.rows.length} firmware task(s).`);
        return undefined;
      },
      () => {},
    );
  }

  // ---- Confirmation: dry run and run

  private resetPreview(): void {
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
    return !!p && previewLight(p).kind !== 'error' && this.s.fw.previewRequest !== '' && this.s.fw.previewRequest === this.snapshot();
  }

  private unchangedSinceRun(): boolean {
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

  /** "Run update" (or "Retry update"/"Retry"): asks, then runs. */
  async run(): Promise<void> {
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
  private async execute(): Promise<void> {
    const w = this.w;
    const s = this.s;
    w.rememberValues();
    const token = w.beginOperation();
    const lock = w.deps.lockNavigation('run');
    const call = updateRequest(s, w.interfaceLists);
    const snapshot = this.snapshot();
    s.running = true;
    s.liveRunOutput = '';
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

  /** The footer's buttons of Backend Login and Confirmation. */
  footerButtons(): FooterButton[] {
    const s = this.s;
    const busy = s.running || this.w.busy();
    if (s.fwStep === 'backend-login') {
      if (this.loggedIn()) return [];
      return [{ id: 'login', label: s.fw.loggingIn ? 'Logging in…' : 'Login', disabled: s.fw.loggingIn || busy, primary: true }];
    }
    if (s.fwStep !== 'confirm') return [];
    const out: FooterButton[] = [];
    const armed = this.previewArmed();
    if (!armed || s.runResult) {
      out.push({ id: 'dry-run', label: s.preview ? 'Retry dry-run →' : 'Run dry-run →', disabled: busy, primary: !armed });
    }
    if (s.runResult && s.fw.lastRunConsole) out.push({ id: 'console', label: 'View console output', disabled: false });
    const retry = !!s.runResult && armed && this.unchangedSinceRun();
    if (retry) out.push({ id: 'retry-update', label: 'Retry update', disabled: busy || this.runStarting, primary: true });
    if (armed && this.unchangedSinceRun()) {
      out.push({ id: 'run', label: 'Run update', disabled: busy || this.runStarting, primary: !retry });
    }
    return out;
  }

  press(id: FooterButton['id']): void {
    if (id === 'login') void this.login();
    else if (id === 'dry-run') void this.dryRun();
    else if (id === 'run' || id === 'retry-update') void this.run();
  }

  // ---- Result: Export report

  canExportReport(): boolean {
    return this.s.fwStep === 'result' && !!this.s.runResult?.historyId && !this.s.running;
  }

  async exportReport(): Promise<void> {
    if (!this.canExportReport()) return;
    await this.report.export(this.s.runResult, 'wizard-firmware-report.html');
  }

  /** What a card's "Retry" presses: the first shown and enabled of retry-bundles, dry-run and run. */
  retryAction(): (() => void) | null {
    if (this.s.fwStep === 'options' && this.s.fw.bundle.status === 'error' && !this.w.busy()) return () => void this.startBundleLoad();
    const buttons = this.footerButtons();
    for (const id of ['dry-run', 'run', 'retry-update'] as const) {
      const b = buttons.find((x) => x.id === id);
      if (b && !b.disabled) return () => this.press(id);
    }
    if (this.s.fwStep === 'result' && this.s.runResult && !this.s.runResult.ok && !this.s.running) return () => void this.run();
    return null;
  }
}
