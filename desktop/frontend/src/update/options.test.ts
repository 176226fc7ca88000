import { describe, expect, it } from 'vitest';
import type { Req } from '../workflow/types';
import {
  bundleLoadBlocksNext,
  bundlesUnavailable,
  facadeRequest,
  firmwareListFromTypes,
  forwardDisabled,
  normalizeUpdateOptions,
  normalizeUpdateRequest,
  requiresRedfishHostInterface,
  rollbackDisabled,
  skipDependCheckDisabled,
  updateOptionState,
  updateTargetDisabled,
  validateFirmwareSelection,
  validateTargetSelection,
  type UpdateOptionState,
} from './options';

const base: UpdateOptionState = {
  isBundle: true,
  forward: false,
  skipCurpkgCheck: false,
  skipDependCheck: false,
  enableRollback: false,
  enableUpdateTarget: false,
  rollbackVersion: '',
  updateTargetVersion: '',
  firmwareCfg: '',
  bundleIds: ['B1', 'B2'],
  bundleLoadStatus: 'loaded',
  bladeInterface: false,
};
const st = (patch: Partial<UpdateOptionState>): UpdateOptionState => ({ ...base, ...patch });

describe('option state', () => {
  it('counts only exact true as on and falls back to idle for an unknown load state', () => {
    const o = updateOptionState({ isBundle: 'true', forward: 1, enableRollback: true, bundleLoadStatus: 'busy', bundleIds: ['x'] });
    expect(o).toMatchObject({ isBundle: false, forward: false, enableRollback: true, bundleLoadStatus: 'idle', bundleIds: ['x'] });
    expect(updateOptionState({}).rollbackVersion).toBe('');
  });
});

describe('normalizeUpdateOptions', () => {
  it.each<[string, Partial<UpdateOptionState>, Partial<UpdateOptionState>]>([
    ['individual drops bundle-only flags', { isBundle: false, forward: true, skipCurpkgCheck: true }, { forward: false, skipCurpkgCheck: false }],
    [
      'bundle drops individual-only choices',
      { skipDependCheck: true, enableUpdateTarget: true, updateTargetVersion: 'B1', firmwareCfg: '/f.json' },
      { skipDependCheck: false, enableUpdateTarget: false, updateTargetVersion: '', firmwareCfg: '' },
    ],
    [
      'rollback wins over forward, skip dependency check and update target',
      { isBundle: false, enableRollback: true, rollbackVersion: 'B2', skipDependCheck: true, enableUpdateTarget: true, updateTargetVersion: 'B1' },
      { enableRollback: true, rollbackVersion: 'B2', skipDependCheck: false, enableUpdateTarget: false, updateTargetVersion: '' },
    ],
    ['rollback clears forward on a bundle', { forward: true, enableRollback: true }, { forward: false, enableRollback: true }],
    ['no bundle identifiers: no rollback and no target', { isBundle: false, bundleIds: [], enableRollback: true, rollbackVersion: 'B1' }, { enableRollback: false, rollbackVersion: '' }],
    ['update target without bundles', { isBundle: false, bundleIds: [], enableUpdateTarget: true, updateTargetVersion: 'B1' }, { enableUpdateTarget: false, updateTargetVersion: '' }],
    ['rollback off forgets its bundle', { rollbackVersion: 'B1' }, { rollbackVersion: '' }],
    ['blade interface is bundle only, never rollback', { bladeInterface: true, isBundle: false, enableRollback: true, rollbackVersion: 'B1' }, { isBundle: true, enableRollback: false, rollbackVersion: '' }],
  ])('%s', (_n, patch, expected) => {
    expect(normalizeUpdateOptions(st(patch))).toMatchObject(expected);
  });

  it('does not change its argument', () => {
    const o = st({ forward: true, enableRollback: true });
    normalizeUpdateOptions(o);
    expect(o.forward).toBe(true);
  });

  it('the form request follows updateType, else isBundle', () => {
    const r: Req = { updateType: 'individual', isBundle: true, forward: true, bundleIds: [] };
    normalizeUpdateRequest(r);
    expect(r).toMatchObject({ isBundle: false, updateType: 'individual', forward: false });
    const legacy: Req = { isBundle: false, skipDependCheck: true, bundleIds: [] };
    normalizeUpdateRequest(legacy);
    expect(legacy).toMatchObject({ updateType: 'individual', skipDependCheck: true });
    const junk: Req = { updateType: 'other', isBundle: false, skipDependCheck: true };
    normalizeUpdateRequest(junk);
    expect(junk).toMatchObject({ updateType: 'bundle', isBundle: true, skipDependCheck: false });
  });
});

