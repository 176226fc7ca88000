// The option rules the update forms share: which options combine, which are
// disabled, what a step needs before it may be left, and the reading of a failed
// dry run that asks for the Redfish Host Interface.
import type { OperationError } from '../ui/types';
import type { Req } from '../workflow/types';

export type BundleLoadStatus = 'idle' | 'loading' | 'loaded' | 'error';

export interface UpdateOptionState {
  isBundle: boolean;
  forward: boolean;
  skipCurpkgCheck: boolean;
  skipDependCheck: boolean;
  enableRollback: boolean;
  enableUpdateTarget: boolean;
  rollbackVersion: string;
  updateTargetVersion: string;
  firmwareCfg: string;
  bundleIds: string[];
  bundleLoadStatus: BundleLoadStatus;
  bladeInterface: boolean;
}

const LOAD_STATES: BundleLoadStatus[] = ['idle', 'loading', 'loaded', 'error'];

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The option state of a form request; only exact true counts as on. */
export function updateOptionState(req: Req, bladeInterface = false): UpdateOptionState {
  const status = req['bundleLoadStatus'];
  return {
    isBundle: req['isBundle'] === true,
    forward: req['forward'] === true,
    skipCurpkgCheck: req['skipCurpkgCheck'] === true,
    skipDependCheck: req['skipDependCheck'] === true,
    enableRollback: req['enableRollback'] === true,
    enableUpdateTarget: req['enableUpdateTarget'] === true,
    rollbackVersion: str(req['rollbackVersion']),
    updateTargetVersion: str(req['updateTargetVersion']),
    firmwareCfg: str(req['firmwareCfg']),
    bundleIds: Array.isArray(req['bundleIds']) ? (req['bundleIds'] as unknown[]).map(String) : [],
    bundleLoadStatus: LOAD_STATES.includes(status as BundleLoadStatus) ? (status as BundleLoadStatus) : 'idle',
    bladeInterface,
  };
}

/** Drops the combinations the tool refuses, on a copy. */
export function normalizeUpdateOptions(state: UpdateOptionState): UpdateOptionState {
  const o = { ...state, bundleIds: [...state.bundleIds] };
  if (o.bladeInterface) {
    o.isBundle = true;
    o.enableRollback = false;
  }
  if (o.isBundle) {
    o.skipDependCheck = false;
    o.enableUpdateTarget = false;
    o.firmwareCfg = '';
  } else {
    o.forward = false;
    o.skipCurpkgCheck = false;
  }
  if (o.enableRollback) {
    o.forward = false;
    o.skipDependCheck = false;
    o.enableUpdateTarget = false;
  } else if (o.forward || o.enableUpdateTarget || o.skipDependCheck) {
    o.enableRollback = false;
  }
  if (o.bundleIds.length === 0) {
    o.enableRollback = false;
    o.enableUpdateTarget = false;
  }
  if (!o.enableRollback) o.rollbackVersion = '';
  if (!o.enableUpdateTarget) o.updateTargetVersion = '';
  return o;
}

/**
 * The form's normalization: updateType decides bundle or individual (isBundle
 * only when updateType is absent), then the option rules.
 */
export function normalizeUpdateRequest(req: Req, bladeInterface = false): void {
  const individual = req['updateType'] === undefined ? req['isBundle'] === false : req['updateType'] === 'individual';
  req['isBundle'] = !individual;
  const o = normalizeUpdateOptions(updateOptionState(req, bladeInterface));
  req['isBundle'] = o.isBundle;
  req['forward'] = o.forward;
  req['skipCurpkgCheck'] = o.skipCurpkgCheck;
  req['skipDependCheck'] = o.skipDependCheck;
  req['enableRollback'] = o.enableRollback;
  req['enableUpdateTarget'] = o.enableUpdateTarget;
  req['rollbackVersion'] = o.rollbackVersion;
  req['updateTargetVersion'] = o.updateTargetVersion;
  req['firmwareCfg'] = o.firmwareCfg;
  req['updateType'] = o.isBundle ? 'bundle' : 'individual';
}

export function bundlesUnavailable(o: UpdateOptionState): boolean {
  return o.bundleLoadStatus === 'loading' || o.bundleLoadStatus === 'error' || o.bundleIds.length === 0;
}

export function rollbackDisabled(o: UpdateOptionState): boolean {
  return o.bladeInterface || o.forward || o.enableUpdateTarget || o.skipDependCheck || bundlesUnavailable(o);
}

export function updateTargetDisabled(o: UpdateOptionState): boolean {
  return o.isBundle || o.enableRollback || o.forward || bundlesUnavailable(o);
}

export function forwardDisabled(o: UpdateOptionState): boolean {
  return !o.isBundle || o.enableRollback || o.enableUpdateTarget;
}

export function skipDependCheckDisabled(o: UpdateOptionState): boolean {
  return o.isBundle || o.enableRollback;
}

export function bundleLoadBlocksNext(o: UpdateOptionState): boolean {
  return (
    o.bundleLoadStatus === 'loading' ||
    o.bundleLoadStatus === 'error' ||
    (o.bundleLoadStatus === 'loaded' && o.bundleIds.length === 0)
  );
}

