// The remote interfaces offered for the two system kinds. The Remote Update screen
// and the wizard read one shared store, filled once at start-up from the facade;
// a failed or empty answer keeps the built-in lists, so the forms always have a
// choice to offer.

export const DEFAULT_NON_CMM: readonly string[] = [
  'OOB',
  'Remote-INB',
  'Remote-RHI',
  'No specific interface',
  '(Multi) OOB',
  '(Multi) Remote-INB',
  '(Multi) Remote-RHI',
  '(Multi) No specific interface',
];

export const DEFAULT_CMM: readonly string[] = ['OOB', '(Multi) OOB', '(Multi) OOB with Blade', '(Multi) No specific interface with Blade'];

/** Interfaces that address a CMM's blades: they need a blade list besides the system list. */
export const BLADE_INTERFACES: readonly string[] = ['(Multi) OOB with Blade', '(Multi) No specific interface with Blade'];

export interface InterfaceLists {
  nonCmm: string[];
  cmm: string[];
}

export function defaultInterfaceLists(): InterfaceLists {
  return { nonCmm: [...DEFAULT_NON_CMM], cmm: [...DEFAULT_CMM] };
}

/** The lists every screen reads; replaced in place so holders of the object see the answer. */
export const sharedInterfaceLists: InterfaceLists = defaultInterfaceLists();

/** Takes each non-empty list of a `GetRemoteUpdateInterfaceLists` answer; anything else is ignored. */
export function applyInterfaceLists(target: InterfaceLists, answer: unknown): void {
  if (!answer || typeof answer !== 'object') return;
  const res = answer as { nonCMM?: unknown; cmm?: unknown };
  const take = (v: unknown): string[] | null =>
    Array.isArray(v) && v.length > 0 && v.every((x) => typeof x === 'string') ? [...(v as string[])] : null;
  const nonCmm = take(res.nonCMM);
  const cmm = take(res.cmm);
  if (nonCmm) target.nonCmm = nonCmm;
  if (cmm) target.cmm = cmm;
}

/** Asks the facade once; a failure keeps whatever the store holds. */
export async function loadInterfaceLists(
  call: (op: string) => Promise<unknown>,
  target: InterfaceLists = sharedInterfaceLists,
): Promise<void> {
  try {
    applyInterfaceLists(target, await call('GetRemoteUpdateInterfaceLists'));
  } catch {
    /* the lists already held stay */
  }
}

export function isBladeInterface(iface: string): boolean {
  return BLADE_INTERFACES.includes(iface);
}

export function isMultiInterface(iface: string): boolean {
  return iface.startsWith('(Multi) ');
}
