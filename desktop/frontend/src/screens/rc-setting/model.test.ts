import { describe, expect, it } from 'vitest';
import {
  LatestTokens,
  SerialQueue,
  absolutePath,
  buildPanels,
  fieldCount,
  isSecretField,
  maskProxyPassword,
  panelSummary,
  rcSaveTarget,
  selectedSource,
  setLocalValue,
  sourceLabel,
  type RcField,
  type Panel,
  type RcSection,
  type SourcePanel,
} from './model';

const f = (label: string, value = '', extra: Partial<RcField> = {}): RcField => ({
  path: `Root->${label}`,
  label,
  value,
  ...extra,
});

function sections(sourceValue: string | null): RcSection[] {
  const common = [f('BiosPreserveSetting', '1'), f('BmcPreserveSetting')];
  if (sourceValue !== null) common.push(f('RepositorySourceId', sourceValue, { options: ['0', '1', '2'] }));
  return [
    { name: 'BmcCfg', fields: [f('HttpsPort', '', { defaultVal: '443' })] },
    { name: 'UpdateCommon', fields: common },
    { name: 'GlobalCfg', fields: [f('JournalLevel'), f('JournalPath'), f('UdpTimeout', ' 30 '), f('ThreadCount')] },
    { name: 'Source - gitea', fields: [f('URL'), f('Service'), f('Username'), f('Password')] },
    { name: 'Source - backend proxy server', fields: [f('URL', 'https://gw')] },
    { name: 'Source - mirror', fields: [f('FilePath', '', { defaultVal: 'mirror.zip' })] },
    { name: 'RecordTargetCfg', fields: [f('RecordFolderPath')] },
  ];
}

describe('panels', () => {
  it('replaces the source sections by one Source panel where the first stood', () => {
    const panels = buildPanels(sections('1'));
    expect(panels.map((p) => p.name)).toEqual(['BmcCfg', 'UpdateCommon', 'GlobalCfg', 'Source', 'RecordTargetCfg']);
    const common = panels[1]!;
    expect(common.fields.map((x) => x.label)).toEqual(['BiosPreserveSetting', 'BmcPreserveSetting']);
  });

  it.each([
    ['0', ['URL', 'Service', 'Username', 'Password'], 'Kelmaran Gitea Server'],
    ['1', ['URL'], 'Self-hosted Proxy Server'],
    ['2', ['FilePath'], 'Local Mirror File'],
    // The tool reads an empty source as the mirror file.
    ['', ['FilePath'], 'Local Mirror File'],
    ['  ', ['FilePath'], 'Local Mirror File'],
    ['7', [], '7'],
  ])('source %j shows %j with summary %j', (value, labels, summary) => {
    const source = buildPanels(sections(value)).find((p) => p.kind === 'source') as SourcePanel;
    expect(source.fields.map((x) => x.label)).toEqual(labels);
    expect(source.hasSection).toBe(labels.length > 0);
    expect(panelSummary(source)).toBe(summary);
  });

  it('takes source 2 when the file has no RepositorySourceId and offers the three sources', () => {
    expect(selectedSource(sections(null))).toBe('2');
    const source = buildPanels(sections(null)).find((p) => p.kind === 'source') as SourcePanel;
    expect(source.sourceField).toBeUndefined();
    expect(source.choices).toEqual(['0', '1', '2']);
  });

  it.each([
    [[], 'No fields'],
    [[f('HttpsPort', '', { defaultVal: ' 443 ' })], 'HttpsPort: 443'],
    [[f('A', ' x '), f('B')], 'A: x · B'],
    [[f('A', '1', { defaultVal: '9' }), f('B', '', { defaultVal: '2' }), f('C'), f('D')], 'A: 1 · B: 2 · +2'],
  ] as Array<[RcField[], string]>)('regular summary of %#', (fields, summary) => {
    expect(panelSummary({ kind: 'regular', name: 'X', fields })).toBe(summary);
  });

  it('counts fields in words', () => {
    expect([0, 1, 2].map(fieldCount)).toEqual(['0 fields', '1 field', '2 fields']);
  });

  it('labels sources and leaves unknown values as they are', () => {
    expect(['0', '1', '2', '3', ''].map(sourceLabel)).toEqual([
      'Kelmaran Gitea Server',
      'Self-hosted Proxy Server',
      'Local Mirror File',
      '3',
      '',
    ]);
  });

  it('stores a local value in place and tells whether the field exists', () => {
    const s = sections('0');
    expect(setLocalValue(s, 'Root->UdpTimeout', 'abc')).toBe(true);
    expect(s[2]!.fields[2]!.value).toBe('abc');
    expect(setLocalValue(s, 'Root->Nope', 'x')).toBe(false);
  });
});

