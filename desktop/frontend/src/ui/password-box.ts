import { html, nothing, type TemplateResult } from 'lit-html';
import { typedValue } from './typed-value';
import { icons } from './icons';

export interface PasswordBoxOptions {
  id: string;
  value: string;
  placeholder?: string;
  disabled?: boolean;
  autocomplete?: string;
  label?: string;
  required?: boolean;
  /** The identifier of the message that says what is wrong; the box is invalid while it is set. */
  errorId?: string;
  onInput?: (value: string) => void;
  /** The value committed (the box's change event). */
  onChange?: (value: string) => void;
  testId?: string;
}

// The visibility lives in the DOM, not in the owner's state, so a redraw of the
// owner keeps what the user chose.
function toggle(e: Event): void {
  const btn = e.currentTarget as HTMLButtonElement;
  const box = btn.closest('.password-box');
  const input = box?.querySelector('input');
  if (!box || !input) return;
  const show = input.type === 'password';
  input.type = show ? 'text' : 'password';
  btn.setAttribute('aria-pressed', String(show));
  btn.setAttribute('aria-label', show ? 'Hide password' : 'Show password');
  box.classList.toggle('is-revealed', show);
}

export function passwordBox(o: PasswordBoxOptions): TemplateResult {
  return html`<div class="password-box">
    <input class="input" type="password" id=${o.id} name=${o.id} .value=${typedValue(o.value ?? '')}
      placeholder=${o.placeholder ?? nothing} ?disabled=${o.disabled ?? false}
      autocomplete=${o.autocomplete ?? 'current-password'} aria-label=${o.label ?? nothing}
      aria-required=${o.required ? 'true' : nothing} aria-invalid=${o.errorId ? 'true' : nothing} aria-describedby=${o.errorId ?? nothing}
      data-testid=${o.testId ?? nothing}
      @input=${(e: Event) => o.onInput?.((e.target as HTMLInputElement).value)}
      @change=${(e: Event) => o.onChange?.((e.target as HTMLInputElement).value)} />
    <button type="button" class="icon-btn password-box__toggle" aria-label="Show password" aria-pressed="false"
      ?disabled=${o.disabled ?? false} @click=${toggle}>${icons.eye()}${icons.eyeOff()}</button>
  </div>`;
}
