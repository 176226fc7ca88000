import { describe, expect, it } from 'vitest';
import { applyRecent, readRecent, recentOf, writeRecent, RECENT_KEY, type Recent } from './recent';
import { initialState } from './state';

const store = (value: string | null) => {
  const m = new Map<string, string>();
  if (value !== null) m.set(RECENT_KEY, value);
  return { read: (k: string) => m.get(k) ?? null, write: (k: string, v: string) => m.set(k, v), remove: (k: string) => m.delete(k), m };
};

describe('readRecent', () => {
  it.each([
    ['missing', null],
    ['not JSON', '{oops'],
    ['an array', '["fwWizardMode"]'],
    ['a number', '42'],
    ['null', 'null'],
  ])('%s counts as empty', (_name, raw) => {
    expect(readRecent(store(raw))).toEqual({});
  });

  it('keeps only documented keys of the right type', () => {
    const raw = JSON.stringify({ fwWizardMode: 'Auto', sanitizeIsSingle: 'false', sanitizeRcFile: 7, bmcPassword: 'pw', sanitizeDiskListFile: 'd.json' });
    expect(readRecent(store(raw))).toEqual({ fwWizardMode: 'Auto', sanitizeDiskListFile: 'd.json' });
  });
});

describe('applyRecent', () => {
  const recent: Recent = { fwWizardMode: 'Auto', fwRcFile: 'r.xml', localRcFile: 'l.xml', sanitizeRcFile: 's.xml', sanitizeDiskListFile: 'd.json', sanitizeIsSingle: false };

  it('fills only blank paths and leaves typed ones', () => {
    const s = initialState();
    s.sanitize.rcFile = '  ';
    s.local.rcFile = '';
    applyRecent(s, recent);
    expect(s.sanitize.rcFile).toBe('s.xml');
    expect(s.local.rcFile).toBe('l.xml');
    expect(s.remote.rcFile).toBe('./orviksvcrc.xml');
    expect(s.sanitize.diskListFile).toBe('./disk_list.json');
    expect(s.sanitize.isSingle).toBe(false);
  });

  it('replaces the update mode only while it is the initial one', () => {
    const s = initialState();
    applyRecent(s, recent);
    expect(s.updateMode).toBe('Auto');
    s.updateMode = 'In-Band';
    applyRecent(s, { fwWizardMode: 'OOB' });
    expect(s.updateMode).toBe('In-Band');
  });

  it('leaves the scope alone when it was not stored', () => {
    const s = initialState();
    s.sanitize.isSingle = false;
    applyRecent(s, {});
    expect(s.sanitize.isSingle).toBe(false);
  });
});

describe('writeRecent', () => {
  it('stores exactly the documented keys and no password', () => {
    const s = initialState();
    s.sanitize.bmcPassword = 'san-secret';
    s.remote.bmcPassword = 'bmc-secret';
    s.remote.osPassword = 'os-secret';
    s.remote.backendPassword = 'be-secret';
    s.local.bmcPassword = 'local-secret';
    s.sanitize.rcFile = 'mine.xml';
    const st = store(null);
    writeRecent(st, s);
    const raw = st.m.get(RECENT_KEY) ?? '';
    expect(Object.keys(JSON.parse(raw)).sort()).toEqual(
      ['bundleSyncRcFile', 'fwRcFile', 'fwWizardMode', 'localRcFile', 'sanitizeDiskListFile', 'sanitizeIsSingle', 'sanitizeRcFile'],
    );
    expect(raw).not.toMatch(/secret/);
    expect(JSON.parse(raw)).toEqual(recentOf(s));
    expect(readRecent(st)).toEqual(recentOf(s));
  });
});
