import { describe, expect, it } from 'vitest';
import { defaultInterfaceLists } from '../../update/interfaces';
import { applyOptionRules, confirmationOptions, updateRequest } from './fw-request';
import { initialState, type WizardState } from './state';

const lists = defaultInterfaceLists();

function state(patch: (s: WizardState) => void): WizardState {
  const s = initialState();
  patch(s);
  return s;
}

describe('the record a dry run and a run send', () => {
  it.each<[string, (s: WizardState) => void, Record<string, unknown>]>([
    [
      'individual from a file: the list is emptied',
      (s) => Object.assign(s.fw, { individual: true, firmwareSource: 'config' }) && Object.assign(s.remote, { firmwareCfg: '/f.json', firmwareList: { BIOS: true } }),
      { firmwareCfg: '/f.json', firmwareList: {} },
    ],
    [
      'fetched components: the config path is emptied',
      (s) => Object.assign(s.fw, { individual: true, firmwareSource: 'fetch' }) && Object.assign(s.remote, { firmwareCfg: '/f.json', firmwareList: { BIOS: true } }),
      { firmwareCfg: '', firmwareList: { BIOS: true } },
    ],
    ['the interface is resolved again', (s) => Object.assign(s, { updateMode: 'Auto' }) && Object.assign(s.fw, { single: false }), { remoteInterface: '(Multi) No specific interface' }],
  ])('%s', (_n, patch, expected) => {
    const call = updateRequest(state(patch), lists);
    expect(call.local).toBe(false);
    expect(call.request).toMatchObject(expected);
  });

  it('local Inband sends no BMC login; Redfish HI does', () => {
    const s = state((x) => {
      x.updateMode = 'In-Band';
      Object.assign(x.local, { bmcUsername: 'admin', bmcPassword: 'pw' });
    });
    expect(updateRequest(s, lists).request).toMatchObject({ localInterface: 'Inband', bmcUsername: '', bmcPassword: '' });
    s.local.localInterface = 'Redfish Host Interface';
    expect(updateRequest(s, lists).request).toMatchObject({ bmcUsername: 'admin', bmcPassword: 'pw' });
  });
});

describe('option rules on both requests', () => {
  it('rollback excludes forward, and the switches reach the local request too', () => {
    const s = state((x) => {
      x.fw.bundleIds = ['B1'];
      x.fw.bundle.status = 'loaded';
      x.fw.enableRollback = true;
      Object.assign(x.remote, { forward: true, rollbackVersion: 'B1' });
    });
    applyOptionRules(s);
    expect(s.remote).toMatchObject({ forward: false, rollbackVersion: 'B1' });
    expect(s.local).toMatchObject({ forward: false, rollbackVersion: 'B1' });
  });

  it('without bundles rollback goes off and its choice empties; rack config only for Non-CMM OOB', () => {
    const s = state((x) => {
      x.fw.enableRollback = true;
      x.fw.targetClass = 'cmm';
      Object.assign(x.remote, { rollbackVersion: 'B1', rackCfg: 'rack.json' });
    });
    applyOptionRules(s);
    expect([s.fw.enableRollback, s.remote.rollbackVersion, s.remote.rackCfg]).toEqual([false, '', '']);
  });
});

describe('confirmation summary', () => {
  it('names what is on and what was chosen', () => {
    const s = state((x) => {
      x.updateMode = 'Auto';
      x.fw.repoMode = 'OnPrem';
      x.fw.individual = true;
      x.fw.enableUpdateTarget = true;
      Object.assign(x.remote, { reboot: true, firmwareList: { BIOS: true, BMC: false, NIC: true } });
    });
    expect(confirmationOptions(s)).toEqual([
      { label: 'Interface', value: 'Automatic' },
      { label: 'Firmware scope', value: 'Individual components' },
      { label: 'Repository', value: 'On-Prem' },
      { label: 'Reboot after update', value: 'Yes' },
      { label: 'Update target', value: '(not selected)' },
      { label: 'Components', value: 'BIOS, NIC' },
    ]);
  });
});
