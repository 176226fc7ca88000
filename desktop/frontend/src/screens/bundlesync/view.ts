// The BundleSync screen's templates: the four steps, the one card and the footers.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { typedValue } from '../../ui/typed-value';
import { browseBox } from '../../ui/browse-box';
import { dropdown } from '../../ui/dropdown';
import { requiredMark } from '../../ui/required';
import { errorCard } from '../../ui/error-card';
import { liveOutputBox } from '../../ui/live-output';
import { pageFrame } from '../../ui/page';
import { passwordBox } from '../../ui/password-box';
import { busyText, spinner } from '../../ui/spinner';
import { stepper } from '../../ui/stepper';
import type { BundleSync } from './controller';
import { reportExportButton, statusLight } from '../../workflow/widgets';
import {
  ACTIONS,
  COMPLETED_WITH_WARNINGS,
  STEPS,
  isPull,
  mirrorExists,
  pickCard,
  previewRows,
  pullMethods,
  rangeOrderError,
  type BundleSyncRequest,
} from './model';

const RANGE_ERROR_ID = 'bs-range-error';

export const TITLE = 'BundleSync';
export const DESCRIPTION = 'Firmware bundles synchronization.';
export const HELP = `Bundle sync uploads repository archives to the server or downloads them from it, with the service tool and the RC file.

Steps:
- Action Selection: choose the action and the RC file.
- Option: choose the mirror file and, for pulls, what to pull.
- Preview: check the selected options, then run.

Actions:
- Upload Bundle to Server: uploads the bundles of the mirror file.
- Force Upload Bundle to Server: uploads them even when the server already holds them.
- Pull Bundle from Server: pulls bundles chosen by Bundle ID, BMC information or PPM.
- Pull All Bundles: pulls every bundle for the BMC information or PPM.

Mirror file:
- The mirror file is the Kelmaran Orvik repository archive (a zip file).`;

const req = requiredMark('bs-required');

type TextField = Exclude<keyof BundleSyncRequest, 'overwriteFile'>;

function textField(c: BundleSync, field: TextField, id: string, label: string, placeholder = '', type = 'text', errorId = ''): TemplateResult {
  const r = c.state.request;
  return html`<label class="bs-label" for=${id}>${label} ${req}</label>
    <input class="input" id=${id} type=${type} spellcheck="false" autocomplete="off" required
      aria-invalid=${errorId ? 'true' : nothing} aria-describedby=${errorId || nothing}
      placeholder=${placeholder || nothing} .value=${typedValue(r[field])}
      min=${type === 'number' ? '1' : nothing} step=${type === 'number' ? '1' : nothing}
      @input=${(e: Event) => {
        r[field] = (e.target as HTMLInputElement).value;
        // The range's order is checked as it is typed, at its fields.
        if (c.optionChanged() || field === 'rangeStart' || field === 'rangeEnd') c.redraw();
      }} />`;
}

function browseField(c: BundleSync, field: 'rcFile' | 'mirrorFile' | 'ipFile' | 'ppmFile', id: string, label: string): TemplateResult {
  const r = c.state.request;
  return html`<label class="bs-label" for=${id}>${label} ${req}</label>
    ${browseBox({
      id,
      value: r[field],
      onBrowse: () => void c.browse(field),
      onInput: (v) => (r[field] = v),
    })}`;
}

function radios<T extends string>(
  c: BundleSync,
  name: string,
  legend: string,
  value: T,
  options: ReadonlyArray<{ value: T; label: string }>,
  set: (v: T) => void,
  showLegend = false,
): TemplateResult {
  return html`<fieldset class="bs-radios" data-testid=${name}>
    <legend class=${showLegend ? 'bs-label' : 'sr-only'}>${legend}</legend>
    <div class="bs-radios__row">
      ${options.map(
        (o) => html`<label class="bs-radio">
          <input type="radio" name=${name} value=${o.value} .checked=${live(o.value === value)}
            @change=${() => {
              set(o.value);
              c.optionChanged();
              c.redraw();
            }} />
          <span>${o.label}</span>
        </label>`,
      )}
    </div>
  </fieldset>`;
}

