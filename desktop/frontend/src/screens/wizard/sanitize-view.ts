// The steps of the wizard's data-sanitization flow. Paths, tool output and the
// command line are bound as text only.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { typedValue } from '../../ui/typed-value';
import { browseBox } from '../../ui/browse-box';
import { liveOutputBox } from '../../ui/live-output';
import { passwordBox } from '../../ui/password-box';
import { busyText } from '../../ui/spinner';
import { busyTargetsNotice, watchBusyTargets } from '../../workflow/busy-targets';
import { diskResultTable } from '../../workflow/disk-results';
import { diskTable, lightHeading, lightOf, reportExportButton, selectedOptions, summaryCounts, targetTable } from '../../workflow/widgets';
import { runLight, severityCounts } from '../../workflow/model';
import { planTable } from '../sanitization/index';
import { sanitizeWords } from '../sanitization/model';
import type { Wizard } from './frame';
import type { SanitizeFlow } from './sanitize-flow';


/** Where the result step draws its "Disk Result" table, for the failure card's link to it. */
export const WIZARD_DISK_RESULT_ID = 'wz-disk-result';
export const CONSOLE_ID = 'wz-console-section';

export function openConsole(): void {
  const section = document.getElementById(CONSOLE_ID);
  if (!(section instanceof HTMLDetailsElement)) return;
  section.open = true;
  section.scrollIntoView({ block: 'start', behavior: 'smooth' });
}

export function choiceCard(o: { id: string; title: string; text: string; selected: boolean; onClick: () => void; disabled?: boolean }): TemplateResult {
  return html`<button type="button" class="wz-card ${o.selected ? 'is-selected' : ''}" data-testid=${o.id}
    aria-pressed=${o.selected ? 'true' : 'false'} ?disabled=${o.disabled ?? false} @click=${o.onClick}>
    <span class="wz-card__title">${o.title}</span>
    <span class="wz-card__text">${o.text}</span>
  </button>`;
}

export function textField(id: string, label: string, value: string, onInput: (v: string) => void, placeholder?: string): TemplateResult {
  return html`<div class="wf-field" data-testid=${`field-${id}`}>
    <label class="wf-field__label" for=${id}>${label}</label>
    <input class="input" type="text" id=${id} name=${id} spellcheck="false" .value=${typedValue(value)}
      placeholder=${placeholder ?? nothing} @input=${(e: Event) => onInput((e.target as HTMLInputElement).value)} />
  </div>`;
}

export function fileField(id: string, label: string, value: string, onInput: (v: string) => void, onBrowse: () => void, extra?: TemplateResult): TemplateResult {
  return html`<div class="wf-field" data-testid=${`field-${id}`}>
    <label class="wf-field__label" for=${id}>${label}</label>
    <div class="wz-file-row">${browseBox({ id, value, onInput, onBrowse })}${extra ?? nothing}</div>
  </div>`;
}

export function checkField(id: string, label: string, checked: boolean, onChange: (on: boolean) => void): TemplateResult {
  return html`<div class="wf-field" data-testid=${`field-${id}`}>
    <label class="wf-check"><input type="checkbox" id=${id} .checked=${live(checked)}
      @change=${(e: Event) => onChange((e.target as HTMLInputElement).checked)} /><span>${label}</span></label>
  </div>`;
}

function biosFields(f: SanitizeFlow, w: Wizard): TemplateResult {
  const r = w.s.sanitize;
  return html`${checkField('enableBiosPwd', 'Use BIOS password file', r.enableBiosPwd, (on) => f.setBiosPassword(on))}
    ${r.enableBiosPwd
      ? fileField('biosPasswordFile', 'BIOS password file', r.biosPasswordFile, (v) => f.update({ biosPasswordFile: v }), () => void f.browse('biosPasswordFile'))
      : nothing}`;
}

export function heading(text: string, hint?: string): TemplateResult {
  return html`<h2 class="wz-step-title" tabindex="-1" data-focus-heading data-testid="step-title">${text}</h2>${hint ? html`<p class="wf-hint">${hint}</p>` : nothing}`;
}

function scopeStep(f: SanitizeFlow, w: Wizard): TemplateResult {
  const single = w.s.sanitize.isSingle;
  return html`${heading('System Data Sanitization', 'Choose whether to sanitize one system or multiple systems.')}
    <div class="wz-cards">
      ${choiceCard({ id: 'scope-single', title: 'Single System', text: 'Provide BMC credentials for one system', selected: single, onClick: () => f.chooseScope(true) })}
      ${choiceCard({ id: 'scope-multi', title: 'Multi System', text: 'Provide a system list file', selected: !single, onClick: () => f.chooseScope(false) })}
    </div>`;
}

