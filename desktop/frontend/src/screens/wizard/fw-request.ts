// The firmware flow's requests: the reset that every Update Mode change makes, the
// option rules, the checks of Target Selection, and the record a dry run and a run
// send. A dry run arms Run only for the record it checked, compared as key-sorted JSON.
import type { InterfaceLists } from '../../update/interfaces';
import { TARGET_CMM, TARGET_NON_CMM, bmcLabels, isBladeInterface, missingCredential } from '../../update/interfaces';
import { normalizeUpdateOptions, type UpdateOptionState } from '../../update/options';
import type { SelectedOption } from '../../workflow/widgets';
import { idleBundle } from './fw-state';
import {
  CONTINUE_ACTION,
  REDFISH_HI,
  isLocalMode,
  modeLabel,
  rackConfigAllowed,
  resolveRemoteInterface,
  usesSystemList,
} from './fw-interface';
import { initialLocal, initialRemote, stableJson, type LocalRequest, type RemoteRequest, type WizardState } from './state';

/** The remote interface for the choices now held. */
export function currentRemoteInterface(s: WizardState, lists: InterfaceLists): string {
  return resolveRemoteInterface(
    { targetClass: s.fw.targetClass, single: s.fw.single, mode: s.updateMode, remoteInterface: s.remote.remoteInterface, auto: s.fw.autoInterface },
    lists,
  );
}

export function bladeSelected(s: WizardState): boolean {
  return !isLocalMode(s.updateMode) && isBladeInterface(s.remote.remoteInterface);
}

/**
 * Both requests back to their initial values after a change on Update Mode. The RC
 * path, the interfaces and the local action stay; everything fetched or typed for
 * the old choice goes (credentials and list paths too).
 */
export function resetRequests(s: WizardState, keep: Partial<RemoteRequest> = {}): void {
  const rcFile = s.remote.rcFile;
  const remote = { ...initialRemote(), rcFile, remoteInterface: s.remote.remoteInterface, isBundle: !s.fw.individual, ...keep };
  const local = {
    ...initialLocal(),
    rcFile,
    action: s.local.action,
    localInterface: s.local.localInterface,
    isBundle: !s.fw.individual,
  };
  s.remote = remote;
  s.local = local;
  const fw = s.fw;
  fw.enableRollback = false;
  fw.enableUpdateTarget = false;
  fw.bundleIds = [];
  fw.bundle = idleBundle();
  fw.rcSections = [];
  fw.rcLoadFailed = false;
  fw.firmwareConfigRows = [];
  fw.firmwareConfigError = '';
  fw.firmwareConfigStatus = 'idle';
  fw.previewRequest = '';
  fw.requestAtLastRun = '';
  fw.lastRunConsole = '';
  s.preview = null;
  s.runResult = null;
  s.livePreviewOutput = '';
  s.liveRunOutput = '';
}

/** The request of the active path: local for "In-Band", remote otherwise. */
export function activeRequest(s: WizardState): LocalRequest | RemoteRequest {
  return isLocalMode(s.updateMode) ? s.local : s.remote;
}

function optionState(s: WizardState): UpdateOptionState {
  const r = activeRequest(s);
  return {
    isBundle: !s.fw.individual,
    forward: r.forward,
    skipCurpkgCheck: r.skipCurpkgCheck,
    skipDependCheck: r.skipDependCheck,
    enableRollback: s.fw.enableRollback,
    enableUpdateTarget: s.fw.enableUpdateTarget,
    rollbackVersion: r.rollbackVersion,
    updateTargetVersion: r.updateTargetVersion,
    firmwareCfg: r.firmwareCfg,
    bundleIds: s.fw.bundleIds,
    bundleLoadStatus: s.fw.bundle.status,
    bladeInterface: bladeSelected(s),
  };
}

/** The option state as the controls show it (after the rules). */
export function currentOptions(s: WizardState): UpdateOptionState {
  return optionState(s);
}

/**
 * The option rules, applied after every input: the switches go into both requests,
 * the firmware config path only into the active one.
 */
export function applyOptionRules(s: WizardState): void {
  const o = normalizeUpdateOptions(optionState(s));
  if (bladeSelected(s)) s.fw.individual = false;
  s.fw.enableRollback = o.enableRollback;
  s.fw.enableUpdateTarget = o.enableUpdateTarget;
  for (const r of [s.remote, s.local] as const) {
    r.isBundle = o.isBundle;
    r.forward = o.forward;
    r.skipCurpkgCheck = o.skipCurpkgCheck;
    r.skipDependCheck = o.skipDependCheck;
    r.rollbackVersion = o.rollbackVersion;
    r.updateTargetVersion = o.updateTargetVersion;
  }
  activeRequest(s).firmwareCfg = o.firmwareCfg;
  if (isLocalMode(s.updateMode)) s.remote.powerOnCheck = false;
  if (!rackConfigAllowed(s.fw.targetClass, s.remote.remoteInterface)) s.remote.rackCfg = '';
}

