import { describe, expect, it } from 'vitest';
import { defaultInterfaceLists, type InterfaceLists } from '../../update/interfaces';
import {
  applyCmmChoice,
  cmmChoices,
  nextStep,
  offeredModes,
  previousStep,
  resolveRemoteInterface,
  standingStep,
  usesSystemList,
  type ResolveInput,
  type SkipInput,
} from './fw-interface';
import type { FwStep } from './steps';

const lists = defaultInterfaceLists();
const nonCmm = (mode: string, single = true): ResolveInput => ({ targetClass: 'non-cmm', single, mode, remoteInterface: '', auto: mode === 'Auto' });

describe('offered modes', () => {
  it.each<[string, ReturnType<typeof offeredModes>, Parameters<typeof offeredModes>[0]]>([
    ['CMM', ['OOB', 'Auto'], { targetClass: 'cmm', single: true }],
    ['Non-CMM multiple', ['OOB', 'Remote-INB', 'Remote-RHI', 'Auto'], { targetClass: 'non-cmm', single: false }],
    ['Non-CMM single', ['OOB', 'In-Band', 'Remote-INB', 'Remote-RHI', 'Auto'], { targetClass: 'non-cmm', single: true }],
  ])('%s', (_n, expected, choice) => {
    expect(offeredModes(choice)).toEqual(expected);
  });
});

describe('remote interface', () => {
  it.each<[string, ResolveInput, string, InterfaceLists?]>([
    ['Auto single', nonCmm('Auto'), 'No specific interface'],
    ['Auto multiple', nonCmm('Auto', false), '(Multi) No specific interface'],
    ['OOB single', nonCmm('OOB'), 'OOB'],
    ['OOB multiple', nonCmm('OOB', false), '(Multi) OOB'],
    ['Remote-INB single', nonCmm('Remote-INB'), 'Remote-INB'],
    ['Remote-RHI multiple', nonCmm('Remote-RHI', false), '(Multi) Remote-RHI'],
    ['missing from the list: its first entry', nonCmm('Remote-RHI'), 'OOB', { nonCmm: ['OOB', '(Multi) OOB'], cmm: lists.cmm }],
    ['empty list: OOB', nonCmm('Auto'), 'OOB', { nonCmm: [], cmm: [] }],
    ['CMM with automatic interface', { targetClass: 'cmm', single: false, mode: 'Auto', remoteInterface: '', auto: true }, '(Multi) No specific interface with Blade'],
    ['CMM blade choice', { targetClass: 'cmm', single: false, mode: 'OOB', remoteInterface: '(Multi) OOB with Blade', auto: false }, '(Multi) OOB with Blade'],
    ['CMM choice not offered for a single target', { targetClass: 'cmm', single: true, mode: 'OOB', remoteInterface: '(Multi) OOB with Blade', auto: false }, 'OOB'],
  ])('%s', (_n, input, expected, l = lists) => {
    expect(resolveRemoteInterface(input, l)).toBe(expected);
  });

  it('a CMM choice sets the targets and the mode, and offers only what the list has', () => {
    expect(applyCmmChoice('(Multi) No specific interface with Blade', lists, false)).toEqual({
      remoteInterface: '(Multi) No specific interface with Blade',
      single: false,
      mode: 'Auto',
      auto: true,
    });
    expect(applyCmmChoice('OOB', lists, true)).toMatchObject({ single: true, mode: 'OOB' });
    expect(applyCmmChoice('bogus', lists, false)).toMatchObject({ remoteInterface: '(Multi) OOB', single: false, mode: 'OOB' });
    expect(cmmChoices({ nonCmm: [], cmm: ['OOB', '(Multi) OOB'] }, false)).toEqual(['(Multi) OOB']);
  });

  it.each<[string, boolean, boolean]>([
    ['(Multi) OOB', true, true],
    ['OOB', false, true],
    ['(Multi) OOB with Blade', false, true],
    ['OOB', true, false],
  ])('%s (single %s) uses a system list: %s', (iface, single, expected) => {
    expect(usesSystemList(iface, single)).toBe(expected);
  });
});

describe('step order', () => {
  const k = (patch: Partial<SkipInput> = {}): SkipInput => ({
    mode: 'OOB',
    localInterface: 'Inband',
    action: '--force_init',
    repoMode: 'Offline',
    individual: false,
    ...patch,
  });

  it.each<[string, FwStep, SkipInput, boolean, FwStep]>([
    ['remote: mode to target', 'mode', k(), false, 'target'],
    ['In-Band create with Inband: straight to Configuration', 'mode', k({ mode: 'In-Band' }), false, 'config'],
    ['In-Band with Redfish HI: Target Selection', 'mode', k({ mode: 'In-Band', localInterface: 'Redfish Host Interface' }), false, 'target'],
    ['continue session: Target Selection', 'mode', k({ mode: 'In-Band', action: '--continue' }), false, 'target'],
    ['continue session: from target only Result stands', 'target', k({ mode: 'In-Band', action: '--continue' }), false, 'result'],
    ['Offline: no Backend Login', 'config', k(), false, 'options'],
    ['On-Prem signed out: Backend Login', 'config', k({ repoMode: 'OnPrem' }), false, 'backend-login'],
    ['On-Prem signed in: past Backend Login', 'config', k({ repoMode: 'OnPrem' }), true, 'options'],
    ['bundle update: Options to Confirmation', 'options', k(), false, 'confirm'],
    ['individual: Options to Components', 'options', k({ individual: true }), false, 'components'],
  ])('forward, %s', (_n, from, input, loggedIn, expected) => {
    expect(nextStep(from, input, loggedIn)).toBe(expected);
  });

  it.each<[string, FwStep, SkipInput, boolean, FwStep]>([
    ['Confirmation back over skipped Components and Backend Login', 'confirm', k({ repoMode: 'OnPrem' }), true, 'options'],
    ['Configuration of In-Band create back to Update Mode', 'config', k({ mode: 'In-Band' }), false, 'mode'],
    ['Result of a continue session back to Target Selection', 'result', k({ mode: 'In-Band', action: '--continue' }), false, 'target'],
  ])('back, %s', (_n, from, input, loggedIn, expected) => {
    expect(previousStep(from, input, loggedIn)).toBe(expected);
  });

  it('a step that became skipped gives way to the next one standing', () => {
    expect(standingStep('components', k())).toBe('confirm');
    expect(standingStep('backend-login', k())).toBe('options');
    expect(standingStep('config', k({ mode: 'In-Band', action: '--continue' }))).toBe('result');
    expect(standingStep('target', k())).toBe('target');
  });
});