function targetStep(f: SanitizeFlow, w: Wizard): TemplateResult {
  const r = w.s.sanitize;
  const listButton = html`<button type="button" class="btn" data-testid="systemList-edit" @click=${() => void f.editSystemList()}>
    ${r.systemList.trim() ? 'Edit' : 'New'}</button>`;
  return html`${heading('Data Sanitization — Target Selection')}
    <div class="wz-form">
      ${r.isSingle
        ? html`${textField('bmcIp', 'BMC IP', r.bmcIp, (v) => f.update({ bmcIp: v }), '192.168.1.100')}
            ${textField('bmcUsername', 'BMC username', r.bmcUsername, (v) => f.update({ bmcUsername: v }))}
            <div class="wf-field" data-testid="field-bmcPassword">
              <label class="wf-field__label" for="bmcPassword">BMC password</label>
              ${passwordBox({ id: 'bmcPassword', value: r.bmcPassword, autocomplete: 'off', onInput: (v) => f.update({ bmcPassword: v }) })}
            </div>`
        : fileField('systemList', 'System list', r.systemList, (v) => f.update({ systemList: v }), () => void f.browse('systemList'), listButton)}
      ${fileField('rcFile', 'RC file', r.rcFile, (v) => f.update({ rcFile: v }), () => void f.browse('rcFile'))}
    </div>`;
}

function actionStep(f: SanitizeFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const r = s.sanitize;
  const busy = s.previewInProgress;
  const branch = s.sanitizeBranch;
  let options: TemplateResult | typeof nothing = nothing;
  if (branch === 'disk-list') {
    options = html`${fileField('diskListFile', 'Disk list output file', r.diskListFile, (v) => f.update({ diskListFile: v }), () => void f.browse('diskListFile'))}
      ${checkField('isOverwrite', 'Overwrite existing disk list', r.isOverwrite, (on) => f.update({ isOverwrite: on }))}
      ${s.preview && (s.preview.diskListPlan ?? []).length > 0 ? planTable(r, s.preview) : nothing}
      ${biosFields(f, w)}`;
  } else if (branch === 'server-sanitize') {
    const item = s.eraseItem;
    options = html`<fieldset class="wf-radio wf-radio--segmented" data-testid="field-eraseItem">
        <legend>Sanitization mode</legend>
        <div class="wf-radio__choices">
          <label class="wf-radio__choice"><input type="radio" name="wz-erase-item" value="erase" .checked=${live(item === 'erase')}
            @change=${() => f.chooseEraseItem('erase')} /><span>Secure Erase</span></label>
          <label class="wf-radio__choice"><input type="radio" name="wz-erase-item" value="decommission" .checked=${live(item === 'decommission')}
            @change=${() => f.chooseEraseItem('decommission')} /><span>Decommission Server</span></label>
        </div>
        ${item === 'decommission' ? html`<p class="wf-field__hint">Decommission removes disk data and resets BIOS and BMC settings.</p>` : nothing}
      </fieldset>
      ${fileField('diskListFile', 'Disk list file or folder', r.diskListFile, (v) => f.update({ diskListFile: v }), () => void f.browse('diskListFile'))}
      ${biosFields(f, w)}`;
  }
  return html`${heading('Data Sanitization — Choose Action')}
    <div class="wz-cards">
      ${choiceCard({ id: 'action-disk-list', title: 'Disk List Generation', text: 'Inspect target disks without erasing data', selected: branch === 'disk-list', disabled: busy, onClick: () => f.chooseBranch('disk-list') })}
      ${choiceCard({ id: 'action-secure-erase', title: 'Secure Erase', text: 'Erase disk data or decommission the server', selected: branch === 'server-sanitize', disabled: busy, onClick: () => f.chooseBranch('server-sanitize') })}
    </div>
    <div class="wz-form">${options}</div>
    ${busy ? busyText('Building preview…') : nothing}`;
}

const CONFIRM_TITLES = {
  'disk-list': 'Data Sanitization — Disk List Confirmation',
  decommission: 'Data Sanitization — Decommission Confirmation',
  erase: 'Data Sanitization — Pre-erase Confirmation',
} as const;

const LIVE_TITLES = { 'disk-list': 'Disk list output', decommission: 'Decommission output', erase: 'Secure Erase output' } as const;

