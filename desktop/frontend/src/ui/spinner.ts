import { html, type TemplateResult } from 'lit-html';

/** A small animated circle placed before busy texts. */
export function spinner(): TemplateResult {
  return html`<span class="spinner" aria-hidden="true"></span>`;
}

/** A spinner followed by a busy text, announced politely. */
export function busyText(text: string): TemplateResult {
  return html`<p class="busy" role="status">${spinner()}<span>${text}</span></p>`;
}
