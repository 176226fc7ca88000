// Who hands a certificate out: the operator's name and organisation, asked at the
// first export of a certificate and remembered in this page's local storage (the
// window and each browser keep their own). Not a secret, so no secret store; the
// History screen offers to change it.
import { html } from 'lit-html';
import { openDialog } from '../ui/dialog';
import { readLocal, writeLocal } from '../ui/storage';

export interface ReportOperator {
  name: string;
  organisation: string;
}

export const OPERATOR_KEY = 'orvik.reportOperator';

/** The remembered operator, or undefined when none was given yet (or the value is unreadable). */
export function rememberedOperator(read: (key: string) => string | null = readLocal): ReportOperator | undefined {
  try {
    const v = JSON.parse(read(OPERATOR_KEY) ?? '') as Partial<ReportOperator>;
    const name = typeof v?.name === 'string' ? v.name.trim() : '';
    const organisation = typeof v?.organisation === 'string' ? v.organisation.trim() : '';
    return name ? { name, organisation } : undefined;
  } catch {
    return undefined;
  }
}

export function rememberOperator(op: ReportOperator, write: (key: string, value: string) => void = writeLocal): void {
  write(OPERATOR_KEY, JSON.stringify({ name: op.name.trim(), organisation: op.organisation.trim() }));
}

/** Asks for the operator (the name is required); undefined when the user cancelled. */
export function askReportOperator(current?: ReportOperator): Promise<ReportOperator | undefined> {
  let name = current?.name ?? '';
  let organisation = current?.organisation ?? '';
  let tried = false;
  return new Promise((resolve) => {
    const done = (answer: ReportOperator | undefined) => {
      handle.close();
      resolve(answer);
    };
    const submit = () => {
      tried = true;
      if (!name.trim()) {
        handle.update();
        return;
      }
      const op = { name: name.trim(), organisation: organisation.trim() };
      rememberOperator(op);
      done(op);
    };
    const handle = openDialog({
      title: 'Who issues this report?',
      testId: 'report-operator-dialog',
      initialFocus: '[data-testid="report-operator-name"]',
      onDismiss: () => done(undefined),
      body: () => html`<form class="dialog__body report-operator" @submit=${(e: Event) => { e.preventDefault(); submit(); }}>
          <p class="dialog__message">The report names the operator and the organisation. They are remembered on this
            computer for the next reports and can be changed here each time.</p>
          <label class="wf-field__label" for="report-operator-name">Operator name</label>
          <input id="report-operator-name" class="input" data-testid="report-operator-name" autocomplete="name"
            .value=${name} aria-invalid=${tried && !name.trim() ? 'true' : 'false'}
            @input=${(e: Event) => { name = (e.target as HTMLInputElement).value; }} />
          ${tried && !name.trim() ? html`<p class="wf-field__error" role="alert">Enter the operator's name.</p>` : ''}
          <label class="wf-field__label" for="report-operator-org">Organisation</label>
          <input id="report-operator-org" class="input" data-testid="report-operator-org" autocomplete="organization"
            .value=${organisation} @input=${(e: Event) => { organisation = (e.target as HTMLInputElement).value; }} />
          <footer class="dialog__footer">
            <button type="button" class="btn" data-testid="report-operator-cancel" @click=${() => done(undefined)}>Cancel</button>
            <button type="submit" class="btn btn--primary" data-testid="report-operator-ok">Continue</button>
          </footer>
        </form>`,
    });
  });
}

/** The operator for an export: the remembered one, else asked (and then remembered). */
export async function reportOperator(): Promise<ReportOperator | undefined> {
  return rememberedOperator() ?? (await askReportOperator());
}