function actionStep(c: BundleSync): TemplateResult {
  const r = c.state.request;
  return html`<section class="bs-panel">
    <h2 class="bs-panel__title" tabindex="-1" data-focus-heading>Action Selection</h2>
    <p class="bs-panel__hint muted">Select the action you want to perform and provide the required RC file.</p>
    <div class="bs-fields">
      <span class="bs-label" id="bs-action-label">Action ${req}</span>
      ${dropdown({
        id: 'bs-action',
        value: r.action,
        options: ACTIONS,
        label: 'Action',
        disabled: c.busy !== '',
        onChange: (v) => (r.action = v),
      })}
      ${browseField(c, 'rcFile', 'bs-rc-file', 'RC File Path')}
    </div>
  </section>`;
}

function pullOptions(c: BundleSync): TemplateResult {
  const s = c.state;
  const r = s.request;
  const method = s.pullMethod;
  let methodFields: TemplateResult;
  if (method === 'bundleId') {
    methodFields = html`<div class="bs-fields">${textField(c, 'bundleId', 'bs-bundle-id', 'Bundle ID', 'SYS-A221-TN_20261120_01')}</div>`;
  } else if (method === 'bmc') {
    methodFields = html`${radios(c, 'bs-address-mode', 'BMC information', s.addressMode, [
        { value: 'fill', label: 'Fill in' },
        { value: 'file', label: 'Select IP list file' },
      ], (v) => (s.addressMode = v))}
      <div class="bs-fields">
        ${s.addressMode === 'fill'
          ? html`${textField(c, 'bmcIp', 'bs-bmc-ip', 'BMC IP', '192.168.1.100')}
              ${textField(c, 'bmcUsername', 'bs-bmc-user', 'BMC user')}
              <label class="bs-label" for="bs-bmc-password">BMC password ${req}</label>
              ${passwordBox({ id: 'bs-bmc-password', value: r.bmcPassword, autocomplete: 'off', onInput: (v) => (r.bmcPassword = v) })}`
          : browseField(c, 'ipFile', 'bs-ip-file', 'IP list file')}
      </div>`;
  } else {
    methodFields = html`${radios(c, 'bs-ppm-mode', 'PPM', s.ppmMode, [
        { value: 'fill', label: 'Fill in' },
        { value: 'file', label: 'Select PPM list file' },
      ], (v) => (s.ppmMode = v))}
      <div class="bs-fields">
        ${s.ppmMode === 'fill' ? textField(c, 'ppm', 'bs-ppm', 'PPM', 'SYS-A221-TN') : browseField(c, 'ppmFile', 'bs-ppm-file', 'PPM list file')}
      </div>`;
  }
  const rangeError = rangeOrderError(s);
  const records =
    r.action === 'pull' && method !== 'bundleId'
      ? html`<section class="bs-section" data-testid="bs-records">
          <h3 class="bs-section__title">Record selection</h3>
          ${radios(c, 'bs-record-mode', 'Records', s.recordMode, [
            { value: 'tail', label: 'Latest records' },
            { value: 'range', label: 'Date range' },
          ], (v) => (s.recordMode = v))}
          <div class="bs-fields">
            ${s.recordMode === 'tail'
              ? textField(c, 'tail', 'bs-tail', 'Number of latest records', '', 'number')
              : html`${textField(c, 'rangeStart', 'bs-range-start', 'Range start', '', 'date', rangeError ? RANGE_ERROR_ID : '')}
                  ${textField(c, 'rangeEnd', 'bs-range-end', 'Range end', '', 'date', rangeError ? RANGE_ERROR_ID : '')}`}
          </div>
          ${rangeError
            ? html`<p class="bs-field-error" id=${RANGE_ERROR_ID} data-testid="bs-range-error">${rangeError}</p>`
            : nothing}
        </section>`
      : nothing;
  return html`<label class="bs-check">
      <input type="checkbox" id="bs-overwrite" .checked=${live(r.overwriteFile)}
        @change=${(e: Event) => {
          r.overwriteFile = (e.target as HTMLInputElement).checked;
          c.optionChanged();
          c.redraw();
        }} />
      <span>Overwrite existing file</span>
    </label>
    ${radios(c, 'bs-pull-method', 'Pull by', method, pullMethods(r.action), (v) => (s.pullMethod = v), true)}
    ${methodFields}
    ${records}`;
}

