// The wizard's Update Options step: the update options of the active request and
// the bundle load that the step starts on arrival.
import { errorText } from '../../ui/facade';
import type { FirmwareListAnswer } from '../../update/loads';
import type { Wizard } from './frame';
import { activeRequest, applyOptionRules, updateRequest } from './fw-request';
import { idleBundle } from './fw-state';

export type OptionKey = 'reboot' | 'powerOnCheck' | 'forward' | 'skipCurpkgCheck' | 'skipDependCheck' | 'enableRollback' | 'enableUpdateTarget';

export class FwOptions {
  /** The token of the newest bundle load: an overtaken one still ends its busy state. */
  private latestLoad = 0;

  constructor(private readonly w: Wizard) {}

  private get s() {
    return this.w.s;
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

  /** Leaving the step drops a load in flight, so coming back starts it afresh. */
  dropBundleLoad(): void {
    if (this.s.fw.bundle.status === 'loading') this.s.fw.bundle = idleBundle();
  }

  async startBundleLoad(): Promise<void> {
    const w = this.w;
    const s = this.s;
    const fw = s.fw;
    const token = w.beginOperation();
    this.latestLoad = token;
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
      } else if (this.latestLoad === token && fw.bundle.status === 'loading') {
        // Cancelled without an answer (or overtaken): Retry starts it again.
        fw.bundle = { ...idleBundle(), status: 'error', error: 'Bundle load was cancelled.' };
      }
      w.redraw();
    }
  }
}
