import { describe, expect, it } from 'vitest';
import { columnsOrDefault, headerRows, normalizeRow } from './system-list-model';

describe('system list columns', () => {
  it.each([
    [undefined, ['bmcIp', 'username', 'password']],
    [[], ['bmcIp', 'username', 'password']],
    [['nope'], ['bmcIp', 'username', 'password']],
    [['osIp', 'nope', 'osUsername', 'osPassword'], ['osIp', 'osUsername', 'osPassword']],
  ])('%j → %j', (asked, want) => {
    expect(columnsOrDefault(asked)).toEqual(want);
  });

  it('draws one header row when all columns are of one group', () => {
    expect(headerRows(['bmcIp', 'username', 'password'])).toEqual([
      [
        { text: 'BMC IP', span: 1 },
        { text: 'BMC username', span: 1 },
        { text: 'BMC password', span: 1 },
      ],
    ]);
    expect(headerRows(['osIp', 'osUsername', 'osPassword'])[0]!.map((c) => c.text)).toEqual([
      'OS IP',
      'OS username',
      'OS password',
    ]);
  });

  it('spans group names over consecutive columns, then short labels', () => {
    const [groups, labels] = headerRows(['osIp', 'osUsername', 'osPassword', 'username', 'password']);
    expect(groups).toEqual([
      { text: 'OS', span: 3 },
      { text: 'BMC', span: 2 },
    ]);
    expect(labels!.map((c) => c.text)).toEqual(['IP', 'Username', 'Password', 'Username', 'Password']);
    // A group that comes back after another gets a cell of its own.
    expect(headerRows(['bmcIp', 'osIp', 'password'])[0]).toEqual([
      { text: 'BMC', span: 1 },
      { text: 'OS', span: 1 },
      { text: 'BMC', span: 1 },
    ]);
  });

  it('fills missing fields of a loaded row with empty texts', () => {
    expect(normalizeRow({ bmcIp: '10.0.0.1' })).toEqual({
      bmcIp: '10.0.0.1',
      username: '',
      password: '',
      osIp: '',
      osUsername: '',
      osPassword: '',
    });
  });
});
