// The Local Update screen without the page: its request, labels, rules and the
// hooks it gives the workflow view, with the facade and the gates passed in.
import type { OperationError } from '../../ui/types';
import {
  bundleQueryChanged,
  dropBundleLoad,
  facadeRequest,
  loadFirmwareConfigFile,
  loadFirmwareInfo,
  normalizeUpdateRequest,
  requiresRedfishHostInterface,
  updateOptionState,
  updateResetSet,
  validateFirmwareSelection,
  validateTargetSelection,
  type Caller,
} from '../../update/index';
import type { PreviewRecovery, PreviewResponse, Req, RunOverride, RunResponse, SuccessAction, ViewApi } from '../../workflow/types';

export const INBAND = 'Inband';
export const REDFISH_HI = 'Redfish Host Interface';
export const FORCE_INIT = '--force_init';
export const CONTINUE = '--continue';
export const DEFAULT_RC = './orviksvcrc.xml';

export const INITIAL: Req = {
  localInterface: INBAND,
  action: FORCE_INIT,
  bmcUsername: '',
  bmcPassword: '',
  updateType: 'bundle',
  isBundle: true,
  forward: false,
  skipCurpkgCheck: false,
  skipDependCheck: false,
  reboot: false,
  poweroff: false,
  rollbackVersion: '',
  updateTargetVersion: '',
  firmwareList: {},
  firmwareCfg: '',
  bundleIds: [],
  enableRollback: false,
  enableUpdateTarget: false,
  bundleLoadStatus: 'idle',
  bundleLoadError: '',
  firmwareSource: 'fetch',
  firmwareConfigRows: [],
  firmwareConfigError: '',
  firmwareConfigLoadStatus: 'idle',
  rcFile: DEFAULT_RC,
};

export const HELP_LINES = [
  'Local Update upgrades firmware on this machine via orviksvc.',
  '',
  'Action Selection:',
  '- Create a new update session: walk through Login, Option, and Firmware, then Preview and Run.',
  '- Continue Update Session: confirm on the Login step to run immediately and skip Option and Firmware.',
  '',
  'Login Information:',
  '- Redfish Host Interface requires BMC username and password (marked *).',
  '- In-Band does not need BMC credentials.',
  '',
  'Update type:',
  '- Bundle: update every firmware in the bundle.',
  '- Individual: pick firmware components on the Firmware step.',
  '',
  'Option rules:',
  '- Bundle updates support Forward update and Skip current package check.',
  '- Individual updates support Skip dependency check and Update target.',
  '- Forward update, Rollback, and Update target cannot be combined.',
  '- Skip dependency check cannot be combined with Rollback.',
  '- Available bundles load in the background on the Option step. You can set flags while waiting.',
  '',
  'If dry-run fails, Run stays locked until you go back and fix the reported issues.',
];

/** The interface and action lists; replaced by the facade's answers at start. */
export const lists = { interfaces: [INBAND], actions: [FORCE_INIT] };

export function displayLabel(value: string): string {
  switch (value) {
    case INBAND:
      return 'In-Band';
    case CONTINUE:
      return 'Continue Update Session';
    case FORCE_INIT:
      return 'Create a new update session';
    default:
      return value;
  }
}

export const isRedfish = (r: Req) => r['localInterface'] === REDFISH_HI;
export const isIndividual = (r: Req) => r['updateType'] === 'individual';
export const configSource = (r: Req) => r['firmwareSource'] === 'config';

export function skipFormStepIds(r: Req): string[] {
  const skip: string[] = [];
  if (r['localInterface'] === INBAND) skip.push('login');
  if (r['updateType'] === 'bundle') skip.push('firmware');
  return skip;
}

export function normalizeLocalUpdate(r: Req): void {
  normalizeUpdateRequest(r, false);
}

export function validateStep(stepId: string, r: Req): string | undefined {
  if (stepId === 'login' && isRedfish(r)) {
    if (!String(r['bmcUsername'] ?? '').trim()) return 'BMC username is required for Redfish Host Interface.';
    if (!String(r['bmcPassword'] ?? '').trim()) return 'BMC password is required for Redfish Host Interface.';
  }
  if (stepId === 'option') return validateTargetSelection(updateOptionState(r));
  if (stepId === 'firmware') return validateFirmwareSelection(r);
  return undefined;
}

