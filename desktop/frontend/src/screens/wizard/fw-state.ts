// The firmware flow's own part of the wizard state: the choices of Update Mode that
// are not in a request, the RC sections, the option switches, the bundle load and
// the firmware source. The requests themselves stand in the wizard state.
import type { FirmwareConfigRow } from '../../update/loads';
import type { BundleLoadStatus } from '../../update/options';
import type { OperationError } from '../../ui/types';
import type { RcSection } from '../rc-setting/model';
import type { TargetClass } from './fw-interface';

export type FirmwareSource = 'fetch' | 'config';

export interface BundleLoad {
  status: BundleLoadStatus;
  error: string;
  errors: OperationError[];
  output: string;
  phase: string;
}

export interface FwState {
  targetClass: TargetClass;
  single: boolean;
  individual: boolean;
  /** The interface is chosen by the tool ("Auto", or the CMM choice that implies it). */
  autoInterface: boolean;
  /** "Online", "OnPrem" or "Offline"; '' until an RC file is loaded. */
  repoMode: string;
  rcSections: RcSection[];
  /** The RC settings could not be loaded (the retry button stands). */
  rcLoadFailed: boolean;
  enableRollback: boolean;
  enableUpdateTarget: boolean;
  bundleIds: string[];
  bundle: BundleLoad;
  firmwareSource: FirmwareSource;
  firmwareConfigRows: FirmwareConfigRow[];
  firmwareConfigError: string;
  firmwareConfigStatus: BundleLoadStatus;
  fetching: boolean;
  /** The firmware request (key-sorted JSON) that the shown preview checked. */
  previewRequest: string;
  /** The firmware request (key-sorted JSON) when the last run ended. */
  requestAtLastRun: string;
  lastRunConsole: string;
  /** What "Retry failed systems (N)" wrote, shown while the request names those lists. */
  retryNotice: string;
  /** The request's lists (JSON) that the notice speaks of. */
  retryNoticeLists: string;
  loginUser: string;
  loginPassword: string;
  loggingIn: boolean;
}

export const idleBundle = (): BundleLoad => ({ status: 'idle', error: '', errors: [], output: '', phase: '' });

export function initialFwState(): FwState {
  return {
    targetClass: 'non-cmm',
    single: true,
    individual: false,
    autoInterface: false,
    repoMode: '',
    rcSections: [],
    rcLoadFailed: false,
    enableRollback: false,
    enableUpdateTarget: false,
    bundleIds: [],
    bundle: idleBundle(),
    firmwareSource: 'fetch',
    firmwareConfigRows: [],
    firmwareConfigError: '',
    firmwareConfigStatus: 'idle',
    fetching: false,
    previewRequest: '',
    requestAtLastRun: '',
    lastRunConsole: '',
    retryNotice: '',
    retryNoticeLists: '',
    loginUser: '',
    loginPassword: '',
    loggingIn: false,
  };
}
