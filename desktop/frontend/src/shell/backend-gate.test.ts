import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const dialog = vi.hoisted(() => ({ confirmDialog: vi.fn(async () => false) }));
const shell = vi.hoisted(() => ({ goToTab: vi.fn(() => true) }));
vi.mock('../ui/dialog', () => dialog);
vi.mock('./shell', () => shell);

import { consumeLoginPanelHighlight, setLoginChangeListener } from './auth';
import {
  LOGIN_FIRST_MESSAGE,
  checkBackendSession,
  promptBackendLogin,
  requireBackendLogin,
  retryAfterBackendLogin,
} from './backend-gate';

type Op = (...args: unknown[]) => Promise<unknown>;
let app: Record<string, Op>;
let notified: number;

beforeEach(() => {
  app = {};
  notified = 0;
  setLoginChangeListener(() => notified++);
  (globalThis as unknown as { window: unknown }).window = { guiapp: { App: new Proxy({}, { get: (_t, op: string) => app[op] }) } };
  dialog.confirmDialog.mockReset().mockResolvedValue(false);
  shell.goToTab.mockReset().mockReturnValue(true);
  consumeLoginPanelHighlight();
});
afterEach(() => {
  delete (globalThis as unknown as { window?: unknown }).window;
});

function recorder() {
  const statuses: Array<[string, boolean]> = [];
  const cards: unknown[] = [];
  return { statuses, cards, setStatus: (t: string, e: boolean) => statuses.push([t, e]), setErrors: (e: unknown) => cards.push(e) };
}

describe('checkBackendSession', () => {
  it('answers true when the session passes, touching nothing', async () => {
    app['EnsureBackendSession'] = vi.fn(async () => ({ ok: true }));
    const r = recorder();
    expect(await checkBackendSession('rc.xml', r.setStatus, r.setErrors)).toBe(true);
    expect(app['EnsureBackendSession']).toHaveBeenCalledWith('rc.xml');
    expect(r.statuses).toEqual([]);
    expect(dialog.confirmDialog).not.toHaveBeenCalled();
  });

  it.each([
    ['with a target tab', { ok: false, error: 'Session expired', errors: [{ message: 'x' }], targetTab: 'Backend Access' }, 'Session expired', 1],
    ['without an error text', { ok: false }, 'Backend session check failed', 0],
  ])('refused %s: cards, status, and the prompt only for Backend Access', async (_n, res, status, prompts) => {
    app['EnsureBackendSession'] = async () => res;
    const r = recorder();
    expect(await checkBackendSession('rc.xml', r.setStatus, r.setErrors)).toBe(false);
    expect(r.cards).toEqual([(res as { errors?: unknown[] }).errors ?? []]);
    expect(r.statuses).toEqual([[status, true]]);
    expect(dialog.confirmDialog).toHaveBeenCalledTimes(prompts);
    expect(notified).toBe(prompts);
  });

  it('shows a thrown text as an error status', async () => {
    app['EnsureBackendSession'] = async () => {
      throw new Error('bridge down');
    };
    const r = recorder();
    expect(await checkBackendSession('', r.setStatus, r.setErrors)).toBe(false);
    expect(r.statuses).toEqual([['bridge down', true]]);
  });
});

describe('requireBackendLogin', () => {
  it('without a login: shows the message and opens the prompt with it', async () => {
    app['GetAuthState'] = async () => ({ loggedIn: false, isAdmin: false });
    app['EnsureBackendSession'] = vi.fn();
    const r = recorder();
    expect(await requireBackendLogin('rc.xml', r.setStatus, r.setErrors)).toBe(false);
    expect(r.statuses).toEqual([[LOGIN_FIRST_MESSAGE, true]]);
    expect(dialog.confirmDialog).toHaveBeenCalledWith(LOGIN_FIRST_MESSAGE, {
      title: 'Backend login required',
      confirmLabel: 'Go to Backend Access',
      cancelLabel: 'Stay on this page',
    });
    expect(app['EnsureBackendSession']).not.toHaveBeenCalled();
  });

  it('logged in: answers what the session check answers', async () => {
    app['GetAuthState'] = async () => ({ loggedIn: true, isAdmin: false });
    app['EnsureBackendSession'] = async () => ({ ok: true });
    const r = recorder();
    expect(await requireBackendLogin('rc.xml', r.setStatus, r.setErrors)).toBe(true);
  });
});

describe('promptBackendLogin', () => {
  it('on confirmation notifies, marks the login panel and switches tabs', async () => {
    dialog.confirmDialog.mockResolvedValue(true);
    expect(await promptBackendLogin('log in first')).toBe(true);
    expect(notified).toBe(1);
    expect(consumeLoginPanelHighlight()).toBe(true);
    expect(shell.goToTab).toHaveBeenCalledWith('backend-access');
  });

  it('on cancel does nothing', async () => {
    expect(await promptBackendLogin('log in first')).toBe(false);
    expect(notified).toBe(0);
    expect(consumeLoginPanelHighlight()).toBe(false);
    expect(shell.goToTab).not.toHaveBeenCalled();
  });
});

describe('retryAfterBackendLogin', () => {
  it.each([
    ['an empty status', '', { ok: true }, false, 0],
    ['a status that is no login message', 'Disk full', { ok: true }, false, 0],
    ['a login message and a passing session', 'Not logged in', { ok: true }, true, 1],
    ['a login message and a refused session', 'Not logged in', { ok: false }, false, 1],
  ])('%s', async (_n, status, res, answer, calls) => {
    const ensure = vi.fn(async () => res);
    app['EnsureBackendSession'] = ensure;
    const clear = vi.fn();
    expect(await retryAfterBackendLogin('rc.xml', status, clear)).toBe(answer);
    expect(ensure).toHaveBeenCalledTimes(calls);
    expect(clear).toHaveBeenCalledTimes(answer ? 1 : 0);
  });

  it('answers false when the check throws', async () => {
    app['EnsureBackendSession'] = async () => {
      throw new Error('x');
    };
    expect(await retryAfterBackendLogin('', 'login required', () => {})).toBe(false);
  });
});
