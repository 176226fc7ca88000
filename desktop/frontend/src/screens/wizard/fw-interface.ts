// The firmware flow's interface rules: which update modes are offered, which tool
// interface a choice resolves to, and which steps a choice skips. Pure, so the
// whole table can be tested without a page.
import { isBladeInterface, isMultiInterface, type InterfaceLists } from '../../update/interfaces';
import type { FwStep } from './steps';

export type TargetClass = 'non-cmm' | 'cmm';

export const UPDATE_MODES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'OOB', label: 'Out-of-Band' },
  { value: 'In-Band', label: 'In-Band' },
  { value: 'Remote-INB', label: 'Remote-INB' },
  { value: 'Remote-RHI', label: 'Remote-RHI' },
  { value: 'Auto', label: 'Automatic' },
];

export const REDFISH_HI = 'Redfish Host Interface';
export const CONTINUE_ACTION = '--continue';
export const CREATE_ACTION = '--force_init';

/** The modes that cannot use the Online repository (their targets reach it in-band). */
export const IN_BAND_MODES: readonly string[] = ['In-Band', 'Remote-INB', 'Remote-RHI'];

export function modeLabel(mode: string): string {
  return UPDATE_MODES.find((m) => m.value === mode)?.label ?? mode;
}

export interface ModeChoice {
  targetClass: TargetClass;
  single: boolean;
}

export function offeredModes(c: ModeChoice): string[] {
  if (c.targetClass === 'cmm') return ['OOB', 'Auto'];
  if (!c.single) return UPDATE_MODES.map((m) => m.value).filter((m) => m !== 'In-Band');
  return UPDATE_MODES.map((m) => m.value);
}

/** A mode the choice does not offer falls back to "OOB". */
export function offeredMode(mode: string, c: ModeChoice): string {
  return offeredModes(c).includes(mode) ? mode : 'OOB';
}

const CMM_SINGLE = ['OOB'];
const CMM_MULTI = ['(Multi) OOB', '(Multi) OOB with Blade', '(Multi) No specific interface with Blade'];

/** The CMM interface choices for the targets, as far as the CMM list has them. */
export function cmmChoices(lists: InterfaceLists, single: boolean): string[] {
  return (single ? CMM_SINGLE : CMM_MULTI).filter((i) => lists.cmm.includes(i));
}

export function cmmChoiceLabel(iface: string): string {
  return iface.startsWith('(Multi) ') ? iface.slice('(Multi) '.length) : iface;
}

/** What choosing a CMM interface sets. */
export function applyCmmChoice(iface: string, lists: InterfaceLists, single: boolean): { remoteInterface: string; single: boolean; mode: string; auto: boolean } {
  const offered = cmmChoices(lists, single);
  const chosen = offered.includes(iface) ? iface : single ? 'OOB' : '(Multi) OOB';
  const auto = chosen === '(Multi) No specific interface with Blade';
  return { remoteInterface: chosen, single: chosen === 'OOB', mode: auto ? 'Auto' : 'OOB', auto };
}

export interface ResolveInput extends ModeChoice {
  mode: string;
  /** The CMM choice held so far (CMM only). */
  remoteInterface: string;
  auto: boolean;
}

/** The tool interface of a remote update for the choices made on Update Mode. */
export function resolveRemoteInterface(r: ResolveInput, lists: InterfaceLists): string {
  if (r.targetClass === 'cmm') {
    if (r.auto) return inList('(Multi) No specific interface with Blade', lists.cmm);
    return applyCmmChoice(r.remoteInterface, lists, r.single).remoteInterface;
  }
  const multi = (base: string) => (r.single ? base : `(Multi) ${base}`);
  let iface: string;
  switch (r.mode) {
    case 'Auto':
      iface = multi('No specific interface');
      break;
    case 'Remote-INB':
    case 'Remote-RHI':
      iface = multi(r.mode);
      break;
    default:
      iface = multi('OOB');
  }
  return inList(iface, lists.nonCmm);
}

function inList(iface: string, list: readonly string[]): string {
  return list.includes(iface) ? iface : (list[0] ?? 'OOB');
}

export function isLocalMode(mode: string): boolean {
  return mode === 'In-Band';
}

/** The remote update addresses its targets through a system list file. */
export function usesSystemList(iface: string, single: boolean): boolean {
  return isMultiInterface(iface) || (!single && !isBladeInterface(iface));
}

/** The system list columns the editor asks for, by interface. */
export { systemListColumns } from '../../update/fleet';

/** The bracketed mode of the identical-SKU note, or '' when the mode has none. */
export function identicalSkuNote(mode: string): string {
  const tag = mode === 'OOB' ? 'Multi OOB' : mode === 'Remote-INB' ? 'Multi Remote-INB' : mode === 'Remote-RHI' ? 'Multi Remote-RHI' : '';
  return tag ? `(${tag}) All managed systems in the system list file MUST have identical SKUs.` : '';
}

/** The rack config file is offered only for Non-CMM out-of-band updates. */
export function rackConfigAllowed(targetClass: TargetClass, iface: string): boolean {
  return targetClass === 'non-cmm' && (iface === 'OOB' || iface === '(Multi) OOB');
}

// ---- step order

export const FW_STEP_ORDER: readonly FwStep[] = ['mode', 'target', 'config', 'backend-login', 'options', 'components', 'confirm', 'result'];

export interface SkipInput {
  mode: string;
  localInterface: string;
  action: string;
  repoMode: string;
  individual: boolean;
}

export function stepSkipped(step: FwStep, k: SkipInput): boolean {
  const continuing = k.mode === 'In-Band' && k.action === CONTINUE_ACTION;
  if (continuing && ['config', 'backend-login', 'options', 'components', 'confirm'].includes(step)) return true;
  if (step === 'target') return k.mode === 'In-Band' && k.localInterface !== REDFISH_HI && !continuing;
  if (step === 'backend-login') return k.repoMode !== 'OnPrem';
  if (step === 'components') return !k.individual;
  return false;
}

function passable(step: FwStep, k: SkipInput, loggedIn: boolean): boolean {
  return !stepSkipped(step, k) && !(step === 'backend-login' && loggedIn);
}

/** The step after `from`: skipped steps and Backend Login while signed in are passed over. */
export function nextStep(from: FwStep, k: SkipInput, loggedIn: boolean): FwStep {
  const i = FW_STEP_ORDER.indexOf(from);
  for (const st of FW_STEP_ORDER.slice(i + 1)) if (passable(st, k, loggedIn)) return st;
  return 'confirm';
}

export function previousStep(from: FwStep, k: SkipInput, loggedIn: boolean): FwStep {
  const i = FW_STEP_ORDER.indexOf(from);
  for (const st of FW_STEP_ORDER.slice(0, Math.max(i, 0)).reverse()) if (passable(st, k, loggedIn)) return st;
  return 'mode';
}

/** The step to show when a change made `current` skipped: the next one standing, else the previous, else the first. */
export function standingStep(current: FwStep, k: SkipInput): FwStep {
  if (!stepSkipped(current, k)) return current;
  const i = FW_STEP_ORDER.indexOf(current);
  const after = FW_STEP_ORDER.slice(i + 1).find((st) => !stepSkipped(st, k));
  if (after) return after;
  const before = FW_STEP_ORDER.slice(0, i).reverse().find((st) => !stepSkipped(st, k));
  return before ?? 'mode';
}
