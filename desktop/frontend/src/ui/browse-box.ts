import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';

export interface BrowseBoxOptions {
  id: string;
  value: string;
  placeholder?: string;
  disabled?: boolean;
  label?: string;
  required?: boolean;
  /** The identifier of the message that says what is wrong; the box is invalid while it is set. */
  errorId?: string;
  /** Usually opens pickFile and writes the answer back. */
  onBrowse: () => void;
  onInput?: (value: string) => void;
}

/** A path text box with a "Browse" button beside it. */
export function browseBox(o: BrowseBoxOptions): TemplateResult {
  return html`<div class="browse-box">
    <input class="input" type="text" id=${o.id} name=${o.id} .value=${live(o.value ?? '')} spellcheck="false"
      placeholder=${o.placeholder ?? nothing} ?disabled=${o.disabled ?? false} aria-label=${o.label ?? nothing}
      aria-required=${o.required ? 'true' : nothing} aria-invalid=${o.errorId ? 'true' : nothing} aria-describedby=${o.errorId ?? nothing}
      @input=${(e: Event) => o.onInput?.((e.target as HTMLInputElement).value)} />
    <button type="button" class="btn" data-testid=${`${o.id}-browse`} ?disabled=${o.disabled ?? false}
      @click=${() => o.onBrowse()}>Browse</button>
  </div>`;
}