function optionStep(c: BundleSync): TemplateResult {
  const pull = isPull(c.state.request.action);
  return html`<section class="bs-panel">
    <h2 class="bs-panel__title" tabindex="-1" data-focus-heading>Option</h2>
    <p class="bs-panel__hint muted">Configure mirror file${pull ? ' and pull selection' : ''}.</p>
    <div class="bs-fields">${browseField(c, 'mirrorFile', 'bs-mirror-file', 'Mirror file')}</div>
    ${pull ? pullOptions(c) : nothing}
  </section>`;
}

function previewStep(c: BundleSync): TemplateResult {
  const p = c.state.preview;
  if (!p?.ok || !p.preview) {
    return html`<section class="bs-panel"><h2 class="bs-panel__title" tabindex="-1" data-focus-heading>Preview</h2><p class="muted">No preview loaded.</p></section>`;
  }
  const rows = previewRows(p.preview);
  return html`<section class="bs-panel" data-testid="bs-preview">
    <h2 class="bs-panel__title" tabindex="-1" data-focus-heading>Preview</h2>
    <h3 class="bs-section__title">Selected options</h3>
    <dl class="bs-summary">
      ${rows.map(([k, v]) => html`<dt>${k}</dt><dd data-testid=${`bs-preview-${k.toLowerCase().replace(/ /g, '-')}`}>${v}</dd>`)}
    </dl>
    ${p.preview.UploadList
      ? html`<h3 class="bs-section__title">Upload list</h3><pre class="bs-block" data-testid="bs-upload-list">${p.preview.UploadList}</pre>`
      : nothing}
  </section>`;
}

function resultStep(c: BundleSync): TemplateResult {
  const s = c.state;
  const res = s.result;
  if (s.running) {
    return html`<section class="bs-panel">
      <h2 class="bs-panel__title" tabindex="-1" data-focus-heading>Result</h2>
      ${busyText('Running orviksvc…')}
      <h3 class="bs-section__title">Command output</h3>
      ${liveOutputBox('bs-live-output', res?.output ?? '', 'Command output')}
    </section>`;
  }
  if (!res) return html`<section class="bs-panel"><h2 class="bs-panel__title" tabindex="-1" data-focus-heading>Result</h2><p class="muted">No result yet.</p></section>`;
  return html`<section class="bs-panel" data-testid="bs-result">
    <h2 class="bs-panel__title" tabindex="-1" data-focus-heading>Result</h2>
    ${res.ok && res.warning
      ? html`<p class="bs-verdict" data-testid="bs-verdict">${statusLight('warning', COMPLETED_WITH_WARNINGS)}<span>${COMPLETED_WITH_WARNINGS}</span></p>`
      : nothing}
    ${res.output
      ? html`<h3 class="bs-section__title">Command output</h3>${liveOutputBox('bs-output', res.output, 'Command output')}`
      : nothing}
    ${res.fileList
      ? html`<h3 class="bs-section__title">Pulled contents</h3><pre class="bs-block" data-testid="bs-file-list">${res.fileList}</pre>`
      : nothing}
    ${!res.output && !res.fileList ? html`<p class="muted">No output.</p>` : nothing}
    ${c.canExportReport() ? reportExportButton(c.report.for(res), () => void c.exportReport(), 'bundlesync') : nothing}
  </section>`;
}

