import { describe, expect, it } from 'vitest';
import { diskResultCounts, failedDisksOf, orderDiskResults } from './disk-results';

describe('disk results', () => {
  const rows = [
    { system: 'a', disk: 'nvme0n1', status: 'Success' },
    { system: 'a', disk: 'nvme1n1', status: 'Failed' },
    { system: 'b', disk: 'nvme0n1', status: 'success ' },
    { system: 'b', disk: 'nvme1n1', status: '' },
  ];
  it('puts the disks that were not erased first, keeping the order otherwise', () => {
    expect(orderDiskResults(rows).map((d) => `${d.system}/${d.disk}`)).toEqual(['a/nvme1n1', 'b/nvme1n1', 'a/nvme0n1', 'b/nvme0n1']);
  });
  it('counts erased and failed disks; a status that does not say success is a failure', () => {
    expect(diskResultCounts(rows)).toBe('2 of 4 disks erased, 2 failed');
    expect(diskResultCounts([{ status: 'Success' }])).toBe('1 of 1 disk erased, 0 failed');
  });
  it.each<[string, string, boolean, string[]]>([
    ['one system of several: only its own failed disks', 'A ', false, ['a/nvme1n1']],
    ['a system without failures', 'c', false, []],
    ['the only system of the run: every failed row, whatever the tool named it', 'other', true, ['a/nvme1n1', 'b/nvme1n1']],
  ])('failedDisksOf: %s', (_n, target, only, want) => {
    expect(failedDisksOf(rows, target, only).map((d) => `${d.system}/${d.disk}`)).toEqual(want);
  });
});
