import { describe, expect, it } from 'vitest';
import type { AuthStateResponse } from '../../ui/types';
import { BackendAccess, OWN_ACCOUNT_DELETED, type Deps } from './controller';
import { applyAuth, initialState, type View } from './state';

type Answer = unknown | ((...args: unknown[]) => unknown);

/** A facade whose answers can be held back to let calls overlap. */
function fixture(answers: Record<string, Answer>, confirm = true) {
  const calls: Array<[string, unknown[]]> = [];
  const held: Array<() => void> = [];
  let hold = false;
  const events = { shakes: 0, notified: 0, confirmed: [] as string[] };
  const deps: Deps = {
    async call<T>(op: string, ...args: unknown[]): Promise<T> {
      calls.push([op, args]);
      if (hold) await new Promise<void>((r) => held.push(r));
      const a = answers[op];
      if (a === undefined) throw new Error(`unexpected ${op}`);
      return (typeof a === 'function' ? (a as (...x: unknown[]) => unknown)(...args) : a) as T;
    },
    async confirmDelete(name, own) {
      events.confirmed.push(own ? `own ${name}` : name);
      return confirm;
    },
    async pickRcFile() {
      return undefined;
    },
    shake: () => events.shakes++,
    notifyAuthChanged: () => events.notified++,
    redraw: () => {},
  };
  const screen = new BackendAccess(deps);
  return {
    screen,
    calls,
    events,
    ops: () => calls.map(([op]) => op),
    holdCalls(on: boolean) {
      hold = on;
    },
    release() {
      held.splice(0).forEach((r) => r());
    },
  };
}

const loggedOut: AuthStateResponse = { loggedIn: false, isAdmin: false };
const admin: AuthStateResponse = { loggedIn: true, username: 'admin', role: 'admin', isAdmin: true };
const user: AuthStateResponse = { loggedIn: true, username: 'op', role: 'user', isAdmin: false };

describe('applyAuth', () => {
  it.each<[View, AuthStateResponse, View]>([
    ['login', admin, 'users'],
    ['change-password', admin, 'change-password'],
    ['users', user, 'login'],
    ['change-password', user, 'change-password'],
    ['users', loggedOut, 'login'],
    ['change-password', loggedOut, 'login'],
  ])('%s with %j -> %s', (view, auth, expected) => {
    const s = initialState();
    s.view = view;
    applyAuth(s, auth);
    expect(s.view).toBe(expected);
  });

  it('empties the register form and the list when the session is gone', () => {
    const s = initialState();
    s.register = { open: true, username: 'n', email: 'e@x', password: 'p', confirm: 'p', role: 'admin' };
    s.users = [{ username: 'a', email: 'a@x', role: 'user' }];
    applyAuth(s, loggedOut);
    expect(s.register).toEqual({ open: false, username: '', email: '', password: '', confirm: '', role: 'user' });
    expect(s.users).toEqual([]);
  });
});

