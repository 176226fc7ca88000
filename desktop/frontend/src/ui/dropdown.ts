// A styled replacement for <select>: a button with the selected label, a hidden
// input with the value and a list of options. Choosing fires a bubbling "change"
// on the hidden input, so owners handle it as they would a select.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { icons } from './icons';

export interface DropdownOption {
  value: string;
  label: string;
}

export interface DropdownOptions {
  id: string;
  value: string;
  options: ReadonlyArray<DropdownOption | string>;
  disabled?: boolean;
  label?: string;
  onChange?: (value: string) => void;
}

export function normalizeOptions(options: ReadonlyArray<DropdownOption | string>): DropdownOption[] {
  return options.map((o) => (typeof o === 'string' ? { value: o, label: o === '' ? '(none)' : o } : o));
}

/** The button's name says the field and what it holds: "Interface: (Multi) OOB". */
export function accessibleName(name: string, chosen: string): string {
  return chosen ? `${name}: ${chosen}` : name;
}

/** The label for a value: its option's label, else the first option's. */
export function labelFor(options: readonly DropdownOption[], value: string): string {
  return (options.find((o) => o.value === value) ?? options[0])?.label ?? '';
}

function parts(root: Element) {
  return {
    button: root.querySelector<HTMLButtonElement>('.dropdown__button'),
    list: root.querySelector<HTMLElement>('.dropdown__list'),
    input: root.querySelector<HTMLInputElement>('input[type="hidden"]'),
    label: root.querySelector<HTMLElement>('.dropdown__label'),
  };
}

function setOpen(root: Element, open: boolean): void {
  const { button, list } = parts(root);
  if (!button || !list) return;
  root.classList.toggle('is-open', open);
  button.setAttribute('aria-expanded', String(open));
  list.hidden = !open;
}

export function closeAllDropdowns(except?: Element): void {
  document.querySelectorAll('.dropdown.is-open').forEach((d) => {
    if (d !== except) setOpen(d, false);
  });
}

function optionsOf(root: Element): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>('[role="option"]'));
}

function openAndFocus(root: Element): void {
  const { button } = parts(root);
  if (!button || button.disabled) return;
  closeAllDropdowns(root);
  setOpen(root, true);
  const opts = optionsOf(root);
  (opts.find((o) => o.getAttribute('aria-selected') === 'true') ?? opts[0])?.focus();
}

function choose(root: Element, option: HTMLElement): void {
  const { input, label, button } = parts(root);
  if (!input || !label) return;
  const value = option.dataset['value'] ?? '';
  optionsOf(root).forEach((o) => o.setAttribute('aria-selected', String(o === option)));
  label.textContent = option.textContent ?? '';
  const name = (root as HTMLElement).dataset['name'];
  if (name) button?.setAttribute('aria-label', accessibleName(name, label.textContent));
  setOpen(root, false);
  button?.focus();
  if (input.value !== value) {
    input.value = value;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }
}

let installed = false;

function install(): void {
  if (installed) return;
  installed = true;
  document.addEventListener('pointerdown', (e) => {
    const inside = e.target instanceof Element ? e.target.closest('.dropdown') : null;
    closeAllDropdowns(inside ?? undefined);
  }, true);
  // Capture phase: an open list takes Escape before any dialog underneath closes.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    const open = document.querySelector('.dropdown.is-open');
    if (!open) return;
    e.preventDefault();
    e.stopPropagation();
    closeAllDropdowns();
    parts(open).button?.focus();
  }, true);
}

function onButtonKey(e: KeyboardEvent): void {
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const root = (e.currentTarget as Element).closest('.dropdown');
    if (root) openAndFocus(root);
  }
}

function onListKey(e: KeyboardEvent): void {
  const root = (e.currentTarget as Element).closest('.dropdown');
  if (!root) return;
  const opts = optionsOf(root);
  const at = opts.indexOf(document.activeElement as HTMLElement);
  const move = (i: number) => opts[Math.max(0, Math.min(opts.length - 1, i))]?.focus();
  switch (e.key) {
    case 'ArrowDown': e.preventDefault(); move(at + 1); break;
    case 'ArrowUp': e.preventDefault(); move(at - 1); break;
    case 'Home': e.preventDefault(); move(0); break;
    case 'End': e.preventDefault(); move(opts.length - 1); break;
    case 'Enter':
    case ' ':
      e.preventDefault();
      e.stopPropagation();
      if (at >= 0) choose(root, opts[at]!);
      break;
    case 'Tab': setOpen(root, false); break;
  }
}

export function dropdown(o: DropdownOptions): TemplateResult {
  install();
  const options = normalizeOptions(o.options);
  const current = options.some((x) => x.value === o.value) ? o.value : (options[0]?.value ?? '');
  const listId = `${o.id}-list`;
  const buttonId = `${o.id}-button`;
  const chosen = labelFor(options, o.value);
  return html`<div class="dropdown ${o.disabled ? 'is-disabled' : ''}" data-dropdown=${o.id} data-name=${o.label ?? nothing}
    @change=${(e: Event) => {
      if (e.target instanceof HTMLInputElement && e.target.type === 'hidden') o.onChange?.(e.target.value);
    }}>
    <input type="hidden" id=${o.id} name=${o.id} .value=${live(o.value ?? '')} />
    <button type="button" class="dropdown__button" id=${buttonId} aria-haspopup="listbox" aria-expanded="false"
      aria-controls=${listId} aria-label=${o.label ? live(accessibleName(o.label, chosen)) : nothing} ?disabled=${o.disabled ?? false}
      data-testid=${`${o.id}-button`}
      @click=${(e: Event) => {
        const root = (e.currentTarget as Element).closest('.dropdown');
        if (!root || o.disabled) return;
        if (root.classList.contains('is-open')) setOpen(root, false);
        else openAndFocus(root);
      }}
      @keydown=${onButtonKey}>
      <span class="dropdown__label" .textContent=${live(chosen)}></span>${icons.chevronDown()}
    </button>
    <ul class="dropdown__list" id=${listId} role="listbox" aria-label=${o.label ?? nothing}
      aria-labelledby=${o.label ? nothing : buttonId} hidden @keydown=${onListKey}>
      ${options.map(
        (opt) => html`<li role="option" tabindex="-1" data-value=${opt.value}
          aria-selected=${live(String(opt.value === current))}
          @click=${(e: Event) => {
            const root = (e.currentTarget as Element).closest('.dropdown');
            if (root) choose(root, e.currentTarget as HTMLElement);
          }}>${opt.label}</li>`,
      )}
    </ul>
  </div>`;
}
