// The BundleSync screen's request and the rules of its steps: which pull fields
// survive a change of action, what the Option step must hold before a preview, and
// what the preview and the run send. No DOM here.
import type { OperationError } from '../../ui/types';

export type Action = '' | 'push' | 'pull' | 'pull_all' | 'force_push';
export type Step = 'action' | 'option' | 'preview' | 'result';
export type PullMethod = 'bundleId' | 'bmc' | 'ppm';
export type FillOrFile = 'fill' | 'file';
export type RecordMode = 'tail' | 'range';

export interface BundleSyncRequest {
  action: string;
  rcFile: string;
  mirrorFile: string;
  overwriteFile: boolean;
  ppm: string;
  ppmFile: string;
  ipFile: string;
  bmcIp: string;
  bmcUsername: string;
  bmcPassword: string;
  tail: string;
  rangeStart: string;
  rangeEnd: string;
  bundleId: string;
}

export interface BundleSyncPreview {
  Action?: string;
  RepoName?: string;
  ServiceName?: string;
  MirrorFile?: string;
  MirrorFileExists?: boolean;
  PPM?: string;
  ServerURL?: string;
  UploadList?: string;
}

export interface PreviewResponse {
  ok: boolean;
  preview?: BundleSyncPreview;
  error?: string;
  errors?: OperationError[];
  targetTab?: string;
}

export interface RunResponse {
  ok: boolean;
  /** The tool accepted the run with a warning block; `errors` holds it. */
  warning?: boolean;
  output?: string;
  fileList?: string;
  error?: string;
  errors?: OperationError[];
  targetTab?: string;
  /** The run's record in the run history, when one was written. */
  historyId?: string;
}

export interface BundleSyncState {
  request: BundleSyncRequest;
  step: Step;
  pullMethod: PullMethod;
  addressMode: FillOrFile;
  ppmMode: FillOrFile;
  recordMode: RecordMode;
  /** The pull action chosen at the last "Next", to notice a change. */
  previousPullAction: string;
  preview: PreviewResponse | null;
  result: RunResponse | null;
  running: boolean;
  status: string;
  statusError: boolean;
  errors: OperationError[];
}

export const DEFAULT_RC = './orviksvcrc.xml';
/** A run the tool accepted with a warning block. */
export const COMPLETED_WITH_WARNINGS = 'Completed with warnings';

export const ACTIONS: ReadonlyArray<{ value: Action; label: string }> = [
  { value: '', label: 'Select action…' },
  { value: 'push', label: 'Upload Bundle to Server' },
  { value: 'pull', label: 'Pull Bundle from Server' },
  { value: 'pull_all', label: 'Pull All Bundles' },
  { value: 'force_push', label: 'Force Upload Bundle to Server' },
];

export const STEPS: ReadonlyArray<{ id: Step; label: string }> = [
  { id: 'action', label: 'Action Selection' },
  { id: 'option', label: 'Option' },
  { id: 'preview', label: 'Preview' },
  { id: 'result', label: 'Result' },
];

export const actionLabel = (action: string): string => ACTIONS.find((a) => a.value === action && a.value)?.label ?? action;
export const isPull = (action: string): boolean => action === 'pull' || action === 'pull_all';
export const isUpload = (action: string): boolean => action === 'push' || action === 'force_push';

export function initialRequest(): BundleSyncRequest {
  return {
    action: '',
    rcFile: DEFAULT_RC,
    mirrorFile: '',
    overwriteFile: false,
    ppm: '',
    ppmFile: '',
    ipFile: '',
    bmcIp: '',
    bmcUsername: '',
    bmcPassword: '',
    tail: '1',
    rangeStart: '',
    rangeEnd: '',
    bundleId: '',
  };
}

export function initialState(): BundleSyncState {
  return {
    request: initialRequest(),
    step: 'action',
    pullMethod: 'bundleId',
    addressMode: 'fill',
    ppmMode: 'fill',
    recordMode: 'tail',
    previousPullAction: '',
    preview: null,
    result: null,
    running: false,
    status: '',
    statusError: false,
    errors: [],
  };
}

