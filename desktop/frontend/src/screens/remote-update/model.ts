// The Remote Update screen without the page: its request, labels, rules and the
// hooks it gives the workflow view, with the facade, the events and the gates
// passed in.
import type { OperationError } from '../../ui/types';
import {
  TARGET_CMM,
  TARGET_NON_CMM,
  bmcLabels,
  bundleQueryChanged,
  checkUpdateLists,
  systemListColumns,
  writeRetryLists,
  type UpdateList,
  dropBundleLoad,
  facadeRequest,
  firmwareSelectionSummary,
  interfacesFor,
  isBladeInterface,
  isInBandInterface,
  loadFirmwareConfigFile,
  loadFirmwareInfo,
  missingCredential,
  needsBladeList,
  needsSystemList,
  normalizeUpdateRequest,
  rackConfigAllowed,
  requiresRedfishHostInterface,
  sharedInterfaceLists,
  updateOptionState,
  updateResetSet,
  validateFirmwareSelection,
  validateTargetSelection,
  type Caller,
  type InterfaceLists,
  type UpdateOptionState,
} from '../../update/index';
import type { PreviewRecovery, PreviewResponse, Req, RetryListAnswer, ViewApi } from '../../workflow/types';

export const DEFAULT_RC = './orviksvcrc.xml';
export const PHASE_EVENT = 'remote-update:firmware-phase';

export const INITIAL: Req = {
  targetType: TARGET_NON_CMM,
  updateType: 'bundle',
  enableRollback: false,
  enableUpdateTarget: false,
  remoteInterface: 'OOB',
  bmcIp: '',
  bmcUsername: '',
  bmcPassword: '',
  osIp: '',
  osUsername: '',
  osPassword: '',
  systemList: '',
  bladeList: '',
  reboot: false,
  powerOnCheck: false,
  isBundle: true,
  forward: false,
  skipCurpkgCheck: false,
  skipDependCheck: false,
  rollbackVersion: '',
  updateTargetVersion: '',
  rackCfg: '',
  firmwareList: {},
  firmwareCfg: '',
  bundleIds: [],
  repoMode: '',
  bundleLoadError: '',
  bundleLoadStatus: 'idle',
  bundleLoadPhase: '',
  firmwareSource: 'fetch',
  firmwareConfigRows: [],
  firmwareConfigError: '',
  firmwareConfigLoadStatus: 'idle',
  rcFile: DEFAULT_RC,
  // No fields: the application takes them from the backend login when the run needs them.
  backendUsername: '',
  backendPassword: '',
};

export const HELP_LINES = [
  'Remote Update upgrades firmware on managed systems via orviksvc.',
  '',
  'Steps:',
  '- Interface Selection: choose Non-CMM or CMM, then pick the interface. CMM offers fewer interfaces (OOB, Multi OOB, and Blade variants).',
  '- Login Information: fill the fields marked with * for the selected interface (BMC, OS, system list, or blade list).',
  '- Option: choose Bundle or Individual and set update flags. Bundle IDs load in the background; use Retry if loading fails.',
  '- Firmware (Individual only): select firmware components. Use Refresh to reload the list.',
  '',
  'Option rules:',
  '- Forward update, Rollback, and Update target cannot be combined.',
  '- Rollback and Update target need an available bundle version.',
  '- Update target is Individual-only. Rollback is unavailable with Blade list interfaces.',
  '- Rack config file appears only for Non-CMM OOB and (Multi) OOB.',
  '- Backend proxy credentials have no fields here: when the RC uses backend proxy server (source ID 1), Remote-INB and Remote-RHI updates (single or Multi) use your Backend Access login.',
  '',
  'If dry-run fails, Run stays locked until you go back and fix the reported issues.',
];

export const ONLINE_REFUSED =
  'Setting <RepositorySourceId> to Kelmaran Gitea Server is not supported for Remote-INB/Remote-RHI. Change it to On-Prem or Offline in RC Setting.';

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

export const iface = (r: Req): string => str(r['remoteInterface']);
export const targetType = (r: Req): string => (r['targetType'] === TARGET_CMM ? TARGET_CMM : TARGET_NON_CMM);
export const isBlade = (r: Req): boolean => isBladeInterface(iface(r));
export const isIndividual = (r: Req): boolean => r['updateType'] === 'individual';
export const configSource = (r: Req): boolean => r['firmwareSource'] === 'config';
export const rackAllowed = (r: Req): boolean => rackConfigAllowed(targetType(r), iface(r));
export const rcPath = (r: Req): string => str(r['rcFile']).trim() || DEFAULT_RC;
export const labels = (r: Req) => bmcLabels(targetType(r));