describe('save location', () => {
  it.each([
    ['', '', { startDir: '.', defaultName: 'orviksvcrc.xml' }],
    ['', './custom.xml', { startDir: '.', defaultName: 'custom.xml' }],
    ['/srv/rc/orviksvcrc.xml', './other.xml', { startDir: '/srv/rc', defaultName: 'orviksvcrc.xml' }],
    ['/x.xml', '', { startDir: '.', defaultName: 'x.xml' }],
    ['C:\\rc\\a.xml', '', { startDir: 'C:\\rc', defaultName: 'a.xml' }],
    ['plain.xml', '', { defaultName: 'plain.xml' }],
    ['/srv/rc/', '', { startDir: '/srv/rc', defaultName: 'orviksvcrc.xml' }],
  ])('loaded %j, box %j', (loaded, box, want) => {
    expect(rcSaveTarget(loaded, box)).toEqual(want);
  });

  it.each([
    ['/work', './orviksvcrc.xml', '/work/orviksvcrc.xml'],
    ['/work/', 'a/../b/./c.xml', '/work/b/c.xml'],
    ['/work', '/etc//x.xml', '/etc/x.xml'],
    ['/work', '../../../x', '/x'],
  ])('absolute path of %j + %j', (cwd, p, want) => {
    expect(absolutePath(cwd, p)).toBe(want);
  });
});

describe('ordering helpers', () => {
  it('runs queued tasks one after another, also after a failure, and idles after the last', async () => {
    const q = new SerialQueue();
    const log: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const first = q.run(async () => {
      log.push('1 start');
      await gate;
      log.push('1 end');
      throw new Error('boom');
    });
    const second = q.run(async () => {
      log.push('2');
      return 2;
    });
    let idle = false;
    const waiting = q.idle().then(() => (idle = true));
    await Promise.resolve();
    expect(log).toEqual(['1 start']);
    expect(idle).toBe(false);
    release();
    await expect(first).rejects.toThrow('boom');
    await expect(second).resolves.toBe(2);
    await waiting;
    expect(log).toEqual(['1 start', '1 end', '2']);
  });

  it('keeps only the newest token of a key current', () => {
    const t = new LatestTokens();
    const a1 = t.next('a');
    const b1 = t.next('b');
    const a2 = t.next('a');
    expect(t.isCurrent('a', a1)).toBe(false);
    expect(t.isCurrent('a', a2)).toBe(true);
    expect(t.isCurrent('b', b1)).toBe(true);
    t.clear();
    expect(t.isCurrent('a', a2)).toBe(false);
  });
});

describe('secrets are never shown in clear', () => {
  it.each([
    ['Password', undefined, true],
    ['ProxyPassword', undefined, true],
    ['BackendPasswd', undefined, true],
    ['ApiToken', undefined, true],
    ['Anything', 'password', true],
    ['Proxy', undefined, false],
    ['UserName', undefined, false],
  ])('%s (type %s) is a secret: %s', (label, fieldType, secret) => {
    expect(isSecretField({ label, fieldType })).toBe(secret);
  });

  it.each([
    ['socks5://user:p%40ss@127.0.0.1:1080', 'socks5://user:••••••••@127.0.0.1:1080'],
    ['https://:pw@proxy.example:8080', 'https://:••••••••@proxy.example:8080'],
    ['https://proxy.example:8080', 'https://proxy.example:8080'],
    ['socks5://user@127.0.0.1:1080', 'socks5://user@127.0.0.1:1080'],
    ['', ''],
  ])('proxy %s is shown as %s', (value, shown) => {
    expect(maskProxyPassword(value)).toBe(shown);
  });

  it('panel summaries mask secrets and proxy passwords', () => {
    const fields = [
      { path: 'a', label: 'Proxy', value: 'socks5://u:hunter2@10.0.0.1:1080' },
      { path: 'b', label: 'Password', value: 'hunter2' },
    ];
    const summary = panelSummary({ kind: 'regular', name: 'GlobalCfg', fields } as Panel);
    expect(summary).toBe('Proxy: socks5://u:••••••••@10.0.0.1:1080 · Password: ••••••••');
    expect(summary).not.toContain('hunter2');
  });
});