/** Empties every pull field (the BMC password too); the tail goes back to "1". */
export function resetPullFields(s: BundleSyncState): void {
  Object.assign(s.request, {
    bundleId: '',
    bmcIp: '',
    bmcUsername: '',
    bmcPassword: '',
    ipFile: '',
    ppm: '',
    ppmFile: '',
    tail: '1',
    rangeStart: '',
    rangeEnd: '',
  });
}

function resetModes(s: BundleSyncState, method: PullMethod): void {
  s.pullMethod = method;
  s.addressMode = 'fill';
  s.ppmMode = 'fill';
  s.recordMode = 'tail';
}

/** The pull methods offered for an action ("Bundle ID" only for "pull"). */
export function pullMethods(action: string): ReadonlyArray<{ value: PullMethod; label: string }> {
  const all = [
    { value: 'bundleId' as const, label: 'Bundle ID' },
    { value: 'bmc' as const, label: 'BMC information' },
    { value: 'ppm' as const, label: 'PPM' },
  ];
  return action === 'pull_all' ? all.slice(1) : all;
}

/** What "Next" does to the screen once the action passed its checks. */
export function applyNext(s: BundleSyncState): void {
  const action = s.request.action;
  if (isPull(action)) {
    if (!s.request.mirrorFile.trim()) s.request.mirrorFile = 'mirror.zip';
    if (isPull(s.previousPullAction) && s.previousPullAction !== action) {
      resetPullFields(s);
      resetModes(s, action === 'pull' ? 'bundleId' : 'bmc');
      s.preview = null;
    } else if (!s.previousPullAction && action === 'pull_all' && s.pullMethod === 'bundleId') {
      s.pullMethod = 'bmc';
      Object.assign(s.request, { bundleId: '', tail: '', rangeStart: '', rangeEnd: '' });
    }
    s.previousPullAction = action;
  } else if (isUpload(action)) {
    s.previousPullAction = '';
    s.request.overwriteFile = false;
    resetPullFields(s);
    resetModes(s, 'bundleId');
  }
  s.step = 'option';
}

/** Mirror file of a pull exists (by the last preview) and may not be overwritten. */
export function mirrorExists(s: BundleSyncState): boolean {
  return isPull(s.request.action) && !!s.preview?.preview?.MirrorFileExists && !s.request.overwriteFile;
}

/** The first thing the Option step lacks, as the message to show; empty when complete. */
export function validateOptions(s: BundleSyncState): string {
  const r = s.request;
  const v = (x: string) => String(x ?? '').trim();
  if (!v(r.mirrorFile)) return 'Mirror file is required.';
  if (isUpload(r.action)) return '';
  if (s.pullMethod === 'bundleId') return v(r.bundleId) ? '' : 'Bundle ID is required.';
  if (s.pullMethod === 'bmc') {
    if (s.addressMode === 'fill') {
      if (!v(r.bmcIp)) return 'BMC IP is required.';
      if (!v(r.bmcUsername)) return 'BMC user is required.';
      if (!v(r.bmcPassword)) return 'BMC password is required.';
    } else if (!v(r.ipFile)) return 'IP list file is required.';
  } else if (s.pullMethod === 'ppm') {
    if (s.ppmMode === 'fill' ? !v(r.ppm) : !v(r.ppmFile)) {
      return s.ppmMode === 'fill' ? 'PPM is required.' : 'PPM list file is required.';
    }
  }
  if (r.action === 'pull') {
    if (s.recordMode === 'tail') {
      const tail = v(r.tail);
      if (!tail) return 'Number of latest records is required.';
      if (!/^\d+$/.test(tail) || Number(tail) < 1) return 'Enter a positive whole number for latest records.';
    } else {
      if (!v(r.rangeStart)) return 'Range start is required.';
      if (!v(r.rangeEnd)) return 'Range end is required.';
      const order = rangeOrderError(s);
      if (order) return order;
    }
  }
  return '';
}

export const RANGE_ORDER_MESSAGE = 'Range start must not be after range end.';
const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