/** The option state of this screen: blade interfaces take bundles only and no rollback. */
export const optionState = (r: Req): UpdateOptionState => updateOptionState(r, isBlade(r));

export function skipFormStepIds(r: Req): string[] {
  return r['updateType'] === 'bundle' ? ['firmware'] : [];
}

export function normalizeRemoteUpdate(r: Req, lists: InterfaceLists = sharedInterfaceLists): void {
  const offered = interfacesFor(targetType(r), lists);
  if (!offered.includes(iface(r)) && offered.length > 0) r['remoteInterface'] = offered[0];
  normalizeUpdateRequest(r, isBlade(r));
  if (!rackAllowed(r)) r['rackCfg'] = '';
}

/** The first missing entry of the Login Information step, as the message that names it. */
export function validateRemoteLogin(r: Req): string | undefined {
  const i = iface(r);
  const l = labels(r);
  const blank = (k: string) => str(r[k]).trim() === '';
  if (needsSystemList(i) || needsBladeList(i)) {
    if (needsSystemList(i) && blank('systemList')) return 'System list file is required.';
    if (needsBladeList(i) && blank('bladeList')) return 'Blade list file is required.';
    return undefined;
  }
  return missingCredential(
    i,
    {
      bmcIp: str(r['bmcIp']),
      bmcUsername: str(r['bmcUsername']),
      bmcPassword: str(r['bmcPassword']),
      osIp: str(r['osIp']),
      osUsername: str(r['osUsername']),
      osPassword: str(r['osPassword']),
    },
    l,
  );
}

/** Whether the request updates the systems of a list. */
export const listRun = (r: Req): boolean => needsSystemList(iface(r)) || needsBladeList(iface(r));

/** The lists of the request, with the columns their editor uses. */
export function updateLists(r: Req): UpdateList[] {
  const i = iface(r);
  const out: UpdateList[] = [];
  const systemList = str(r['systemList']).trim();
  const bladeList = str(r['bladeList']).trim();
  if (needsSystemList(i) && systemList) out.push({ key: 'systemList', label: 'System list file', path: systemList, fields: systemListColumns(i) });
  // A blade list holds blades: read with the reader's default columns.
  if (needsBladeList(i) && bladeList) out.push({ key: 'bladeList', label: 'Blade list file', path: bladeList, fields: [] });
  return out;
}

export function retryFailedSystems(call: Caller, r: Req, failed: string[]): Promise<RetryListAnswer> {
  return writeRetryLists(call, updateLists(r), failed);
}

/** The systems a list run goes through: those its dry run named. */
export function liveSystems(r: Req, preview: PreviewResponse | null): string[] | null {
  if (!listRun(r)) return null;
  return (preview?.targets ?? []).map((t) => t.targetId);
}

export function validateStep(stepId: string, r: Req): string | undefined {
  if (stepId === 'login') return validateRemoteLogin(r);
  if (stepId === 'option') return validateTargetSelection(optionState(r));
  if (stepId === 'firmware') return validateFirmwareSelection(r);
  return undefined;
}

export function errorCardTitle(stepName: string): string {
  if (stepName === 'option') return 'Update could not continue';
  if (stepName === 'firmware') return 'Failed to load firmware information';
  if (stepName === 'result') return 'Remote update failed';
  return 'Remote update preview failed';
}

/** A dry run over the in-band interface that the system refuses: offer the Redfish host interface. */
export function recoverPreviewFailure(r: Req, p: PreviewResponse): PreviewRecovery | undefined {
  const i = iface(r);
  if (i !== 'Remote-INB' && i !== '(Multi) Remote-INB') return undefined;
  if (!requiresRedfishHostInterface(p.errors, p.error, p.preview)) return undefined;
  const multi = i === '(Multi) Remote-INB';
  return {
    patch: { remoteInterface: multi ? '(Multi) Remote-RHI' : 'Remote-RHI', ...updateResetSet() },
    targetFormStepId: 'login',
    statusMessage: multi
      ? 'Multi Remote-INB requires Multi Remote-RHI on this system. Switched to Multi Remote-RHI.'
      : 'Remote-INB requires Remote-RHI on this system. Switched to Remote-RHI.',
    confirmationMessage: multi
      ? 'These systems require Multi Remote-RHI updates. Switch interface and enter the required credentials?'
      : 'The system requires Remote-RHI updates. Switch interface and enter the required credentials?',
  };
}

