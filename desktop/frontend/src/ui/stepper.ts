import { html, nothing, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';

export interface StepItem {
  id: string;
  label: string;
}

export type StepState = 'done' | 'active' | 'pending';

/** The state of each item for the current identifier (all pending when it matches none). */
export function stepStates(items: readonly StepItem[], current: string): StepState[] {
  const at = items.findIndex((s) => s.id === current);
  return items.map((_, i) => (at < 0 || i > at ? 'pending' : i < at ? 'done' : 'active'));
}

/** Numbered dots with labels joined by lines; the current item is marked for assistive technology. */
export function stepper(items: readonly StepItem[], current: string): TemplateResult {
  const states = stepStates(items, current);
  const at = items.findIndex((s) => s.id === current);
  return html`<ol class="stepper" aria-label="Progress">
    ${repeat(
      items,
      (s) => s.id,
      (s, i) => html`<li class="stepper__item is-${states[i]}" data-step=${s.id}
          aria-current=${states[i] === 'active' ? 'step' : nothing}>
          ${i > 0
            ? html`<span class="stepper__line ${at >= 0 && i <= at ? 'is-done' : 'is-pending'}" aria-hidden="true"></span>`
            : nothing}
          <span class="stepper__dot" aria-hidden="true">${i + 1}</span>
          <span class="stepper__label">${s.label}</span>
        </li>`,
    )}
  </ol>`;
}
