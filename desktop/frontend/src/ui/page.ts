// The frame every screen is drawn in: header (title, Home, Help, description),
// stepper, work area, status line and the page's buttons.
import { html, nothing, type TemplateResult } from 'lit-html';
import { chooseHomeAction, showHelp } from './dialog';
import { icons } from './icons';
import { tooltip } from './tooltip';

export interface HomeOptions {
  disabled?: boolean;
  onKeep: () => void;
  onReset: () => void;
}

export interface PageHeaderOptions {
  title: string;
  description?: string;
  /** When set, the header shows the Help button, which opens this text. */
  helpText?: string;
  home?: HomeOptions;
}

const openHomeDialogs = new Set<string>();

async function onHome(title: string, home: HomeOptions): Promise<void> {
  if (home.disabled || openHomeDialogs.has(title)) return;
  openHomeDialogs.add(title);
  try {
    const choice = await chooseHomeAction(title);
    if (choice === 'keep') home.onKeep();
    else if (choice === 'reset') home.onReset();
  } finally {
    openHomeDialogs.delete(title);
  }
}

/** The house button that asks whether to keep the entered data before going back. */
export function homeControl(title: string, home: HomeOptions): TemplateResult {
  return html`<button type="button" class="icon-btn page-header__home" data-tour="page-home" data-testid="page-home"
    aria-label="Home" ?disabled=${home.disabled ?? false} ${tooltip('Home')}
    @click=${() => void onHome(title, home)}>${icons.home()}</button>`;
}

export function pageHeader(o: PageHeaderOptions): TemplateResult {
  return html`<header class="page-header">
    <div class="page-header__row">
      <h1 class="page-header__title" tabindex="-1">${o.title}</h1>
      <div class="page-header__actions">
        ${o.home ? homeControl(o.title, o.home) : nothing}
        ${o.helpText
          ? html`<button type="button" class="icon-btn page-header__help" data-tour="page-help" data-testid="page-help"
              aria-label="Help" ${tooltip('Help')} @click=${() => void showHelp(o.helpText ?? '', o.title)}>?</button>`
          : nothing}
      </div>
    </div>
    ${o.description ? html`<p class="page-header__description">${o.description}</p>` : nothing}
  </header>`;
}

export interface PageFrameOptions extends PageHeaderOptions {
  stepper?: TemplateResult | typeof nothing;
  body: TemplateResult | typeof nothing;
  status?: TemplateResult | string | typeof nothing;
  footer?: TemplateResult | typeof nothing;
  testId?: string;
}

export function pageFrame(o: PageFrameOptions): TemplateResult {
  return html`<section class="page" data-testid=${o.testId ?? nothing}>
    ${pageHeader(o)}
    ${o.stepper ?? nothing}
    <div class="page__work">${o.body}</div>
    <div class="page__status" role="status" aria-live="polite">${o.status ?? nothing}</div>
    ${o.footer && o.footer !== nothing ? html`<footer class="page__footer">${o.footer}</footer>` : nothing}
  </section>`;
}