export interface SelectedOption {
  label: string;
  value?: string;
}

/** The "Selected options" list of the Preview step. */
export function summaryOptions(r: Req): SelectedOption[] {
  const out: SelectedOption[] = [
    { label: 'Target type', value: targetType(r) },
    { label: 'Interface', value: iface(r) },
    { label: 'Update type', value: isIndividual(r) ? 'Individual' : 'Bundle' },
  ];
  if (r['reboot'] === true) out.push({ label: 'Reboot after update' });
  if (r['powerOnCheck'] === true) out.push({ label: 'Power-on acknowledgement' });
  if (r['forward'] === true) out.push({ label: 'Forward update' });
  if (r['skipCurpkgCheck'] === true) out.push({ label: 'Skip current package check' });
  if (r['skipDependCheck'] === true) out.push({ label: 'Skip dependency check' });
  if (r['enableRollback'] === true) out.push({ label: 'Rollback', value: str(r['rollbackVersion']) || '(not selected)' });
  if (r['enableUpdateTarget'] === true) {
    out.push({ label: 'Update target', value: str(r['updateTargetVersion']) || '(not selected)' });
  }
  if (isIndividual(r)) out.push(...firmwareSelectionSummary(r));
  return out;
}

/** Keys of the form that the facade never gets (the shared ones are dropped by facadeRequest). */
const FORM_ONLY_KEYS = [
  'targetType',
  'repoMode',
  'bundleLoadPhase',
  'bundleLoadErrors',
  'bundleLoadOutput',
  'firmwareListErrors',
  'firmwareListOutput',
  'sessionErrors',
];

export function remoteUpdateRequest(r: Req): Req {
  const out = facadeRequest(r);
  for (const k of FORM_ONLY_KEYS) delete out[k];
  return out;
}

/** The fields that go into the bundle query; a change of any other keeps a running load. */
export const bundleQueryKey = (r: Req): string =>
  JSON.stringify(
    ['targetType', 'remoteInterface', 'rcFile', 'bmcIp', 'bmcUsername', 'bmcPassword', 'osIp', 'osUsername', 'osPassword', 'systemList', 'bladeList'].map(
      (k) => r[k],
    ),
  );

/** Fields whose change throws away what was loaded for the old target. */
export const RESETTING_FIELDS = new Set([
  'targetType',
  'remoteInterface',
  'rcFile',
  'bmcIp',
  'bmcUsername',
  'bmcPassword',
  'osIp',
  'osUsername',
  'osPassword',
  'systemList',
  'bladeList',
]);

export type Gate = (rcPath: string, setStatus: (t: string, e: boolean) => void, setErrors: (e: OperationError[]) => void) => Promise<boolean>;

export interface Deps {
  call: Caller;
  on: (event: string, fn: (...args: unknown[]) => void) => () => void;
  checkBackendSession: Gate;
  requireBackendLogin: Gate;
}

/** What one configured screen keeps besides the view's request. */
export class RemoteSession {
  /** Bundle or firmware queries of this screen still waiting for their answer. */
  queries = 0;
  /** Number of the newest repository-mode question; older answers are dropped. */
  repoSeq = 0;
  private stopPhase: (() => void) | null = null;

  constructor(readonly deps: Deps) {}

  /** Follows the phase events of this screen's own bundle query (the wizard's queries send the same event). */
  subscribePhases(view: ViewApi): void {
    this.stopPhase?.();
    this.stopPhase = this.deps.on(PHASE_EVENT, (...args: unknown[]) => {
      const phase = args[1];
      if (this.queries === 0 || view.req['bundleLoadStatus'] !== 'loading' || typeof phase !== 'string') return;
      view.updateReq({ bundleLoadPhase: phase });
      view.rerender();
    });
  }

  private async query(run: () => Promise<void>): Promise<void> {
    this.queries++;
    try {
      await run();
    } finally {
      this.queries--;
    }
  }

