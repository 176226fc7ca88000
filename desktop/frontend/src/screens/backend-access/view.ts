// The Backend Access screen's templates: login, change password and user management.
import { html, nothing, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';
import { live } from 'lit-html/directives/live.js';
import { loginPanel } from '../../login/login-panel';
import { dropdown } from '../../ui/dropdown';
import { errorCard } from '../../ui/error-card';
import { pageFrame } from '../../ui/page';
import { passwordBox } from '../../ui/password-box';
import { requiredMark } from '../../ui/required';
import { spinner } from '../../ui/spinner';
import { stepper } from '../../ui/stepper';
import type { BackendAccess } from './controller';
import type { Busy } from './state';

export const TITLE = 'Backend Access';
export const DESCRIPTION = 'Orvik Service Backend access and account management.';
export const HELP = `Login:
- Enter the backend user name and password and select the RC file path.
- An admin account unlocks the user list.

User Management:
- Visible only for the admin role.
- Register users with the role user or admin.

Change Password:
- Available once logged in, for any role.
- Log in again with the new password afterwards.

Password rule:
- At least 10 characters, including one uppercase, one lowercase and one special character.`;

const STEPS = [
  { id: 'login', label: 'Login' },
  { id: 'users', label: 'User Management' },
];

/** A button that starts an account call: disabled while any runs, with a spinner while its own does. */
function actionButton(
  c: BackendAccess,
  kind: Exclude<Busy, ''>,
  label: string,
  busyLabel: string,
  onClick: () => void,
  o: { cls?: string; testId: string; type?: 'button' | 'submit' } = { testId: '' },
): TemplateResult {
  const mine = c.state.busy === kind;
  return html`<button type="button" class="btn ${o.cls ?? ''}" data-testid=${o.testId}
    ?disabled=${c.state.busy !== ''} aria-busy=${mine ? 'true' : 'false'} @click=${onClick}>
    ${mine ? html`${spinner()}<span>${busyLabel}</span>` : label}
  </button>`;
}

const req = requiredMark('ba-required');

function loginView(c: BackendAccess): TemplateResult {
  const s = c.state;
  const loggedIn = !!s.auth?.loggedIn;
  return loginPanel({
    ids: { username: 'ba-username', password: 'ba-password', rcFile: 'ba-rc-file' },
    username: s.username,
    password: s.password,
    rcFile: s.rcFile,
    loggedIn,
    signedInUser: s.auth?.username,
    signedInRole: s.auth?.role,
    highlighted: s.highlighted,
    onInput: (field, value) => {
      s[field] = value;
    },
    onBrowse: () => void c.browseRc(),
    onSubmit: () => {
      if (!loggedIn) void c.login();
    },
  });
}

function changePasswordView(c: BackendAccess): TemplateResult {
  const s = c.state;
  const disabled = s.busy !== '';
  return html`<section class="ba-panel" data-testid="change-password-panel" @keydown=${(e: KeyboardEvent) => {
    if (e.key === 'Enter' && e.target instanceof HTMLInputElement) {
      e.preventDefault();
      void c.changePassword();
    }
  }}>
    <h2 class="ba-panel__title" tabindex="-1" data-focus-heading>Change Password</h2>
    <div class="ba-fields">
      <label class="ba-label" for="ba-old-password">Old password ${req}</label>
      ${passwordBox({ id: 'ba-old-password', value: s.oldPassword, disabled, required: true, autocomplete: 'current-password', onInput: (v) => (s.oldPassword = v) })}
      <label class="ba-label" for="ba-new-password">New password ${req}</label>
      ${passwordBox({ id: 'ba-new-password', value: s.newPassword, disabled, required: true, autocomplete: 'new-password', onInput: (v) => (s.newPassword = v) })}
    </div>
  </section>`;
}

function usersTable(c: BackendAccess): TemplateResult {
  const s = c.state;
  return html`<table class="ba-table" data-testid="users-table">
    <thead><tr><th scope="col">Username</th><th scope="col">Email</th><th scope="col">Role</th><th scope="col"><span class="sr-only">Actions</span></th></tr></thead>
    <tbody>
      ${s.users.length === 0
        ? html`<tr><td colspan="4" class="ba-table__empty muted">No users loaded. Click Refresh.</td></tr>`
        : repeat(
            s.users,
            (u) => u.username,
            (u) => html`<tr data-testid="user-row" data-user=${u.username}>
              <td>${u.username}</td><td>${u.email}</td><td>${u.role}</td>
              <td class="ba-table__actions">
                <button type="button" class="btn btn--danger-outline btn--small" data-testid="delete-user"
                  aria-label=${`Delete ${u.username}`} ?disabled=${s.busy !== ''} @click=${() => void c.deleteUser(u.username)}>
                  ${s.busy === 'delete' && c.deleting === u.username ? html`${spinner()}<span>Delete</span>` : 'Delete'}
                </button>
              </td>
            </tr>`,
          )}
    </tbody>
  </table>`;
}

function registerPanel(c: BackendAccess): TemplateResult {
  const s = c.state;
  const r = s.register;
  const disabled = s.busy !== '';
  return html`<section class="ba-register ${r.open ? 'is-open' : ''}">
    <button type="button" class="ba-register__toggle" aria-expanded=${r.open ? 'true' : 'false'} aria-controls="ba-register-body"
      data-testid="register-toggle" @click=${() => {
        r.open = !r.open;
        c.redraw();
      }}>
      <span class="ba-register__chevron" aria-hidden="true">▸</span>Register new user
    </button>
    <div class="ba-register__body" id="ba-register-body" ?hidden=${!r.open}>
      <div class="ba-fields ba-fields--two">
        <label class="ba-label" for="ba-reg-username">Username ${req}</label>
        <input class="input" id="ba-reg-username" type="text" autocomplete="off" spellcheck="false" required
          ?disabled=${disabled} .value=${live(r.username)} @input=${(e: Event) => (r.username = (e.target as HTMLInputElement).value)} />
        <label class="ba-label" for="ba-reg-email">Email ${req}</label>
        <input class="input" id="ba-reg-email" type="email" autocomplete="off" spellcheck="false" required
          ?disabled=${disabled} .value=${live(r.email)} @input=${(e: Event) => (r.email = (e.target as HTMLInputElement).value)} />
        <span class="ba-label" id="ba-reg-role-label">Role ${req}</span>
        ${dropdown({
          id: 'ba-reg-role',
          value: r.role,
          options: [
            { value: 'user', label: 'user' },
            { value: 'admin', label: 'admin' },
          ],
          disabled,
          label: 'Role',
          onChange: (v) => (r.role = v === 'admin' ? 'admin' : 'user'),
        })}
        <label class="ba-label" for="ba-reg-password">Password ${req}</label>
        ${passwordBox({ id: 'ba-reg-password', value: r.password, disabled, required: true, autocomplete: 'new-password', onInput: (v) => (r.password = v) })}
        <label class="ba-label" for="ba-reg-confirm">Confirm ${req}</label>
        ${passwordBox({ id: 'ba-reg-confirm', value: r.confirm, disabled, required: true, autocomplete: 'new-password', onInput: (v) => (r.confirm = v) })}
      </div>
      <div class="ba-register__actions">
        ${actionButton(c, 'register', 'Register', 'Register', () => void c.register(), { cls: 'btn--primary', testId: 'register' })}
      </div>
    </div>
  </section>`;
}

function usersView(c: BackendAccess): TemplateResult {
  const s = c.state;
  return html`<section class="ba-panel" data-testid="users-panel">
    <div class="ba-panel__head">
      <div>
        <h2 class="ba-panel__title" tabindex="-1" data-focus-heading>User Management</h2>
        <p class="ba-panel__hint muted" data-testid="admin-hint">Admin: ${s.auth?.username ?? ''}</p>
      </div>
      ${actionButton(c, 'list', 'Refresh', 'Refresh', () => void c.refreshUsers(), { testId: 'refresh-users' })}
    </div>
    ${usersTable(c)}
    ${registerPanel(c)}
  </section>`;
}

function footer(c: BackendAccess): TemplateResult {
  const s = c.state;
  const changeBtn = html`<button type="button" class="btn" data-testid="open-change-password" ?disabled=${s.busy !== ''}
    @click=${() => c.openChangePassword()}>Change Password</button>`;
  const logoutBtn = actionButton(c, 'logout', 'Logout', 'Logging out…', () => void c.logout(), { testId: 'logout' });
  if (s.view === 'change-password') {
    return html`<button type="button" class="btn" data-testid="cancel-change-password" ?disabled=${s.busy !== ''}
        @click=${() => c.cancelChangePassword()}>Cancel</button>
      ${actionButton(c, 'change', 'Change password', 'Change password', () => void c.changePassword(), { cls: 'btn--primary', testId: 'change-password' })}`;
  }
  if (s.view === 'users' || s.auth?.loggedIn) return html`${changeBtn}${logoutBtn}`;
  return actionButton(c, 'login', 'Login', 'Logging in…', () => void c.login(), { cls: 'btn--primary', testId: 'login' });
}

export function backendAccessView(c: BackendAccess): TemplateResult {
  const s = c.state;
  const errorShown = s.statusError && s.status !== '';
  return pageFrame({
    title: TITLE,
    description: DESCRIPTION,
    helpText: HELP,
    testId: 'screen-backend-access',
    home: { onKeep: () => c.home(false), onReset: () => c.home(true) },
    stepper: stepper(STEPS, s.view === 'users' ? 'users' : 'login'),
    body: html`${errorShown
        ? errorCard({
            message: s.status,
            errors: s.errors,
            preamble: s.errors.length > 0 ? s.status : undefined,
            idPrefix: 'backend-access',
            testId: 'status-card',
          })
        : nothing}
      ${s.view === 'users' ? usersView(c) : s.view === 'change-password' ? changePasswordView(c) : loginView(c)}`,
    status: errorShown || !s.status
      ? nothing
      : html`<span class="ba-status" data-testid="status">${s.busy ? spinner() : nothing}${s.status}</span>`,
    footer: footer(c),
  });
}