export function errorCardTitle(stepName: string): string {
  if (stepName === 'option') return 'Update could not continue';
  if (stepName === 'firmware') return 'Failed to load firmware information';
  return 'Local update preview failed';
}

export const ONLINE_REFUSED =
  'Setting <RepositorySourceId> to Kelmaran Gitea Server is not supported for Local Update. Change it to On-Prem or Offline in RC Setting.';

export const CONTINUE_CONFIRM: RunOverride = {
  title: 'Continue LocalUpdate Session',
  message:
    'Are you sure you want to continue the unfinished LocalUpdate session? The system will restart if necessary during the process.',
  okLabel: 'Continue',
};

export function recoverPreviewFailure(r: Req, p: PreviewResponse): PreviewRecovery | undefined {
  if (r['localInterface'] !== INBAND) return undefined;
  if (!requiresRedfishHostInterface(p.errors, p.error, p.preview)) return undefined;
  return {
    patch: { localInterface: REDFISH_HI, ...updateResetSet() },
    targetFormStepId: 'login',
    statusMessage: 'In-Band requires Redfish Host Interface on this system. Switched to Redfish Host Interface.',
    confirmationMessage: 'This system requires Redfish Host Interface for In-Band updates. Switch interface and enter BMC credentials?',
  };
}

// The tool's words for "reboot, then continue this session".
const CONTINUE_WORDS = /--continue\b|continue the (?:update )?session/i;

/**
 * Whether a run left part of its update session for a later stage: the tool says
 * to continue the session, or (when it gave no instruction at all) a component's
 * log row is still pending.
 */
export function stagedSession(run: RunResponse | null | undefined): boolean {
  if (!run?.ok) return false;
  const texts = [
    ...(run.errors ?? []).flatMap((e) => [e.instruction ?? '', e.message ?? '']),
    ...(run.targets ?? []).flatMap((t) => [t.instruction ?? '', t.message ?? '']),
  ];
  if (texts.some((t) => CONTINUE_WORDS.test(t))) return true;
  const instructed = (run.errors ?? []).some((e) => String(e.instruction ?? '').trim() !== '');
  if (instructed) return false;
  return (run.targets ?? []).some((t) => (t.logDetails?.firmwares ?? []).some((f) => /^(PENDING|STAGED)$/i.test(String(f.status ?? '').trim())));
}

export function successAction(r: Req, run?: RunResponse | null): SuccessAction | undefined {
  if (r['action'] !== FORCE_INIT) return undefined;
  // After a run that updated everything there is no session to continue.
  if (!stagedSession(run)) return undefined;
  return {
    label: 'Continue update session',
    message: 'The update session was created. Return to Action Selection and continue it when you are ready.',
    patch: { action: CONTINUE },
  };
}

export interface SelectedOption {
  label: string;
  value?: string;
}

/** The "Selected options" list of the Preview step. */
export function summaryOptions(r: Req): SelectedOption[] {
  const out: SelectedOption[] = [
    { label: 'Interface', value: displayLabel(String(r['localInterface'] ?? '')) },
    { label: 'Action', value: displayLabel(String(r['action'] ?? '')) },
    { label: 'Update type', value: isIndividual(r) ? 'Individual' : 'Bundle' },
  ];
  if (r['reboot'] === true) out.push({ label: 'Reboot after update' });
  if (r['forward'] === true) out.push({ label: 'Forward update' });
  if (r['skipCurpkgCheck'] === true) out.push({ label: 'Skip current package check' });
  if (r['skipDependCheck'] === true) out.push({ label: 'Skip dependency check' });
  if (r['enableRollback'] === true) out.push({ label: 'Rollback', value: String(r['rollbackVersion'] || '(not selected)') });
  if (r['enableUpdateTarget'] === true) {
    out.push({ label: 'Update target', value: String(r['updateTargetVersion'] || '(not selected)') });
  }
  if (isIndividual(r)) {
    const cfg = String(r['firmwareCfg'] ?? '').trim();
    if (configSource(r) && cfg) {
      out.push({ label: 'Firmware source', value: 'Load from file' }, { label: 'Config file', value: cfg });
    } else {
      const list = (r['firmwareList'] ?? {}) as Record<string, unknown>;
      const names = Object.keys(list).filter((k) => list[k] === true);
      if (names.length > 0) out.push({ label: 'Components', value: names.join(', ') });
    }
  }
  return out;
}