  /** The bundle-identifier query of the Option step; login problems fail it without asking the tool. */
  bundleLoad(view: ViewApi, forced: boolean): Promise<void> {
    const message = validateRemoteLogin(view.req);
    if (message) {
      dropBundleLoad(view);
      view.invalidateOperations();
      view.updateReq({ bundleLoadStatus: 'error', bundleLoadError: message, bundleLoadErrors: [], bundleLoadOutput: '' });
      view.rerender();
      return Promise.resolve();
    }
    view.updateReq({ bundleLoadPhase: '' });
    return this.query(() =>
      loadFirmwareInfo(view, {
        call: this.deps.call,
        forced,
        bundleMode: true,
        op: 'GetRemoteUpdateBundleIDs',
        request: remoteUpdateRequest,
        queryKey: bundleQueryKey,
        bundleIdsOnly: true,
      }),
    );
  }

  firmwareFetch(view: ViewApi, forced: boolean): Promise<void> {
    return this.query(async () => {
      view.updateReq({ bundleLoadError: '' });
      await loadFirmwareInfo(view, {
        call: this.deps.call,
        forced,
        bundleMode: false,
        op: 'GetRemoteUpdateFirmwareList',
        request: remoteUpdateRequest,
      });
    });
  }

  /** Asks the repository mode of the form's RC file; only the newest question may answer. */
  async askRepoMode(view: ViewApi): Promise<{ mode: string; current: boolean }> {
    const seq = ++this.repoSeq;
    const rc = rcPath(view.req);
    const mode = String(await this.deps.call<string>('GetRepoMode', rc));
    const current = seq === this.repoSeq && rcPath(view.req) === rc;
    if (current) view.updateReq({ repoMode: mode });
    return { mode, current };
  }

  /** The quiet ask at mount and on an RC change: a failure leaves the last answer. */
  refreshRepoMode(view: ViewApi): void {
    this.askRepoMode(view).catch(() => undefined);
  }

  resetForm(view: ViewApi): void {
    view.invalidateOperations();
    dropBundleLoad(view);
    view.updateReq(updateResetSet());
    view.setStatus('', false);
  }

  onMount(view: ViewApi): void {
    this.subscribePhases(view);
    this.refreshRepoMode(view);
  }

  onFieldChange(id: string, view: ViewApi): void {
    if (id === 'firmwareSource') {
      view.rerender();
      return;
    }
    if (id === 'firmwareCfg') {
      void loadFirmwareConfigFile(view, this.deps.call);
      return;
    }
    if (RESETTING_FIELDS.has(id)) {
      this.resetForm(view);
      if (id === 'rcFile') this.refreshRepoMode(view);
      return;
    }
    if (bundleQueryChanged(view, bundleQueryKey)) void this.bundleLoad(view, true);
  }

  onFormStepEnter(stepId: string, view: ViewApi): void {
    const r = view.req;
    if (stepId === 'option') {
      void this.bundleLoad(view, true);
      return;
    }
    if (stepId === 'firmware') {
      if (configSource(r)) {
        const loaded = r['firmwareConfigLoadStatus'] === 'loaded';
        if (str(r['firmwareCfg']).trim() && !loaded) void loadFirmwareConfigFile(view, this.deps.call);
      } else {
        void this.firmwareFetch(view, false);
      }
      return;
    }
    // Back on an earlier step: a bundle answer still on its way is for a form that may change.
    dropBundleLoad(view);
  }

  async onFormStepNext(stepId: string, view: ViewApi): Promise<boolean> {
    const rc = rcPath(view.req);
    const setStatus = (t: string, e: boolean) => view.setStatus(t, e);
    const setErrors = (errors: OperationError[]) => view.updateReq({ sessionErrors: errors });
    if (stepId === 'interface') {
      view.updateReq({ sessionErrors: [] });
      let mode = '';
      try {
        mode = (await this.askRepoMode(view)).mode;
      } catch (e) {
        view.setStatus(e instanceof Error ? e.message : String(e), true);
        return false;
      }
      if (isInBandInterface(iface(view.req)) && mode === 'Online') {
        view.setStatus(ONLINE_REFUSED, true);
        return false;
      }
      if (mode === 'OnPrem') return this.deps.requireBackendLogin(rc, setStatus, setErrors);
      return true;
    }
    if (stepId === 'login') {
      view.updateReq({ sessionErrors: [] });
      // A list that the tool would refuse is named here, with its line, before any dry run.
      const problem = await checkUpdateLists(this.deps.call, updateLists(view.req));
      if (problem) {
        view.setStatus(problem, true);
        return false;
      }
      return this.deps.checkBackendSession(rc, setStatus, setErrors);
    }
    return true;
  }
}