describe('BackendAccess', () => {
  it('sends one login for a double click', async () => {
    const f = fixture({
      ValidateRcFileSelection: '',
      Login: { ok: true, role: 'user', message: 'Login successful.' },
      GetAuthState: user,
    });
    Object.assign(f.screen.state, { username: 'op', password: 'secret' });
    f.holdCalls(true);
    const first = f.screen.login();
    const second = f.screen.login();
    expect(f.screen.state.busy).toBe('login');
    f.holdCalls(false);
    f.release();
    await Promise.all([first, second]);
    await new Promise((r) => setTimeout(r, 0));
    expect(f.ops().filter((op) => op === 'Login')).toHaveLength(1);
    expect(f.screen.state).toMatchObject({ busy: '', password: '', view: 'login', status: 'Logged in as op' });
    expect(f.events.notified).toBe(1);
  });

  it.each([
    ['', 'secret', 'Username is required.'],
    ['op', '', 'Password is required.'],
  ])('an empty box (user %j, password %j) is named before any call', async (username, password, message) => {
    const f = fixture({});
    Object.assign(f.screen.state, { username, password });
    await f.screen.login();
    expect(f.ops()).toEqual([]);
    expect(f.screen.state).toMatchObject({ busy: '', status: message, statusError: true });
  });

  it('applies only the newest login state when an older answer arrives late', async () => {
    let answer = admin;
    const f = fixture({ GetAuthState: () => answer });
    f.holdCalls(true);
    const older = f.screen.refresh();
    f.holdCalls(false);
    answer = loggedOut;
    const release = f.release;
    const newer = f.screen.refresh();
    await newer;
    expect(f.screen.state.view).toBe('login');
    answer = admin; // what the late, older read now brings
    release();
    await older;
    expect(f.screen.state.view).toBe('login');
    expect(f.screen.state.auth).toEqual(loggedOut);
  });

  it('a failed login keeps the typed values, shows the cards and shakes the panel', async () => {
    const cards = [{ programErrorCode: '288.2', message: 'HTTP code: 401 (Unauthorized)' }];
    const f = fixture({
      ValidateRcFileSelection: '',
      Login: { ok: false, message: 'invalid username or password', errors: cards },
      GetAuthState: loggedOut,
    });
    Object.assign(f.screen.state, { username: 'op', password: 'wrong' });
    await f.screen.login();
    expect(f.screen.state).toMatchObject({
      password: 'wrong',
      status: 'invalid username or password',
      statusError: true,
      errors: cards,
    });
    expect(f.events).toMatchObject({ shakes: 1, notified: 0 });
  });

  it('an administrator lands in the loaded user list after login', async () => {
    const users = [{ username: 'admin', email: 'admin@x.test', role: 'admin' }];
    const f = fixture({
      ValidateRcFileSelection: '',
      Login: { ok: true, role: 'admin' },
      ListUsers: { ok: true, users },
      GetAuthState: admin,
    });
    Object.assign(f.screen.state, { username: 'admin', password: 'pw' });
    await f.screen.login();
    expect(f.ops()).toEqual(['ValidateRcFileSelection', 'Login', 'ListUsers', 'GetAuthState']);
    expect(f.screen.state).toMatchObject({ view: 'users', users, status: 'Logged in as admin. 1 user loaded', statusError: false });
  });

  it.each([
    ['a refusal without text', { ok: false }, 'List users failed'],
    ['the refusal', { ok: false, error: 'token expired' }, 'token expired'],
  ])('a failed list shows %s without cards', async (_name, answer, text) => {
    const f = fixture({ ListUsers: answer, GetAuthState: admin });
    f.screen.state.view = 'users';
    await f.screen.refreshUsers();
    expect(f.screen.state).toMatchObject({ status: text, statusError: true, errors: [] });
  });

  it('register sends the form, then forgets the passwords even when refused', async () => {
    const f = fixture({ RegisterUser: { ok: false, error: 'Passwords do not match.' }, GetAuthState: admin });
    f.screen.state.view = 'users';
    f.screen.state.register = { open: true, username: 'new', email: 'n@x', password: 'Aa-1234567', confirm: 'Aa-123456', role: 'admin' };
    await f.screen.register();
    expect(f.calls[0]).toEqual([
      'RegisterUser',
      [{ username: 'new', password: 'Aa-1234567', confirmPassword: 'Aa-123456', email: 'n@x', role: 'admin' }],
    ]);
    expect(f.screen.state.register).toEqual({ open: true, username: 'new', email: 'n@x', password: '', confirm: '', role: 'admin' });
    expect(f.screen.state).toMatchObject({ status: 'Passwords do not match.', statusError: true });
  });

  it('delete asks first and sends nothing when the user declines', async () => {
    const f = fixture({ DeleteUser: { ok: true }, ListUsers: { ok: true }, GetAuthState: admin }, false);
    await f.screen.deleteUser('operator');
    expect(f.events.confirmed).toEqual(['operator']);
    expect(f.ops()).toEqual([]);
  });

  it('deleting another account keeps its message beside the reloaded list', async () => {
    const f = fixture({ DeleteUser: { ok: true }, ListUsers: { ok: true, users: [{ username: 'admin', email: 'a@x', role: 'admin' }] }, GetAuthState: admin });
    Object.assign(f.screen.state, { view: 'users', auth: admin });
    await f.screen.deleteUser('operator');
    expect(f.events.confirmed).toEqual(['operator']);
    expect(f.ops()).toEqual(['DeleteUser', 'ListUsers', 'GetAuthState']);
    expect(f.screen.state).toMatchObject({ view: 'users', status: 'User deleted. 1 user loaded', statusError: false });
  });

  it('deleting the signed-in account asks as such, then signs out without reloading the list', async () => {
    const f = fixture({ DeleteUser: { ok: true }, GetAuthState: loggedOut });
    Object.assign(f.screen.state, { view: 'users', auth: admin, username: 'admin', users: [{ username: 'admin', email: '', role: 'admin' }] });
    await f.screen.deleteUser(' admin');
    expect(f.events.confirmed).toEqual(['own  admin']);
    expect(f.ops()).toEqual(['DeleteUser', 'GetAuthState']);
    expect(f.events.notified).toBe(1);
    expect(f.screen.state).toMatchObject({ view: 'login', users: [], username: '', status: OWN_ACCOUNT_DELETED, statusError: false });
    expect(f.screen.state.auth?.loggedIn).toBe(false);
  });

  it('a password change logs the user out of the screen', async () => {
    const f = fixture({ ChangePassword: { ok: true }, GetAuthState: loggedOut });
    Object.assign(f.screen.state, { view: 'change-password', username: 'op', oldPassword: 'old', newPassword: 'new' });
    await f.screen.changePassword();
    expect(f.calls[0]).toEqual(['ChangePassword', [{ oldPassword: 'old', newPassword: 'new' }]]);
    expect(f.screen.state).toMatchObject({
      view: 'login',
      username: '',
      oldPassword: '',
      newPassword: '',
      status: 'Password changed. Please login again.',
      statusError: false,
    });
    expect(f.events.notified).toBe(1);
  });

  it('cancel of a non-administrator returns to the login view', () => {
    const f = fixture({ GetAuthState: user });
    Object.assign(f.screen.state, { view: 'change-password', auth: user, oldPassword: 'x', newPassword: 'y' });
    f.screen.cancelChangePassword();
    expect(f.screen.state).toMatchObject({ view: 'login', oldPassword: '', newPassword: '' });
  });
});
