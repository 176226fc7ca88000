// The mark of a field a step needs: a "*" for the eye and "(required)" in the
// label's accessible name, so the star's meaning is not left to sight.
import { html, type TemplateResult } from 'lit-html';

export function requiredMark(cls: string): TemplateResult {
  return html`<span class=${cls}><span aria-hidden="true"> *</span><span class="sr-only"> (required)</span></span>`;
}

/** "BMC IP is required." */
export function requiredMessage(label: string): string {
  return `${label} is required.`;
}