describe('disabling predicates', () => {
  const preds = { bundlesUnavailable, rollbackDisabled, updateTargetDisabled, forwardDisabled, skipDependCheckDisabled, bundleLoadBlocksNext };
  it.each<[string, Partial<UpdateOptionState>, Partial<Record<keyof typeof preds, boolean>>]>([
    ['bundle with bundles loaded', {}, { bundlesUnavailable: false, rollbackDisabled: false, updateTargetDisabled: true, forwardDisabled: false, skipDependCheckDisabled: true, bundleLoadBlocksNext: false }],
    ['individual with bundles loaded', { isBundle: false }, { rollbackDisabled: false, updateTargetDisabled: false, forwardDisabled: true, skipDependCheckDisabled: false }],
    ['loading', { bundleLoadStatus: 'loading' }, { bundlesUnavailable: true, rollbackDisabled: true, bundleLoadBlocksNext: true }],
    ['failed load', { bundleLoadStatus: 'error' }, { bundlesUnavailable: true, bundleLoadBlocksNext: true }],
    ['loaded but empty', { bundleIds: [] }, { bundlesUnavailable: true, rollbackDisabled: true, bundleLoadBlocksNext: true }],
    ['idle does not block Next', { bundleLoadStatus: 'idle', bundleIds: [] }, { bundleLoadBlocksNext: false }],
    ['forward on', { forward: true }, { rollbackDisabled: true }],
    ['rollback on', { isBundle: false, enableRollback: true }, { updateTargetDisabled: true, forwardDisabled: true, skipDependCheckDisabled: true }],
    ['update target on', { isBundle: false, enableUpdateTarget: true }, { rollbackDisabled: true, forwardDisabled: true }],
    ['skip dependency check on', { isBundle: false, skipDependCheck: true }, { rollbackDisabled: true }],
    ['blade interface', { bladeInterface: true }, { rollbackDisabled: true }],
  ])('%s', (_n, patch, expected) => {
    const o = st(patch);
    for (const [name, want] of Object.entries(expected)) expect([name, preds[name as keyof typeof preds](o)]).toEqual([name, want]);
  });
});

describe('step validation', () => {
  it.each<[Partial<UpdateOptionState>, string | undefined]>([
    [{}, undefined],
    [{ enableRollback: true }, 'Select a rollback bundle.'],
    [{ enableRollback: true, rollbackVersion: 'B1', enableUpdateTarget: true }, 'Select an update target bundle.'],
    [{ enableUpdateTarget: true, updateTargetVersion: 'B2' }, undefined],
  ])('target selection %j', (patch, message) => {
    expect(validateTargetSelection(st(patch))).toBe(message);
  });

  const cfg = (patch: Req): Req => ({ firmwareSource: 'config', firmwareCfg: '/f.json', firmwareConfigLoadStatus: 'loaded', firmwareConfigRows: [{ firmwareType: 'BIOS' }], ...patch });
  it.each<[string, Req, string | undefined]>([
    ['config without a file', cfg({ firmwareCfg: '  ' }), 'Select a firmware config file.'],
    ['config still loading', cfg({ firmwareConfigLoadStatus: 'loading' }), 'Loading firmware config…'],
    ['config failed with its error', cfg({ firmwareConfigLoadStatus: 'error', firmwareConfigError: 'bad json' }), 'bad json'],
    ['config failed without an error', cfg({ firmwareConfigLoadStatus: 'error' }), 'Failed to load firmware config.'],
    ['config without tasks', cfg({ firmwareConfigRows: [] }), 'Firmware config must contain at least one task.'],
    ['config loaded', cfg({}), undefined],
    ['fetched list with nothing checked', { firmwareSource: 'fetch', firmwareList: { BIOS: false } }, 'Select at least one firmware component.'],
    ['fetched list without entries', { firmwareSource: 'fetch' }, 'Select at least one firmware component.'],
    ['fetched list with a check', { firmwareSource: 'fetch', firmwareList: { BIOS: false, BMC: true } }, undefined],
  ])('firmware: %s', (_n, req, message) => {
    expect(validateFirmwareSelection(req)).toBe(message);
  });
});

describe('firmware list and request', () => {
  it('keeps the checks of components still listed and drops the others', () => {
    expect(firmwareListFromTypes(['BIOS', 'NIC'], { BIOS: true, BMC: true, NIC: 'yes' })).toEqual({ BIOS: true, NIC: false });
  });

  it.each<[string, string, Req]>([
    ['config', 'config', { firmwareList: {}, firmwareCfg: '/f.json' }],
    ['fetch', 'fetch', { firmwareList: { BIOS: true }, firmwareCfg: '' }],
  ])('sends only the %s selection and no screen-only keys', (_n, source, expected) => {
    const out = facadeRequest({
      firmwareSource: source,
      firmwareList: { BIOS: true },
      firmwareCfg: '/f.json',
      updateType: 'individual',
      bundleIds: ['B'],
      bundleLoadStatus: 'loaded',
      firmwareConfigRows: [{}],
      enableRollback: false,
      rcFile: './rc.xml',
    });
    expect(out).toMatchObject({ ...expected, rcFile: './rc.xml' });
    for (const k of ['firmwareSource', 'updateType', 'bundleIds', 'bundleLoadStatus', 'firmwareConfigRows', 'enableRollback']) {
      expect(out).not.toHaveProperty(k);
    }
  });
});

describe('requiresRedfishHostInterface', () => {
  it.each<[string, Parameters<typeof requiresRedfishHostInterface>, boolean]>([
    ['card message', [[{ message: 'Options [ -i redfish_hi ] are REQUIRED for In-Band usage on this system' }], '', ''], true],
    ['card parts joined on one line', [[{ message: 'Interface redfish_hi', description: 'is needed for in-band usage' }], '', ''], true],
    ['error text', [undefined, 'The system requires options [ -i redfish_hi ]', ''], true],
    ['preview text line', [[], '', 'Managed system...... localhost\nThis machine requires options [ -i redfish_hi ] to update\n'], true],
    ['demand and interface on different lines', [[], '', 'redfish_hi is an interface\nrequired for in-band usage'], false],
    ['other failure', [[{ message: 'Missing option', programErrorCode: '200.5' }], 'exit 5', 'usage'], false],
    ['interface mentioned without a demand', [[], 'redfish_hi login failed', ''], false],
  ])('%s', (_n, args, expected) => {
    expect(requiresRedfishHostInterface(...args)).toBe(expected);
  });
});
