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

/** The start-up load of the shared store, which several screens ask for. */
let sharedLoad: Promise<void> | null = null;

/**
 * Asks the facade for the lists; a failure keeps whatever the store holds. The
 * shared store is asked for once per page: the screens that read it all run their
 * start-up loads, and a later caller waits for the first answer.
 */
export function loadInterfaceLists(
  call: (op: string) => Promise<unknown>,
  target: InterfaceLists = sharedInterfaceLists,
): Promise<void> {
  const ask = async () => {
    try {
      applyInterfaceLists(target, await call('GetRemoteUpdateInterfaceLists'));
    } catch {
      /* the lists already held stay */
    }
  };
  if (target !== sharedInterfaceLists) return ask();
  sharedLoad ??= ask();
  return sharedLoad;
}

export function isBladeInterface(iface: string): boolean {
  return BLADE_INTERFACES.includes(iface);
}

export function isMultiInterface(iface: string): boolean {
  return iface.startsWith('(Multi) ');
}

// ---- interface groups: what each interface asks of the user

export const TARGET_NON_CMM = 'Non-CMM';
export const TARGET_CMM = 'CMM';

/** Interfaces that address the managed system's BMC directly. */
export const BMC_ADDRESS_INTERFACES: readonly string[] = ['OOB', 'No specific interface'];
/** Interfaces that log in to the BMC. */
export const BMC_CREDENTIAL_INTERFACES: readonly string[] = ['OOB', 'Remote-RHI', 'No specific interface'];
/** Interfaces that log in to the managed system's operating system. */
export const OS_CREDENTIAL_INTERFACES: readonly string[] = ['Remote-INB', 'Remote-RHI', 'No specific interface'];
/** Interfaces whose update runs through the managed system's operating system. */
export const IN_BAND_INTERFACES: readonly string[] = ['Remote-INB', 'Remote-RHI', '(Multi) Remote-INB', '(Multi) Remote-RHI'];
/** Interfaces that may take a rack config file (with the target type Non-CMM only). */
export const RACK_CONFIG_INTERFACES: readonly string[] = ['OOB', '(Multi) OOB'];

export const needsBmcAddress = (iface: string): boolean => BMC_ADDRESS_INTERFACES.includes(iface);
export const needsBmcCredentials = (iface: string): boolean => BMC_CREDENTIAL_INTERFACES.includes(iface);
export const needsOsCredentials = (iface: string): boolean => OS_CREDENTIAL_INTERFACES.includes(iface);
/** Every "(Multi)" interface, the blade ones included, takes a system list. */
export const needsSystemList = (iface: string): boolean => isMultiInterface(iface);
export const needsBladeList = (iface: string): boolean => isBladeInterface(iface);
export const isInBandInterface = (iface: string): boolean => IN_BAND_INTERFACES.includes(iface);

export function rackConfigAllowed(targetType: string, iface: string): boolean {
  return targetType === TARGET_NON_CMM && RACK_CONFIG_INTERFACES.includes(iface);
}

/** The interfaces offered for a target type. */
export function interfacesFor(targetType: string, lists: InterfaceLists = sharedInterfaceLists): string[] {
  return targetType === TARGET_CMM ? lists.cmm : lists.nonCmm;
}

export interface BmcLabels {
  address: string;
  user: string;
  password: string;
}

/** A CMM is reached like a BMC; its fields say which one the user addresses. */
export function bmcLabels(targetType: string): BmcLabels {
  const who = targetType === TARGET_CMM ? 'CMM' : 'BMC';
  return { address: `${who} IP`, user: `${who} username`, password: `${who} password` };
}

/** The credential fields of one system reached through a remote interface. */
export interface RemoteCredentials {
  bmcIp: string;
  bmcUsername: string;
  bmcPassword: string;
  osIp: string;
  osUsername: string;
  osPassword: string;
}

/**
 * The first missing credential of one system for an interface, as the message
 * that names it; undefined when nothing is missing. A password is never trimmed:
 * blanks may be a password.
 */
export function missingCredential(iface: string, c: RemoteCredentials, l: BmcLabels): string | undefined {
  const blank = (v: string) => v.trim() === '';
  const bmcCredentials = (): string | undefined => {
    if (!needsBmcCredentials(iface)) return undefined;
    if (blank(c.bmcUsername)) return `${l.user} is required.`;
    if (c.bmcPassword === '') return `${l.password} is required.`;
    return undefined;
  };
  if (needsOsCredentials(iface)) {
    if (blank(c.osIp)) return 'OS IP is required.';
    if (blank(c.osUsername)) return 'OS username is required.';
    if (c.osPassword === '') return 'OS password is required.';
    return bmcCredentials();
  }
  if (blank(c.bmcIp)) return `${l.address} is required.`;
  return bmcCredentials();
}