function confirmStep(f: SanitizeFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const r = s.sanitize;
  const action = f.action() || 'disk-list';
  const p = s.preview;
  if (p?.ok) watchBusyTargets(p, () => w.redraw());
  const options =
    action === 'disk-list'
      ? [
          { label: 'Output file', value: r.diskListFile },
          { label: 'Overwrite', value: r.isOverwrite ? 'Yes' : 'No' },
          { label: 'BIOS password file', value: r.enableBiosPwd && r.biosPasswordFile ? r.biosPasswordFile : 'Not used' },
        ]
      : [
          { label: 'Erase item', value: action === 'decommission' ? 'Decommission server' : 'Secure erase' },
          { label: 'Disk list', value: r.diskListFile },
          ...(r.enableBiosPwd ? [{ label: 'BIOS password file', value: r.biosPasswordFile }] : []),
        ];
  return html`${heading(CONFIRM_TITLES[action])}
    ${selectedOptions(options)}
    ${action === 'disk-list' && p && (p.diskListPlan ?? []).length > 0 ? planTable(r, p) : nothing}
    ${s.previewInProgress ? busyText('Building preview…') : nothing}
    ${p?.ok && !s.running ? busyTargetsNotice(p) : nothing}
    ${s.running
      ? html`<section class="wf-section" data-testid="run-live">
          <h3 class="wf-subheading">${LIVE_TITLES[action]}</h3>
          <p class="wf-hint">This may take several minutes.</p>
          ${liveOutputBox('wz-run-live', s.liveRunOutput, LIVE_TITLES[action])}
        </section>`
      : nothing}
    ${action !== 'disk-list' && p
      ? html`<section class="wf-section" data-testid="preview-text">
          <h3 class="wf-subheading">Preview</h3>
          <pre class="live-output" tabindex="0" role="log" aria-label="Preview" data-testid="preview-output">${p.preview ?? ''}</pre>
          ${p.command ? html`<p class="wf-field__label">Command</p><pre class="mono wf-argv" data-testid="preview-command">${p.command}</pre>` : nothing}
        </section>`
      : nothing}`;
}

function resultStep(f: SanitizeFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const r = s.runResult;
  if (!r) return html`${heading('Data Sanitization — Result')}<p class="muted">No result yet.</p>`;
  const consoleText = s.liveRunOutput || r.output || '';
  const next = r.ok
    ? html`<button type="button" class="btn btn--primary" data-testid="back-home" @click=${() => w.backToHome()}>Back to Wizard home</button>
        ${consoleText ? html`<button type="button" class="btn" data-testid="next-console" @click=${openConsole}>View console output</button>` : nothing}
        <button type="button" class="btn" data-testid="run-another" @click=${() => w.runAnother()}>Run another system</button>`
    : html`<button type="button" class="btn btn--primary" data-testid="retry-run" ?disabled=${s.running || !f.previewArmed()}
          @click=${() => void f.retry()}>Retry</button>
        <button type="button" class="btn" data-testid="review-settings" @click=${() => w.back()}>Review settings</button>
        ${consoleText ? html`<button type="button" class="btn" data-testid="next-console" @click=${openConsole}>View console output</button>` : nothing}`;
  return html`<div class="wf-result" data-testid="wz-result" data-state=${r.ok ? 'ok' : 'failed'}>
    ${lightHeading(lightOf(runLight(r, sanitizeWords(f.action() === 'disk-list' ? 'generate' : f.action() === 'decommission' ? 'decommission' : 'erase'))), 'Data Sanitization — Result', 'result-heading')}
    ${summaryCounts(severityCounts(r))}
    ${f.action() === 'disk-list' ? diskTable(r.disks) : targetTable(r.targets, { hideInstruction: true, openConsole, diskResults: r.diskResults })}
    ${f.action() === 'disk-list' ? nothing : diskResultTable(r.diskResults, WIZARD_DISK_RESULT_ID)}
    ${f.canExportReport() ? reportExportButton(f.report.for(r), () => void f.exportReport(), 'wizard') : nothing}
    ${consoleText
      ? html`<details class="wf-collapse" id=${CONSOLE_ID} data-testid="console-section">
          <summary>Console output</summary>${liveOutputBox('wz-console', consoleText, 'Console output')}
        </details>`
      : nothing}
    <section class="wf-section wf-next" data-testid="next-steps">
      <h3 class="wf-subheading">Next steps</h3>
      <div class="wf-next__actions">${next}</div>
    </section>
  </div>`;
}

export function sanitizeBody(w: Wizard, f: SanitizeFlow): TemplateResult {
  switch (w.s.sanitizeStep) {
    case 'scope':
      return scopeStep(f, w);
    case 'target':
      return targetStep(f, w);
    case 'action':
      return actionStep(f, w);
    case 'confirm':
      return confirmStep(f, w);
    case 'result':
      return resultStep(f, w);
  }
}