export type FwCall = { local: true; request: LocalRequest } | { local: false; request: RemoteRequest };

/**
 * The record a dry run or run sends: a copy of the active request after the
 * interface is resolved again, with only the chosen firmware source.
 */
export function updateRequest(s: WizardState, lists: InterfaceLists): FwCall {
  const config = s.fw.individual && s.fw.firmwareSource === 'config';
  const source = <R extends LocalRequest | RemoteRequest>(r: R): R => ({
    ...r,
    firmwareList: config ? {} : { ...r.firmwareList },
    firmwareCfg: config ? r.firmwareCfg : '',
  });
  if (isLocalMode(s.updateMode)) {
    const local = source(s.local);
    if (local.localInterface !== REDFISH_HI) {
      local.bmcUsername = '';
      local.bmcPassword = '';
    }
    return { local: true, request: local };
  }
  return { local: false, request: source({ ...s.remote, remoteInterface: currentRemoteInterface(s, lists) }) };
}

export function requestSnapshot(s: WizardState, lists: InterfaceLists): string {
  return stableJson(updateRequest(s, lists));
}

// ---- Target Selection

const blank = (v: string) => v.trim() === '';

/** The login checks of a remote update for one system, first failure only. */
export function validateRemoteLogin(r: RemoteRequest, cmm: boolean): string {
  return missingCredential(r.remoteInterface, r, bmcLabels(cmm ? TARGET_CMM : TARGET_NON_CMM)) ?? '';
}

export function validateTargetStep(s: WizardState): string {
  if (isLocalMode(s.updateMode)) {
    if (s.local.localInterface !== REDFISH_HI) return '';
    if (blank(s.local.bmcUsername)) return 'BMC username is required for Redfish Host Interface.';
    if (blank(s.local.bmcPassword)) return 'BMC password is required for Redfish Host Interface.';
    return '';
  }
  const r = s.remote;
  if (isBladeInterface(r.remoteInterface) && blank(r.bladeList)) return 'Blade list file is required.';
  if (usesSystemList(r.remoteInterface, s.fw.single)) return blank(r.systemList) ? 'Provide a valid target IP or system list file.' : '';
  return validateRemoteLogin(r, s.fw.targetClass === 'cmm');
}

// ---- Confirmation

/** "Selected options" of the confirmation, in their order. */
export function confirmationOptions(s: WizardState): SelectedOption[] {
  const r = activeRequest(s);
  const local = isLocalMode(s.updateMode);
  const out: SelectedOption[] = [{ label: 'Interface', value: modeLabel(s.updateMode) }];
  if (local) out.push({ label: 'Action', value: s.local.action === CONTINUE_ACTION ? 'Continue update session' : 'Create update session' });
  out.push({ label: 'Firmware scope', value: s.fw.individual ? 'Individual components' : 'All firmware' });
  out.push({ label: 'Repository', value: s.fw.repoMode === 'OnPrem' ? 'On-Prem' : s.fw.repoMode });
  const on = (label: string, v: boolean) => v && out.push({ label, value: 'Yes' });
  on('Reboot after update', r.reboot);
  if (!local) on('Power-on acknowledgement', s.remote.powerOnCheck);
  on('Forward update', r.forward);
  on('Skip current package check', r.skipCurpkgCheck);
  on('Skip dependency check', r.skipDependCheck);
  if (s.fw.enableRollback) out.push({ label: 'Rollback', value: r.rollbackVersion || '(not selected)' });
  if (s.fw.enableUpdateTarget) out.push({ label: 'Update target', value: r.updateTargetVersion || '(not selected)' });
  if (!local && s.remote.rackCfg) out.push({ label: 'Rack config file', value: s.remote.rackCfg });
  if (s.fw.individual) {
    if (s.fw.firmwareSource === 'config') {
      out.push({ label: 'Firmware source', value: 'Load from file' });
      out.push({ label: 'Config file', value: r.firmwareCfg });
    } else {
      const types = Object.entries(r.firmwareList).filter(([, v]) => v).map(([k]) => k);
      out.push({ label: 'Components', value: types.join(', ') });
    }
  }
  return out;
}
