// The Backend Access screen's actions. Every account call holds `busy`, so a
// second click while one runs sends nothing; only the newest login-state answer
// is applied, so a slow older one cannot move the view back.
import { loginWithRcCheck } from '../../login/login';
import { errorText } from '../../ui/facade';
import { requiredMessage } from '../../ui/required';
import type { AuthStateResponse } from '../../ui/types';
import {
  applyAuth,
  emptyRegister,
  initialState,
  setStatus,
  type ActionResponse,
  type BackendAccessState,
  type Busy,
  type UsersResponse,
} from './state';

/** "3 users loaded": what a list load says in the live region. */
export function usersLoaded(n: number): string {
  return `${n} ${n === 1 ? 'user' : 'users'} loaded`;
}

export const OWN_ACCOUNT_DELETED = 'User deleted. You are signed out, as it was the account you were signed in with.';

export interface Deps {
  call<T>(op: string, ...args: unknown[]): Promise<T>;
  /** The danger question before a deletion; `own` when it is the signed-in account. */
  confirmDelete(name: string, own: boolean): Promise<boolean>;
  pickRcFile(): Promise<string | undefined>;
  shake(): void;
  notifyAuthChanged(): void;
  redraw(): void;
}

export class BackendAccess {
  readonly state: BackendAccessState = initialState();
  /** The user whose deletion is running, for its button's spinner. */
  deleting = '';
  private authSeq = 0;

  constructor(private readonly deps: Deps) {}

  /** Reads the login state and applies it when no newer read started meanwhile. */
  async refresh(): Promise<void> {
    const seq = ++this.authSeq;
    let auth: AuthStateResponse | null = null;
    try {
      auth = await this.deps.call<AuthStateResponse>('GetAuthState');
    } catch (e) {
      if (seq === this.authSeq) setStatus(this.state, errorText(e), true);
    }
    if (seq !== this.authSeq) return;
    if (auth && typeof auth === 'object') applyAuth(this.state, auth);
    this.deps.redraw();
  }

  redraw(): void {
    this.deps.redraw();
  }

  /** Redraws at once (busy buttons, status) and then with a fresh login state. */
  render(): Promise<void> {
    this.deps.redraw();
    return this.refresh();
  }

  private async guarded(kind: Exclude<Busy, ''>, body: () => Promise<void>): Promise<void> {
    if (this.state.busy) return;
    this.state.busy = kind;
    try {
      await body();
    } catch (e) {
      setStatus(this.state, errorText(e), true);
    } finally {
      this.state.busy = '';
    }
    await this.render();
  }

  login(): Promise<void> {
    const s = this.state;
    // The tool would only answer with its own wording: an empty box is named before any call.
    const empty = !s.username.trim() ? 'Username' : !s.password ? 'Password' : '';
    if (empty) {
      setStatus(s, requiredMessage(empty), true);
      this.deps.redraw();
      return Promise.resolve();
    }
    return this.guarded('login', async () => {
      setStatus(s, 'Logging in…');
      this.deps.redraw();
      const out = await loginWithRcCheck(s.username, s.password, s.rcFile, (op, ...args) => this.deps.call(op, ...args));
      if (!out.ok) {
        setStatus(s, out.message, true, out.errors);
        this.deps.redraw();
        this.deps.shake();
        return;
      }
      s.password = '';
      s.highlighted = false;
      // Said in words for the live region; the tool's own message adds nothing to it.
      const who = `Logged in as ${s.username.trim()}`;
      setStatus(s, who);
      this.deps.notifyAuthChanged();
      if (out.role.toLowerCase() === 'admin') {
        s.view = 'users';
        await this.loadUsers();
        if (!s.statusError) setStatus(s, `${who}. ${s.status}`);
      }
    });
  }

  logout(): Promise<void> {
    const s = this.state;
    return this.guarded('logout', async () => {
      setStatus(s, 'Logging out…');
      this.deps.redraw();
      const res = await this.deps.call<ActionResponse>('Logout');
      if (!res?.ok) {
        setStatus(s, res?.error || 'Logout failed', true, res?.errors ?? []);
        return;
      }
      s.username = '';
      s.password = '';
      s.register = emptyRegister();
      s.view = 'login';
      setStatus(s, 'Logged out');
      this.deps.notifyAuthChanged();
    });
  }

  openChangePassword(): void {
    if (this.state.busy) return;
    this.state.view = 'change-password';
    setStatus(this.state, '');
    void this.render();
  }

