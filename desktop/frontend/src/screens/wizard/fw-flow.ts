// The wizard's firmware update flow: Update Mode, Target Selection, Configuration,
// Backend Login, Update Options, Components, Confirmation and Result. It sends the
// same records as the Local and Remote Update screens. This file holds the steps'
// order, Update Mode, Target Selection and Backend Login; Configuration
// (fw-rc.ts), Update Options (fw-options.ts), Components (fw-components.ts) and
// Confirmation with Result (fw-confirm.ts) are their own parts. Every late answer
// is checked against the frame's operation token.
import { loginWithRcCheck } from '../../login/login';
import { notifyAuthChanged } from '../../shell/auth';
import type { StepItem } from '../../ui/stepper';
import { isBladeInterface } from '../../update/interfaces';
import { checkUpdateLists, systemListColumns, type UpdateList } from '../../update/fleet';
import { bundleLoadBlocksNext, validateFirmwareSelection, validateTargetSelection } from '../../update/options';
import { outputText, retryFailedCount, retryQuestionFor } from '../../workflow/model';
import type { FooterButton, Wizard, WizardFlow } from './frame';
import { FwComponents } from './fw-components';
import { FwConfirm, MSG_CONTINUE_SESSION } from './fw-confirm';
import {
  CONTINUE_ACTION,
  applyCmmChoice,
  isLocalMode,
  nextStep,
  offeredMode,
  previousStep,
  standingStep,
  stepSkipped,
  usesSystemList,
  type SkipInput,
  type TargetClass,
} from './fw-interface';
import { FwOptions } from './fw-options';
import { FwRc } from './fw-rc';
import { currentOptions, currentRemoteInterface, resetRequests, validateTargetStep } from './fw-request';
import { idleBundle } from './fw-state';
import type { LocalRequest, RemoteRequest } from './state';
import type { FwStep } from './steps';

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

export class FirmwareFlow implements WizardFlow {
  readonly task = 'fw' as const;
  readonly rc: FwRc;
  readonly options: FwOptions;
  readonly components: FwComponents;
  readonly confirm: FwConfirm;

  constructor(private readonly w: Wizard) {
    this.rc = new FwRc(w);
    this.options = new FwOptions(w);
    this.components = new FwComponents(w);
    this.confirm = new FwConfirm(w, () => this.modeChanged());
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
    this.confirm.runStarting = false;
    this.rc.forget();
    this.confirm.report.for(null);
  }

  toTargetStep(): void {
    this.s.fwStep = stepSkipped('target', this.skipInput()) ? 'mode' : 'target';
  }

  back(): boolean {
    const s = this.s;
    if (s.fwStep === 'mode') return false;
    if (s.fwStep === 'options') this.options.dropBundleLoad();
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
        const message = validateFirmwareSelection(this.components.firmwareReq());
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
    else if (to === 'options') void this.options.startBundleLoad();
    else if (to === 'confirm') this.confirm.resetPreview();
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
    // A list the tool would refuse is named here, with its line, before any dry run.
    const lists = this.updateLists();
    if (lists.length > 0) {
      const token = this.w.beginOperation();
      let problem = '';
      try {
        problem = await checkUpdateLists((op, ...args) => this.w.deps.call(op, ...args), lists);
      } catch (e) {
        problem = e instanceof Error ? e.message : String(e);
      }
      if (!this.w.isCurrent(token) || s.fwStep !== 'target') return;
      if (problem) {
        this.w.setStatus(problem, true);
        this.w.redraw();
        return;
      }
    }
    this.w.setStatus('');
    if (isLocalMode(s.updateMode) && s.local.action === CONTINUE_ACTION) {
      const yes = await this.w.deps.confirm(MSG_CONTINUE_SESSION, { title: 'Continue LocalUpdate Session', confirmLabel: 'Continue', cancelLabel: 'Cancel' });
      if (!yes || s.fwStep !== 'target' || s.running) {
        this.w.redraw();
        return;
      }
      s.fwStep = 'result';
      await this.confirm.execute();
      return;
    }
    this.moveForward('target');
  }

  /** The failed systems that "Retry failed systems (N)" would retry; 0 when it is not offered. */
  retryFailedCount(): number {
    return retryFailedCount(this.s.runResult, this.updateLists().length > 0);
  }

  retryFailed(): Promise<void> {
    return this.confirm.retryFailed(this.updateLists());
  }

  /** The plain Retry of a failed run: asks first when systems of the list succeeded. */
  retryRun(): Promise<void> {
    return this.confirm.run(retryQuestionFor(this.s.runResult, this.updateLists().length > 0));
  }

  /** Whether the request updates the systems of a blade list. */
  bladeRun(): boolean {
    return this.updateLists().some((l) => l.key === 'bladeList');
  }

  /** The system and blade lists of a remote list update, with their editor's columns. */
  private updateLists(): UpdateList[] {
    const s = this.s;
    const r = s.remote;
    if (isLocalMode(s.updateMode) || !usesSystemList(r.remoteInterface, s.fw.single)) return [];
    const out: UpdateList[] = [];
    if (r.systemList.trim()) out.push({ key: 'systemList', label: 'System list file', path: r.systemList.trim(), fields: systemListColumns(r.remoteInterface) });
    if (isBladeInterface(r.remoteInterface) && r.bladeList.trim()) out.push({ key: 'bladeList', label: 'Blade list file', path: r.bladeList.trim(), fields: [] });
    return out;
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
    const armed = this.confirm.previewArmed();
    if (!armed || s.runResult) {
      out.push({ id: 'dry-run', label: s.preview ? 'Retry dry-run →' : 'Run dry-run →', disabled: busy, primary: !armed });
    }
    if (s.runResult && s.fw.lastRunConsole) out.push({ id: 'console', label: 'View console output', disabled: false });
    const unchanged = this.confirm.unchangedSinceRun();
    const retry = !!s.runResult && armed && unchanged;
    // A run of any page on the same systems holds Run back; the step says why.
    const held = busy || this.confirm.runStarting || !!s.preview?.targetsBusy;
    if (retry) out.push({ id: 'retry-update', label: 'Retry update', disabled: held, primary: true });
    if (armed && unchanged) {
      out.push({ id: 'run', label: 'Run update', disabled: held, primary: !retry });
    }
    return out;
  }

  press(id: FooterButton['id']): void {
    if (id === 'login') void this.login();
    else if (id === 'dry-run') void this.confirm.dryRun();
    else if (id === 'run' || id === 'retry-update') void this.confirm.run();
  }

  /** What a card's "Retry" presses: the first shown and enabled of retry-bundles, dry-run and run. */
  retryAction(): (() => void) | null {
    if (this.s.fwStep === 'options' && this.s.fw.bundle.status === 'error' && !this.w.busy()) return () => void this.options.startBundleLoad();
    const buttons = this.footerButtons();
    for (const id of ['dry-run', 'run', 'retry-update'] as const) {
      const b = buttons.find((x) => x.id === id);
      if (b && !b.disabled) return () => this.press(id);
    }
    // On a partly failed list run the card's Retry is the result's primary step: the failed systems only.
    if (this.s.fwStep === 'result' && this.s.runResult && !this.s.runResult.ok && !this.s.running) {
      return this.retryFailedCount() > 0 ? () => void this.retryFailed() : () => void this.retryRun();
    }
    return null;
  }
}
