import { describe, expect, it } from 'vitest';
import {
  activeRoot,
  breadcrumbs,
  defaultsFromCurrentPath,
  kindStatus,
  passesKind,
  saveResult,
  splitTypedPath,
  stripTrailingSlashes,
  type PickerKind,
} from './picker-model';
import { presetDefaults } from './file-picker-presets';

describe('defaults taken from the current path', () => {
  it.each([
    ['', 'rackCfg.json', { defaultName: 'rackCfg.json' }],
    ['   ', 'fwCfg.json', { defaultName: 'fwCfg.json' }],
    ['mine.json', 'fwCfg.json', { defaultName: 'mine.json' }],
    [' /srv/cfg/rack.json ', 'rackCfg.json', { startDir: '/srv/cfg', defaultName: 'rack.json' }],
    ['/top.json', 'x', { startDir: '.', defaultName: 'top.json' }],
    ['C:\\data\\list.txt', 'x', { startDir: 'C:\\data', defaultName: 'list.txt' }],
    ['cfg/', 'x', { startDir: 'cfg', defaultName: '' }],
  ])('%j', (current, fallback, expected) => {
    expect(defaultsFromCurrentPath(current, fallback)).toEqual(expected);
  });
});

describe('save presets', () => {
  it.each([
    ['rcSave', '', { mode: 'save', kind: 'xml', title: 'Save RC XML file', startDir: '.', defaultName: 'orviksvcrc.xml' }],
    ['rcSave', 'conf/site.xml', { mode: 'save', kind: 'xml', title: 'Save RC XML file', startDir: 'conf', defaultName: 'site.xml' }],
    ['mirrorSave', '', { mode: 'save', kind: 'zip', title: 'Save mirror file', defaultName: 'mirror.zip' }],
    ['mirrorSave', '/m/old.zip', { mode: 'save', kind: 'zip', title: 'Save mirror file', startDir: '/m', defaultName: 'old.zip' }],
    ['rackConfigSave', '', { mode: 'save', kind: 'json', title: 'Save rack config', defaultName: 'rackCfg.json' }],
    ['firmwareConfigSave', '', { mode: 'save', kind: 'json', title: 'Save firmware config', defaultName: 'fwCfg.json' }],
    ['systemListSave', '', { mode: 'save', kind: 'txt', title: 'Save system list', defaultName: 'system_list.txt' }],
    ['reportHtmlSave', 'secure-erase-report.html', { mode: 'save', kind: 'html', title: 'Save run report (HTML)', defaultName: 'secure-erase-report.html' }],
  ] as const)('%s from %j', (preset, current, expected) => {
    expect(presetDefaults(preset, current)).toEqual(expected);
  });
});

describe('kind filter and status', () => {
  it.each([
    ['xml', 'a.XML', false, true],
    ['xml', 'a.json', false, false],
    ['xml', 'folder', true, true],
    ['dir', 'a.txt', false, false],
    ['path', 'a.bin', false, true],
    ['any', 'a.bin', false, true],
    ['zip', 'm.Zip', false, true],
    ['html', 'report.HTML', false, true],
    ['html', 'report.json', false, false],
  ] as const)('%s lists %s: %s', (kind, name, isDir, expected) => {
    expect(passesKind(kind as PickerKind, name, isDir)).toBe(expected);
  });

  it.each([
    ['any', ''],
    ['xml', 'XML files'],
    ['json', 'JSON files'],
    ['html', 'HTML files'],
  ] as const)('%s status %j', (kind, text) => {
    expect(kindStatus(kind)).toBe(text);
  });
});

describe('saveResult', () => {
  it.each([
    ['/w', 'config', 'xml', { ok: true, path: '/w/config.xml' }],
    ['/w', ' config.XML ', 'xml', { ok: true, path: '/w/config.XML' }],
    ['/', 'list', 'txt', { ok: true, path: '/list.txt' }],
    ['/w', 'notes.md', 'any', { ok: true, path: '/w/notes.md' }],
    ['/w', 'erase-report', 'html', { ok: true, path: '/w/erase-report.html' }],
    ['/w', '  ', 'xml', { ok: false, message: 'Enter a file name.' }],
    ['/w', 'a/b', 'xml', { ok: false, message: 'File name must not contain path separators.' }],
    ['/w', 'a\\b', 'xml', { ok: false, message: 'File name must not contain path separators.' }],
    // No folder has answered yet: a bare name would be relative to nowhere.
    ['', 'upload', 'html', { ok: false, message: 'Choose a folder first.' }],
  ] as const)('%s + %j (%s)', (dir, name, kind, expected) => {
    expect(saveResult(dir, name, kind)).toEqual(expected);
  });
});

describe('paths', () => {
  it('builds crumbs from the root', () => {
    expect(breadcrumbs('/home/op/work')).toEqual([
      { label: '/', path: '/' },
      { label: 'home', path: '/home' },
      { label: 'op', path: '/home/op' },
      { label: 'work', path: '/home/op/work' },
    ]);
    expect(breadcrumbs('/')).toEqual([{ label: '/', path: '/' }]);
  });

  it('marks the longest containing place, "/" only by equality', () => {
    const roots = [{ path: '/home/op/work' }, { path: '/home/op' }, { path: '/' }];
    expect(activeRoot(roots, '/home/op/work/sub')).toBe(0);
    expect(activeRoot(roots, '/home/op/workshop')).toBe(1);
    expect(activeRoot(roots, '/home/op')).toBe(1);
    expect(activeRoot(roots, '/etc')).toBe(-1);
    expect(activeRoot(roots, '/')).toBe(2);
  });

  it.each([
    ['/a/b//', '/a/b'],
    ['///', '/'],
    ['rel', 'rel'],
  ])('strips %j to %j', (input, out) => {
    expect(stripTrailingSlashes(input)).toBe(out);
  });

  it.each([
    ['/a/b.xml', { dir: '/a', name: 'b.xml' }],
    ['/b.xml', { dir: '/', name: 'b.xml' }],
    ['b.xml', { dir: '.', name: 'b.xml' }],
  ])('splits %j', (input, out) => {
    expect(splitTypedPath(input)).toEqual(out);
  });
});