  cancelChangePassword(): void {
    const s = this.state;
    if (s.busy) return;
    s.view = s.auth?.isAdmin ? 'users' : 'login';
    s.oldPassword = '';
    s.newPassword = '';
    void this.render();
  }

  changePassword(): Promise<void> {
    const s = this.state;
    return this.guarded('change', async () => {
      const res = await this.deps.call<ActionResponse>('ChangePassword', {
        oldPassword: s.oldPassword,
        newPassword: s.newPassword,
      });
      if (!res?.ok) {
        setStatus(s, res?.error || 'Change password failed', true, res?.errors ?? []);
        return;
      }
      s.oldPassword = '';
      s.newPassword = '';
      s.username = '';
      s.password = '';
      s.view = 'login';
      setStatus(s, 'Password changed. Please login again.');
      this.deps.notifyAuthChanged();
    });
  }

  /** "Refresh" in the user list. */
  refreshUsers(): Promise<void> {
    return this.guarded('list', () => this.loadUsers());
  }

  private async loadUsers(): Promise<void> {
    const s = this.state;
    setStatus(s, 'Loading users…');
    this.deps.redraw();
    let res: UsersResponse;
    try {
      res = await this.deps.call<UsersResponse>('ListUsers');
    } catch (e) {
      setStatus(s, errorText(e), true);
      return;
    }
    if (!res?.ok) {
      setStatus(s, res?.error || 'List users failed', true);
      return;
    }
    s.users = Array.isArray(res.users) ? res.users : [];
    setStatus(s, usersLoaded(s.users.length));
  }

  register(): Promise<void> {
    const s = this.state;
    return this.guarded('register', async () => {
      const r = s.register;
      const request = {
        username: r.username,
        password: r.password,
        confirmPassword: r.confirm,
        email: r.email,
        role: r.role,
      };
      // The passwords leave the page's memory with the call, whatever its answer.
      r.password = '';
      r.confirm = '';
      const res = await this.deps.call<ActionResponse>('RegisterUser', request);
      if (!res?.ok) {
        setStatus(s, res?.error || 'Register failed', true, res?.errors ?? []);
        return;
      }
      r.username = '';
      r.email = '';
      r.open = false;
      setStatus(s, 'User registered.');
      this.deps.redraw();
      await this.loadUsers();
      if (!s.statusError) setStatus(s, `User registered. ${s.status}`);
    });
  }

  /** Whether `name` is the account the operator is signed in with. */
  isOwnAccount(name: string): boolean {
    const auth = this.state.auth;
    return !!auth?.loggedIn && (auth.username ?? '').trim() === name.trim();
  }

  async deleteUser(name: string): Promise<void> {
    if (this.state.busy) return;
    const own = this.isOwnAccount(name);
    if (!(await this.deps.confirmDelete(name, own))) return;
    const s = this.state;
    this.deleting = name;
    await this.guarded('delete', async () => {
      const res = await this.deps.call<ActionResponse>('DeleteUser', name);
      if (!res?.ok) {
        setStatus(s, res?.error || 'Delete failed', true, res?.errors ?? []);
        return;
      }
      if (own) {
        // The facade has signed out: there is no list to reload, and the login
        // state (read again by guarded) moves the view to the login panel.
        s.username = '';
        s.password = '';
        s.users = [];
        s.register = emptyRegister();
        s.view = 'login';
        setStatus(s, OWN_ACCOUNT_DELETED);
        this.deps.notifyAuthChanged();
        return;
      }
      setStatus(s, 'User deleted.');
      this.deps.redraw();
      await this.loadUsers();
      if (!s.statusError) setStatus(s, `User deleted. ${s.status}`);
    });
    this.deleting = '';
  }

  async browseRc(): Promise<void> {
    try {
      const path = await this.deps.pickRcFile();
      if (path) this.state.rcFile = path;
    } catch (e) {
      setStatus(this.state, errorText(e), true);
    }
    this.deps.redraw();
  }

  /** Home: both choices return to the login view and clear the status; reset also forgets typed passwords. */
  home(reset: boolean): void {
    const s = this.state;
    s.view = 'login';
    setStatus(s, '');
    if (reset) {
      s.password = '';
      s.oldPassword = '';
      s.newPassword = '';
      s.register = emptyRegister();
    }
    void this.render();
  }
}