export function bundleLoadInProgress(o: UpdateOptionState): boolean {
  return o.bundleLoadStatus === 'loading';
}

/** An empty first choice ("(none)"), then the bundle identifiers in their order. */
export function bundleChoices(req: Req): string[] {
  return ['', ...updateOptionState(req).bundleIds];
}

export function validateTargetSelection(o: UpdateOptionState): string | undefined {
  if (o.enableRollback && !o.rollbackVersion) return 'Select a rollback bundle.';
  if (o.enableUpdateTarget && !o.updateTargetVersion) return 'Select an update target bundle.';
  return undefined;
}

export function validateFirmwareSelection(req: Req): string | undefined {
  if (req['firmwareSource'] === 'config') {
    if (!str(req['firmwareCfg']).trim()) return 'Select a firmware config file.';
    const status = req['firmwareConfigLoadStatus'];
    if (status === 'loading') return 'Loading firmware config…';
    if (status === 'error') return str(req['firmwareConfigError']) || 'Failed to load firmware config.';
    const rows = req['firmwareConfigRows'];
    if (!Array.isArray(rows) || rows.length === 0) return 'Firmware config must contain at least one task.';
    return undefined;
  }
  const list = req['firmwareList'];
  const any = !!list && typeof list === 'object' && Object.values(list as Record<string, unknown>).some((v) => v === true);
  return any ? undefined : 'Select at least one firmware component.';
}

/** One entry per listed type, keeping the choice of a type that was already there. */
export function firmwareListFromTypes(types: string[], previous: unknown): Record<string, boolean> {
  const before = previous && typeof previous === 'object' ? (previous as Record<string, unknown>) : {};
  const out: Record<string, boolean> = {};
  for (const t of types) out[t] = before[t] === true;
  return out;
}

/** The firmware selection the tool gets: the file or the list, never both. */
export function requestForFirmwareSource<R extends Req>(req: R): R {
  const out: Req = { ...req };
  if (req['firmwareSource'] === 'config') out['firmwareList'] = {};
  else out['firmwareCfg'] = '';
  return out as R;
}

/** Keys the form keeps for itself; the facade never gets them. */
export const SCREEN_ONLY_KEYS = [
  'updateType',
  'bundleIds',
  'enableRollback',
  'enableUpdateTarget',
  'bundleLoadStatus',
  'bundleLoadError',
  'firmwareSource',
  'firmwareConfigRows',
  'firmwareConfigError',
  'firmwareConfigLoadStatus',
] as const;

/** The request for the facade: screen-only keys dropped, then the firmware source applied. */
export function facadeRequest(req: Req): Req {
  const out: Req = { ...req };
  for (const k of SCREEN_ONLY_KEYS) delete out[k];
  out['firmwareSource'] = req['firmwareSource'];
  const applied = requestForFirmwareSource(out);
  delete applied['firmwareSource'];
  return applied;
}

/** What a change of interface, RC file or credentials throws away. */
export function updateResetSet(): Req {
  return {
    bundleIds: [],
    firmwareList: {},
    firmwareCfg: '',
    firmwareConfigRows: [],
    firmwareConfigError: '',
    firmwareConfigLoadStatus: 'idle',
    bundleLoadStatus: 'idle',
    bundleLoadError: '',
    bundleLoadErrors: [],
    bundleLoadOutput: '',
    firmwareListErrors: [],
    firmwareListOutput: '',
    sessionErrors: [],
    rollbackVersion: '',
    updateTargetVersion: '',
    enableRollback: false,
    enableUpdateTarget: false,
  };
}

const REDFISH_HI_DEMAND = /(?:required|needed) for in-band usage|requires options \[ -i redfish_hi \]/;

/** Whether a failed dry run says that this machine needs the Redfish Host Interface. */
export function requiresRedfishHostInterface(
  errors: OperationError[] | undefined,
  error: string | undefined,
  preview: string | undefined,
): boolean {
  const cards = (errors ?? [])
    .map((c) => [c.message, c.description, c.programErrorCode].filter((p) => !!p && String(p) !== '').join(' '))
    .join('\n');
  const text = [cards, error ?? '', preview ?? ''].filter((p) => p !== '').join('\n').toLowerCase();
  return text.split('\n').some((line) => line.includes('redfish_hi') && REDFISH_HI_DEMAND.test(line));
}

/** The firmware selection of an individual update, as "Selected options" entries. */
export function firmwareSelectionSummary(req: Req): { label: string; value?: string }[] {
  const cfg = str(req['firmwareCfg']).trim();
  if (req['firmwareSource'] === 'config' && cfg) {
    return [
      { label: 'Firmware source', value: 'Load from file' },
      { label: 'Config file', value: cfg },
    ];
  }
  const list = req['firmwareList'] && typeof req['firmwareList'] === 'object' ? (req['firmwareList'] as Record<string, unknown>) : {};
  const names = Object.keys(list).filter((k) => list[k] === true);
  return names.length > 0 ? [{ label: 'Components', value: names.join(', ') }] : [];
}
