// The backend login panel: user name, password and RC file, disabled while signed
// in. The owner keeps the values and draws the buttons.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { browseBox } from '../ui/browse-box';
import { passwordBox } from '../ui/password-box';
import { requiredMark } from '../ui/required';
import { loginHint } from './login';

export const ON_PREM_NOTE = 'On-Prem repository requires backend verification. Sign in to continue.';

export type LoginField = 'username' | 'password' | 'rcFile';

export interface LoginPanelOptions {
  /** Element identifiers of the three fields. */
  ids: Record<LoginField, string>;
  username: string;
  password: string;
  rcFile: string;
  loggedIn: boolean;
  signedInUser?: string;
  signedInRole?: string;
  title?: string;
  hint?: string;
  onPrem?: boolean;
  highlighted?: boolean;
  onInput: (field: LoginField, value: string) => void;
  onBrowse: () => void;
  /** Enter in a field. */
  onSubmit?: () => void;
}

function onKey(o: LoginPanelOptions, e: KeyboardEvent): void {
  if (e.key !== 'Enter' || e.isComposing || !(e.target instanceof HTMLInputElement)) return;
  e.preventDefault();
  o.onSubmit?.();
}

const required = requiredMark('login-panel__required');

export function loginPanel(o: LoginPanelOptions): TemplateResult {
  const disabled = o.loggedIn;
  const hint = o.hint ?? loginHint(o.loggedIn, o.signedInUser, o.signedInRole);
  return html`<section class="login-panel ${o.highlighted ? 'is-highlighted' : ''}" data-testid="login-panel"
    aria-labelledby=${`${o.ids.username}-panel-title`} @keydown=${(e: KeyboardEvent) => onKey(o, e)}>
    <h2 class="login-panel__title" tabindex="-1" data-focus-heading id=${`${o.ids.username}-panel-title`}>${o.title ?? 'Login'}</h2>
    ${o.onPrem ? html`<p class="login-panel__note" data-testid="login-onprem">${ON_PREM_NOTE}</p>` : nothing}
    <p class="login-panel__hint" data-testid="login-hint">${hint}</p>
    <div class="login-panel__fields">
      <label class="login-panel__label" for=${o.ids.username}>Username ${required}</label>
      <input class="input" type="text" id=${o.ids.username} name=${o.ids.username} autocomplete="username"
        spellcheck="false" required aria-required="true" ?disabled=${disabled} .value=${live(o.username)}
        @input=${(e: Event) => o.onInput('username', (e.target as HTMLInputElement).value)} />
      <label class="login-panel__label" for=${o.ids.password}>Password ${required}</label>
      ${passwordBox({
        id: o.ids.password,
        value: o.password,
        disabled,
        autocomplete: 'current-password',
        required: true,
        onInput: (v) => o.onInput('password', v),
      })}
      <label class="login-panel__label" for=${o.ids.rcFile}>RC File Path ${required}</label>
      ${browseBox({
        id: o.ids.rcFile,
        value: o.rcFile,
        disabled,
        required: true,
        onBrowse: o.onBrowse,
        onInput: (v) => o.onInput('rcFile', v),
      })}
    </div>
  </section>`;
}

/** Shakes every login panel on the page once (after a failed login). */
export function shakeLoginPanel(): void {
  document.querySelectorAll<HTMLElement>('.login-panel').forEach((panel) => {
    panel.classList.remove('is-shaking');
    void panel.offsetWidth; // restart the animation when it is still running
    panel.classList.add('is-shaking');
    panel.addEventListener('animationend', () => panel.classList.remove('is-shaking'), { once: true });
  });
}
