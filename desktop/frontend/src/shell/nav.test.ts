import { describe, expect, it } from 'vitest';
import { NAV_ITEMS, NavigationLock } from './nav';

describe('navigation table', () => {
  it('lists the seven screens in sidebar order', () => {
    expect(NAV_ITEMS.map((n) => [n.id, n.label])).toEqual([
      ['wizard', 'Wizard'],
      ['rc-setting', 'RC Setting'],
      ['backend-access', 'Backend Access'],
      ['bundlesync', 'BundleSync'],
      ['remote-update', 'Remote Update'],
      ['local-update', 'Local Update'],
      ['secure-erase', 'System/Data Sanitization'],
    ]);
  });
});

describe('NavigationLock', () => {
  it('hands out tokens 1, 2, 3 and allows only the locked tab', () => {
    let changes = 0;
    const lock = new NavigationLock(() => changes++);
    expect(lock.allows('wizard')).toBe(true);
    expect(lock.take('local-update', 'run')).toBe(1);
    expect(lock.allows('local-update')).toBe(true);
    expect(lock.allows('backend-access')).toBe(false);
    expect(lock.take('local-update', 'preview')).toBe(2);
    expect(lock.take('remote-update', 'preview')).toBe(3);
    expect(lock.current).toEqual({ tabId: 'remote-update', kind: 'preview', token: 3 });
    expect(changes).toBe(3);
  });

  it('keeps a newer lock when an older token is released', () => {
    const lock = new NavigationLock();
    const old = lock.take('local-update', 'preview');
    const newer = lock.take('local-update', 'preview');
    lock.release(old);
    expect(lock.current?.token).toBe(newer);
    expect(lock.allows('wizard')).toBe(false);
    lock.release(newer);
    expect(lock.current).toBeNull();
    expect(lock.allows('wizard')).toBe(true);
  });
});