function card(c: BundleSync): TemplateResult | typeof nothing {
  const k = pickCard(c.state);
  const base = { idPrefix: 'bundlesync' };
  switch (k.kind) {
    case 'run-failed':
      return html`${errorCard({
        ...base,
        testId: 'run-failed',
        title: 'BundleSync failed',
        errors: k.errors,
        message: k.message,
        preamble: k.errors.length > 0 && k.message ? k.message : undefined,
        rawOutput: k.output,
        outputVisible: k.output !== '',
      })}`;
    case 'run-warning':
      return html`${errorCard({
        ...base,
        testId: 'run-warning',
        title: COMPLETED_WITH_WARNINGS,
        variant: 'warning',
        errors: k.errors,
        message: k.errors.length > 0 ? undefined : COMPLETED_WITH_WARNINGS,
      })}`;
    case 'preview-failed':
      return html`${errorCard({ ...base, testId: 'preview-failed', title: 'Preview failed', errors: k.errors, message: k.message })}`;
    case 'mirror-exists':
      return html`${errorCard({
        ...base,
        testId: 'mirror-exists',
        variant: 'warning',
        errors: [
          {
            description: 'Mirror file already exists',
            message: 'Mirror file already exists — Please enable overwrite option',
            severity: 'warning',
          },
        ],
      })}`;
    case 'status':
      return html`${errorCard({
        ...base,
        testId: 'status-card',
        errors: k.errors,
        message: k.message,
        preamble: k.errors.length > 0 ? k.message : undefined,
      })}`;
    default:
      return nothing;
  }
}

function footer(c: BundleSync): TemplateResult {
  const s = c.state;
  const busy = c.busy;
  const spin = (kind: typeof busy, label: string) => (busy === kind ? html`${spinner()}<span>${label}</span>` : label);
  switch (s.step) {
    case 'action':
      return html`<button type="button" class="btn btn--primary" data-testid="bs-next" ?disabled=${busy !== ''}
        @click=${() => void c.next()}>${spin('next', 'Next →')}</button>`;
    case 'option':
      return html`<button type="button" class="btn" data-testid="bs-back" ?disabled=${busy !== ''} @click=${() => c.back()}>Back</button>
        <button type="button" class="btn btn--primary" data-testid="bs-preview" ?disabled=${busy !== ''}
          @click=${() => void c.preview()}>${spin('preview', 'Preview')}</button>`;
    case 'preview':
      return html`<button type="button" class="btn" data-testid="bs-back" ?disabled=${busy !== ''} @click=${() => c.back()}>Back</button>
        <button type="button" class="btn btn--primary" data-testid="bs-run" ?disabled=${busy !== '' || mirrorExists(s) || !s.preview?.ok}
          @click=${() => void c.run()}>Run</button>`;
    default:
      return html`<button type="button" class="btn btn--primary" data-testid="bs-done" ?disabled=${s.running}
        @click=${() => c.done()}>Done</button>`;
  }
}

export function bundleSyncView(c: BundleSync): TemplateResult {
  const s = c.state;
  const body =
    s.step === 'action' ? actionStep(c) : s.step === 'option' ? optionStep(c) : s.step === 'preview' ? previewStep(c) : resultStep(c);
  return pageFrame({
    title: TITLE,
    description: DESCRIPTION,
    helpText: HELP,
    testId: 'screen-bundlesync',
    home: { disabled: s.running, onKeep: () => c.home(false), onReset: () => c.home(true) },
    stepper: stepper(STEPS, s.step),
    body: html`${card(c)}${body}`,
    // While running, the result step's own busy line says so: once is enough.
    status: s.statusError || !s.status || s.running
      ? nothing
      : html`<span class="bs-status" data-testid="bs-status">${c.busy === 'preview' || s.running ? spinner() : nothing}${s.status}</span>`,
    footer: footer(c),
  });
}
