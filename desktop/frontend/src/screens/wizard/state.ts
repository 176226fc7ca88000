// The wizard's state: the chosen task, each flow's step and request, and the
// operation in progress. It lives for the page's lifetime, so a tab switch keeps it.
import { INITIAL as SANITIZE_INITIAL, type SanitizeReq } from '../sanitization/model';
import type { PreviewResponse, RunResponse } from '../../workflow/types';
import type { OperationError } from '../../ui/types';
import { initialFwState, type FwState } from './fw-state';
import type { EraseItem, FwStep, SanitizeBranch, SanitizeStep, Task } from './steps';

export const DEFAULT_RC = './orviksvcrc.xml';

/** The update options both firmware requests carry. */
export interface FwOptions {
  reboot: boolean;
  forward: boolean;
  skipCurpkgCheck: boolean;
  skipDependCheck: boolean;
  isBundle: boolean;
  rollbackVersion: string;
  updateTargetVersion: string;
  firmwareList: Record<string, boolean>;
  firmwareCfg: string;
  rcFile: string;
}

/** The remote firmware request, as the facade reads it. */
export interface RemoteRequest extends FwOptions {
  remoteInterface: string;
  bmcIp: string;
  bmcUsername: string;
  bmcPassword: string;
  osIp: string;
  osUsername: string;
  osPassword: string;
  systemList: string;
  bladeList: string;
  backendUsername: string;
  backendPassword: string;
  rackCfg: string;
  powerOnCheck: boolean;
}

/** The local firmware request, as the facade reads it. */
export interface LocalRequest extends FwOptions {
  localInterface: string;
  action: string;
  bmcUsername: string;
  bmcPassword: string;
}

const initialOptions = (): FwOptions => ({
  reboot: false,
  forward: false,
  skipCurpkgCheck: false,
  skipDependCheck: false,
  isBundle: true,
  rollbackVersion: '',
  updateTargetVersion: '',
  firmwareList: {},
  firmwareCfg: '',
  rcFile: DEFAULT_RC,
});

export const initialRemote = (): RemoteRequest => ({
  ...initialOptions(),
  remoteInterface: 'OOB',
  bmcIp: '',
  bmcUsername: '',
  bmcPassword: '',
  osIp: '',
  osUsername: '',
  osPassword: '',
  systemList: '',
  bladeList: '',
  backendUsername: '',
  backendPassword: '',
  rackCfg: '',
  powerOnCheck: false,
});

export const initialLocal = (): LocalRequest => ({
  ...initialOptions(),
  localInterface: 'Inband',
  action: '--force_init',
  bmcUsername: '',
  bmcPassword: '',
});

export const initialSanitize = (): SanitizeReq => ({ ...SANITIZE_INITIAL });

export interface WizardState {
  task: Task;
  fwStep: FwStep;
  sanitizeStep: SanitizeStep;
  updateMode: string;
  remote: RemoteRequest;
  local: LocalRequest;
  fw: FwState;
  sanitizeBranch: SanitizeBranch;
  eraseItem: EraseItem;
  sanitize: SanitizeReq;
  preview: PreviewResponse | null;
  /** The sanitize request (key-sorted JSON) that the shown preview was made for. */
  previewSnapshot: string;
  livePreviewOutput: string;
  liveRunOutput: string;
  previewInProgress: boolean;
  running: boolean;
  runResult: RunResponse | null;
  status: string;
  statusError: boolean;
  sessionErrors: OperationError[];
  operationToken: number;
  activeOperationId: number;
  cancelPending: boolean;
}

export function initialState(): WizardState {
  return {
    task: '',
    fwStep: 'mode',
    sanitizeStep: 'scope',
    updateMode: 'OOB',
    remote: initialRemote(),
    local: initialLocal(),
    fw: initialFwState(),
    sanitizeBranch: '',
    eraseItem: '',
    sanitize: initialSanitize(),
    preview: null,
    previewSnapshot: '',
    livePreviewOutput: '',
    liveRunOutput: '',
    previewInProgress: false,
    running: false,
    runResult: null,
    status: '',
    statusError: false,
    sessionErrors: [],
    operationToken: 0,
    activeOperationId: 0,
    cancelPending: false,
  };
}

/** Every password the wizard holds becomes empty. */
export function clearPasswords(s: WizardState): void {
  s.remote.bmcPassword = '';
  s.remote.osPassword = '';
  s.remote.backendPassword = '';
  s.local.bmcPassword = '';
  s.fw.loginPassword = '';
  s.sanitize.bmcPassword = '';
}

export function resetFirmwareTask(s: WizardState): void {
  s.fwStep = 'mode';
  s.updateMode = 'OOB';
  s.remote = initialRemote();
  s.local = initialLocal();
  s.fw = initialFwState();
}

export function resetSanitizeTask(s: WizardState): void {
  s.sanitizeStep = 'scope';
  s.sanitizeBranch = '';
  s.eraseItem = '';
  s.sanitize = initialSanitize();
  s.preview = null;
  s.previewSnapshot = '';
}

/** JSON with object keys sorted at every level, so key order cannot make two equal records differ. */
export function stableJson(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) => {
    if (v && typeof v === 'object' && !Array.isArray(v)) {
      const out: Record<string, unknown> = {};
      for (const k of Object.keys(v as Record<string, unknown>).sort()) out[k] = (v as Record<string, unknown>)[k];
      return out;
    }
    return v;
  });
}
