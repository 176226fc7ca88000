import { describe, expect, it } from 'vitest';
import { checkFirmwareTasks, checkRacks, emptyTask, looksLikeIp, type Rack, type RackNode } from './list-checks';

const node = (ip = '10.0.0.1', username = 'admin', password = 'pw'): RackNode => ({ ip, username, password });
const rack = (rackName: string, computeTray: RackNode[] = [node()], chassis: RackNode[] = []): Rack => ({
  rackName,
  computeTray,
  chassis,
});

describe('firmware tasks', () => {
  it.each([
    [[], 'Add at least one firmware task.'],
    [[{ ...emptyTask(), firmwareType: 'BIOS' }], ''],
    [[{ ...emptyTask(), firmwareType: 'BIOS' }, { ...emptyTask(), firmwareIndex: '1' }], 'Row 2 requires FirmwareType.'],
    [[{ ...emptyTask(), firmwareType: '  ' }], 'Row 1 requires FirmwareType.'],
  ])('%j → %j', (tasks, want) => {
    expect(checkFirmwareTasks(tasks)).toBe(want);
  });
});

describe('rack addresses', () => {
  it.each([
    ['10.1.1.1', true],
    ['010.1.1.1', true],
    ['255.255.255.255', true],
    ['256.1.1.1', false],
    ['10.1.1', false],
    ['1.2.3.4.5', false],
    ['1234.1.1.1', false],
    ['fe80::1', true],
    ['::', true],
    ['fe80::g', false],
    ['beef', false],
    ['host1', false],
    ['', false],
  ])('%j is %s', (ip, ok) => {
    expect(looksLikeIp(ip)).toBe(ok);
  });
});

describe('racks', () => {
  it.each([
    ['no racks', [], 'Add at least one rack.'],
    ['blank name', [rack('  ')], 'Rack 1 requires RackName.'],
    ['duplicate after trimming', [rack(' R1'), rack('R1 ')], 'Rack name R1 is duplicated.'],
    ['names differ in case', [rack('R1'), rack('r1')], ''],
    ['both groups empty', [rack('R1'), rack('R2', [], [])], 'Rack 2 needs a compute tray or chassis node.'],
    ['chassis only', [rack('R1', [], [node()])], ''],
    ['bad chassis ip', [rack('R1', [node()], [node('10.1.1')])], 'Rack 1 chassis node 1 has an invalid IP.'],
    ['second tray node', [rack('R1', [node(), node('10.0.0.2', '')])], 'Rack 1 compute tray node 2 requires Username.'],
    ['leading blank in user', [rack('R1', [node('10.0.0.1', ' admin')])], 'Rack 1 compute tray node 1 Username must not contain whitespace.'],
    ['blank password', [rack('R1', [node('10.0.0.1', 'admin', ' ')])], 'Rack 1 compute tray node 1 requires Password.'],
    ['inner blank in password', [rack('R1', [node('10.0.0.1', 'admin', 'p w')])], 'Rack 1 compute tray node 1 Password must not contain whitespace.'],
    ['tray is checked before chassis', [rack('R1', [node('x')], [node('y')])], 'Rack 1 compute tray node 1 has an invalid IP.'],
    ['ip with blanks around is trimmed', [rack('R1', [node(' 10.0.0.1 ')])], ''],
    ['stored password placeholder passes', [rack('R1', [node('10.0.0.1', 'admin', '\u2022'.repeat(8))])], ''],
  ])('%s', (_name, racks, want) => {
    expect(checkRacks(racks as Rack[])).toBe(want);
  });
});
