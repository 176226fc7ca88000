// The wizard's page: header, stepper, error area, the task choice or the current
// flow's step, status line and footer.
import { html, nothing, type TemplateResult } from 'lit-html';
import { errorCard } from '../../ui/error-card';
import { icons } from '../../ui/icons';
import { pageFrame } from '../../ui/page';
import { stepper } from '../../ui/stepper';
import { DISK_RESULT_ACTION, focusDiskResult } from '../../workflow/disk-results';
import { errorCards } from '../../workflow/widgets';
import { errorAreaPlan, footerButtons, type FooterButton, type Wizard } from './frame';
import type { FirmwareFlow } from './fw-flow';
import { cardsBelowTable, firmwareBody } from './fw-view';
import type { SanitizeFlow } from './sanitize-flow';
import { openConsole, sanitizeBody, WIZARD_DISK_RESULT_ID } from './sanitize-view';

export const TITLE = 'Wizard';

const DESCRIPTIONS = {
  '': 'Guided setup for firmware update and data sanitization.',
  fw: 'Guided setup for firmware update.',
  sanitize: 'Guided setup for data sanitization.',
} as const;

export const HELP = `The wizard guides you through a firmware update or a data sanitization, one step at a time.

- Choose System Firmware Update or System Data Sanitization to start.
- An RC configuration file (orviksvcrc.xml) is required for most steps.
- On-Prem remote workflows may ask for a backend login.
- Home returns to the first step and can keep or reset the data you entered.
- Help explains this page.
- The progress bar at the top shows the current step.`;

function taskChoice(w: Wizard): TemplateResult {
  return html`<div class="wz-tasks" data-testid="wizard-tasks">
    ${w.rcMissing
      ? html`<div class="wz-callout" data-testid="rc-missing" role="note">
          <p>No RC configuration yet? Create or open one in RC Setting first.</p>
          <button type="button" class="btn btn--primary" data-testid="go-rc-setting" @click=${() => w.deps.goToTab('rc-setting')}>
            Go to RC Setting
          </button>
        </div>`
      : nothing}
    <h2 class="wz-question" tabindex="-1" data-focus-heading>What do you want to do?</h2>
    <div class="wz-cards">
      <button type="button" class="wz-card wz-card--task" data-testid="task-fw" @click=${() => w.chooseTask('fw')}>
        <span class="wz-card__icon" aria-hidden="true">${icons.cloudDown()}</span>
        <span class="wz-card__title">System Firmware Update</span>
      </button>
      <button type="button" class="wz-card wz-card--task" data-testid="task-sanitize" @click=${() => w.chooseTask('sanitize')}>
        <span class="wz-card__icon" aria-hidden="true">${icons.shieldCheck()}</span>
        <span class="wz-card__title">System Data Sanitization</span>
      </button>
    </div>
  </div>`;
}

function errorArea(w: Wizard, sanitize: SanitizeFlow): TemplateResult | typeof nothing {
  const plan = errorAreaPlan(w, w.s.task === 'sanitize' && sanitize.existingFile());
  if (plan.warning) {
    return html`<div class="wz-errors">${errorCard({
      idPrefix: 'wizard',
      testId: 'output-exists',
      variant: 'warning',
      errors: [{ description: 'Output file already exists', message: 'Please enable overwrite option to continue.', severity: 'warning' }],
    })}</div>`;
  }
  if (plan.cards.length === 0) return nothing;
  const onAction = (id: string) => (id === DISK_RESULT_ACTION.id ? focusDiskResult(WIZARD_DISK_RESULT_ID) : w.errorAction(id));
  return html`<div class="wz-errors">${errorCards(plan.cards, 'wizard', { actions: plan.actions, onAction })}</div>`;
}

function footerButton(w: Wizard, sanitize: SanitizeFlow, b: FooterButton): TemplateResult {
  const cls = `btn ${b.danger ? 'btn--danger' : b.primary ? 'btn--primary' : ''}`;
  const act = () => {
    if (b.id === 'back') w.back();
    else if (b.id === 'cancel') void w.cancel();
    else if (b.id === 'next') void w.flow()?.next();
    else if (b.id === 'done') w.done();
    else if (b.id === 'console') openConsole();
    else if (w.s.task === 'sanitize') void sanitize.run();
    else w.flow()?.press?.(b.id);
  };
  return html`<button type="button" class=${cls} data-testid=${`wz-${b.id}`} ?disabled=${b.disabled} @click=${act}>${b.label}</button>`;
}

function footer(w: Wizard, sanitize: SanitizeFlow): TemplateResult | typeof nothing {
  const buttons = footerButtons(w, w.s.task === 'sanitize' ? sanitize.runButton() : null);
  if (buttons.length === 0) return nothing;
  const [first, ...rest] = buttons;
  const left = first && first.id === 'back' ? [first] : [];
  const right = left.length > 0 ? rest : buttons;
  const cancel = right.filter((b) => b.id === 'cancel');
  return html`<div class="wf-footer">
    ${left.map((b) => footerButton(w, sanitize, b))}
    ${cancel.map((b) => footerButton(w, sanitize, b))}
    <span class="wf-footer__spacer"></span>
    ${right.filter((b) => b.id !== 'cancel').map((b) => footerButton(w, sanitize, b))}
  </div>`;
}

/** Enter in a text box of a step presses Next, when Next is there and enabled. */
function enterPressesNext(w: Wizard, e: KeyboardEvent): void {
  const t = e.target;
  if (e.key !== 'Enter' || e.isComposing || !(t instanceof HTMLInputElement) || (t.type !== 'text' && t.type !== 'password')) return;
  const nextButton = footerButtons(w, null).find((b) => b.id === 'next');
  if (!nextButton || nextButton.disabled) return;
  e.preventDefault();
  void w.flow()?.next();
}

export function wizardView(w: Wizard, sanitize: SanitizeFlow, firmware: FirmwareFlow): TemplateResult {
  const s = w.s;
  const flow = w.flow();
  // Cards that point at a table of each system stand below it.
  const inBody = !!flow && s.task !== 'sanitize' && cardsBelowTable(w);
  const cards = errorArea(w, sanitize);
  const body = !flow ? taskChoice(w) : s.task === 'sanitize' ? sanitizeBody(w, sanitize) : firmwareBody(w, firmware, inBody ? cards : nothing);
  const plan = errorAreaPlan(w, s.task === 'sanitize' && sanitize.existingFile());
  // A failure shown as a card is not repeated in the status line.
  const carded = s.statusError && (plan.warning || plan.cards.length > 0);
  return pageFrame({
    title: TITLE,
    description: DESCRIPTIONS[s.task],
    helpText: HELP,
    home: { disabled: w.homeDisabled(), onKeep: () => w.home(false), onReset: () => w.home(true) },
    testId: 'screen-wizard',
    stepper: flow ? stepper(flow.steps(), flow.current()) : nothing,
    body: html`${inBody ? nothing : cards}<div class="wz-body" data-testid="wizard-body" data-task=${s.task || 'none'}
      data-step=${flow?.current() ?? ''} @keydown=${(e: KeyboardEvent) => enterPressesNext(w, e)}>${body}</div>`,
    status: s.status && !carded ? html`<p class="wz-status ${s.statusError ? 'is-error' : ''}" data-testid="wz-status">${s.status}</p>` : nothing,
    footer: footer(w, sanitize),
  });
}
