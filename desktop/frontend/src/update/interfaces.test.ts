import { describe, expect, it } from 'vitest';
import {
  DEFAULT_CMM,
  DEFAULT_NON_CMM,
  bmcLabels,
  defaultInterfaceLists,
  interfacesFor,
  isInBandInterface,
  loadInterfaceLists,
  needsBladeList,
  needsBmcAddress,
  needsBmcCredentials,
  needsOsCredentials,
  needsSystemList,
  rackConfigAllowed,
  sharedInterfaceLists,
} from './interfaces';

describe('interface groups', () => {
  // address, BMC login, OS login, system list, blade list, in-band
  it.each<[string, boolean[]]>([
    ['OOB', [true, true, false, false, false, false]],
    ['Remote-INB', [false, false, true, false, false, true]],
    ['Remote-RHI', [false, true, true, false, false, true]],
    ['No specific interface', [true, true, true, false, false, false]],
    ['(Multi) OOB', [false, false, false, true, false, false]],
    ['(Multi) Remote-INB', [false, false, false, true, false, true]],
    ['(Multi) Remote-RHI', [false, false, false, true, false, true]],
    ['(Multi) No specific interface', [false, false, false, true, false, false]],
    ['(Multi) OOB with Blade', [false, false, false, true, true, false]],
    ['(Multi) No specific interface with Blade', [false, false, false, true, true, false]],
  ])('%s', (iface, want) => {
    expect([
      needsBmcAddress(iface),
      needsBmcCredentials(iface),
      needsOsCredentials(iface),
      needsSystemList(iface),
      needsBladeList(iface),
      isInBandInterface(iface),
    ]).toEqual(want);
  });

  it.each<[string, string, boolean]>([
    ['Non-CMM', 'OOB', true],
    ['Non-CMM', '(Multi) OOB', true],
    ['Non-CMM', 'Remote-RHI', false],
    ['CMM', 'OOB', false],
    ['CMM', '(Multi) OOB', false],
  ])('rack config with %s %s: %s', (target, iface, want) => {
    expect(rackConfigAllowed(target, iface)).toBe(want);
  });

  it('labels and lists follow the target type', () => {
    expect(bmcLabels('CMM')).toEqual({ address: 'CMM IP', user: 'CMM username', password: 'CMM password' });
    expect(bmcLabels('Non-CMM')).toEqual({ address: 'BMC IP', user: 'BMC username', password: 'BMC password' });
    const lists = defaultInterfaceLists();
    expect(interfacesFor('CMM', lists)).toEqual(DEFAULT_CMM);
    expect(interfacesFor('Non-CMM', lists)).toEqual(DEFAULT_NON_CMM);
  });
});

describe('loading the lists', () => {
  it('the shared store is asked for once, however many screens load it', async () => {
    const asked: string[] = [];
    const call = async (op: string) => {
      asked.push(op);
      return { nonCMM: ['OOB', 'Remote-INB'], cmm: [] };
    };
    await Promise.all([loadInterfaceLists(call), loadInterfaceLists(call)]);
    await loadInterfaceLists(call);
    expect(asked).toEqual(['GetRemoteUpdateInterfaceLists']);
    expect(sharedInterfaceLists.nonCmm).toEqual(['OOB', 'Remote-INB']);
    expect(sharedInterfaceLists.cmm).toEqual(DEFAULT_CMM);
  });

  it('a store of its own is asked each time, and a failure keeps its lists', async () => {
    const own = defaultInterfaceLists();
    let n = 0;
    const failing = async () => {
      n++;
      throw new Error('bridge down');
    };
    await loadInterfaceLists(failing, own);
    await loadInterfaceLists(failing, own);
    expect(n).toBe(2);
    expect(own).toEqual(defaultInterfaceLists());
  });
});