/** A date range of a pull that ends before it starts; the facade refuses it too. */
export function rangeOrderError(s: BundleSyncState): string {
  const r = s.request;
  if (r.action !== 'pull' || s.pullMethod === 'bundleId' || s.recordMode !== 'range') return '';
  const start = String(r.rangeStart ?? '').trim();
  const end = String(r.rangeEnd ?? '').trim();
  return ISO_DATE.test(start) && ISO_DATE.test(end) && start > end ? RANGE_ORDER_MESSAGE : '';
}

/** The request that preview and run send: only the fields of the chosen way of pulling. */
export function cleanRequest(s: BundleSyncState): BundleSyncRequest {
  const r: BundleSyncRequest = { ...s.request };
  const empty = (...keys: Array<keyof BundleSyncRequest>) => {
    for (const k of keys) (r as unknown as Record<string, unknown>)[k] = '';
  };
  if (!isPull(r.action)) {
    empty('bundleId', 'tail', 'rangeStart', 'rangeEnd', 'bmcIp', 'bmcUsername', 'bmcPassword', 'ipFile', 'ppm', 'ppmFile');
    return r;
  }
  if (r.action === 'pull_all') empty('bundleId', 'tail', 'rangeStart', 'rangeEnd');
  if (s.pullMethod === 'bundleId') {
    empty('bmcIp', 'bmcUsername', 'bmcPassword', 'ipFile', 'ppm', 'ppmFile', 'tail', 'rangeStart', 'rangeEnd');
    return r;
  }
  empty('bundleId');
  if (s.pullMethod === 'ppm') {
    empty('bmcIp', 'bmcUsername', 'bmcPassword', 'ipFile');
    empty(s.ppmMode === 'fill' ? 'ppmFile' : 'ppm');
  } else {
    empty('ppm', 'ppmFile');
    if (s.addressMode === 'fill') empty('ipFile');
    else empty('bmcIp', 'bmcUsername', 'bmcPassword');
  }
  if (r.action === 'pull') {
    if (s.recordMode === 'tail') empty('rangeStart', 'rangeEnd');
    else empty('tail');
  }
  return r;
}

export type Card =
  | { kind: 'run-failed'; errors: OperationError[]; message: string; output: string }
  | { kind: 'run-warning'; errors: OperationError[] }
  | { kind: 'preview-failed'; errors: OperationError[]; message: string }
  | { kind: 'mirror-exists' }
  | { kind: 'status'; errors: OperationError[]; message: string }
  | { kind: 'none' };

/** The one card the screen shows, the first rule that applies. */
export function pickCard(s: BundleSyncState): Card {
  const res = s.result;
  if (s.step === 'result' && !s.running && res && !res.ok) {
    // A failure that came without any text still gets a card.
    return { kind: 'run-failed', errors: res.errors ?? [], message: res.error || 'BundleSync failed', output: res.output ?? '' };
  }
  if (s.step === 'result' && !s.running && res?.ok && res.warning) return { kind: 'run-warning', errors: res.errors ?? [] };
  const p = s.preview;
  if (p && !p.ok && (p.error || p.errors?.length)) {
    return { kind: 'preview-failed', errors: p.errors ?? [], message: p.error ?? '' };
  }
  if ((s.step === 'option' || s.step === 'preview') && mirrorExists(s)) return { kind: 'mirror-exists' };
  if (s.statusError && s.status) return { kind: 'status', errors: s.errors, message: s.status };
  return { kind: 'none' };
}

/** Rows of "Selected options": the non-empty values, the action by its label. */
export function previewRows(p: BundleSyncPreview): Array<[string, string]> {
  const rows: Array<[string, string]> = [
    ['Action', p.Action ? actionLabel(p.Action) : ''],
    ['Repository', p.RepoName ?? ''],
    ['Service', p.ServiceName ?? ''],
    ['Mirror file', p.MirrorFile ?? ''],
    ['PPM', p.PPM ?? ''],
    ['Server URL', p.ServerURL ?? ''],
  ];
  return rows.filter(([, v]) => v !== '');
}