/** The fields that go into the bundle query; any other change keeps a running load. */
export const bundleQueryKey = (r: Req): string =>
  JSON.stringify([r['localInterface'], r['rcFile'], r['bmcUsername'], r['bmcPassword']]);

const RESETTING_FIELDS = new Set(['localInterface', 'rcFile', 'bmcUsername', 'bmcPassword']);

export type Gate = (rcPath: string, setStatus: (t: string, e: boolean) => void, setErrors: (e: OperationError[]) => void) => Promise<boolean>;

export interface Deps {
  call: Caller;
  checkBackendSession: Gate;
  requireBackendLogin: Gate;
}

export function bundleLoad(view: ViewApi, deps: Deps, forced: boolean): Promise<void> {
  return loadFirmwareInfo(view, { call: deps.call, forced, bundleMode: true, queryKey: bundleQueryKey });
}

export function firmwareFetch(view: ViewApi, deps: Deps, forced: boolean): Promise<void> {
  return loadFirmwareInfo(view, { call: deps.call, forced, bundleMode: false });
}

export function onFieldChange(id: string, view: ViewApi, deps: Deps): void {
  if (id === 'firmwareSource') {
    view.rerender();
    return;
  }
  if (id === 'firmwareCfg') {
    void loadFirmwareConfigFile(view, deps.call);
    return;
  }
  if (RESETTING_FIELDS.has(id)) {
    view.invalidateOperations();
    dropBundleLoad(view);
    view.updateReq(updateResetSet());
    view.setStatus('', false);
    return;
  }
  if (bundleQueryChanged(view, bundleQueryKey)) void bundleLoad(view, deps, true);
}

export function onFormStepEnter(stepId: string, view: ViewApi, deps: Deps): void {
  const r = view.req;
  if (stepId === 'option') {
    void bundleLoad(view, deps, true);
    return;
  }
  if (stepId === 'firmware') {
    if (configSource(r)) {
      const loaded = r['firmwareConfigLoadStatus'] === 'loaded';
      if (String(r['firmwareCfg'] ?? '').trim() && !loaded) void loadFirmwareConfigFile(view, deps.call);
    } else {
      void firmwareFetch(view, deps, false);
    }
    return;
  }
  dropBundleLoad(view);
}

export async function onFormStepNext(stepId: string, view: ViewApi, deps: Deps): Promise<boolean> {
  const r = view.req;
  const rcFile = String(r['rcFile'] ?? '').trim() || DEFAULT_RC;
  const setStatus = (t: string, e: boolean) => view.setStatus(t, e);
  const setErrors = (errors: OperationError[]) => view.updateReq({ sessionErrors: errors });
  if (stepId === 'action' || stepId === 'login') view.updateReq({ sessionErrors: [] });
  if (stepId === 'action') {
    let mode = '';
    try {
      mode = String(await deps.call<string>('GetRepoMode', rcFile));
    } catch (e) {
      view.setStatus(e instanceof Error ? e.message : String(e), true);
      return false;
    }
    if (mode === 'Online') {
      view.setStatus(ONLINE_REFUSED, true);
      return false;
    }
    if (mode === 'OnPrem' && !(await deps.requireBackendLogin(rcFile, setStatus, setErrors))) return false;
  }
  const lastBeforeOption = (stepId === 'action' && !isRedfish(r)) || (stepId === 'login' && isRedfish(r));
  if (!lastBeforeOption) return true;
  if (!(await deps.checkBackendSession(rcFile, setStatus, setErrors))) return false;
  if (r['action'] !== CONTINUE) return true;
  // The session runs at once without a preview; the view moves to Result when confirmed.
  void view.runNow(CONTINUE_CONFIRM);
  return false;
}

export function localUpdateRequest(r: Req): Req {
  return facadeRequest(r);
}
