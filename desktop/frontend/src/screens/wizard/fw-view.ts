// The steps of the wizard's firmware update flow. Paths, RC values, tool output and
// the command line are bound as text only.
import { html, nothing, type TemplateResult } from 'lit-html';
import { busyTargetsNotice, watchBusyTargets } from '../../workflow/busy-targets';
import { live } from 'lit-html/directives/live.js';
import { typedValue } from '../../ui/typed-value';
import { loginPanel } from '../../login/index';
import { liveOutputBox } from '../../ui/live-output';
import { passwordBox } from '../../ui/password-box';
import { busyText } from '../../ui/spinner';
import { isBladeInterface } from '../../update/interfaces';
import {
  bundleChoices,
  forwardDisabled,
  rollbackDisabled,
  skipDependCheckDisabled,
  updateTargetDisabled,
  bundlesUnavailable,
} from '../../update/options';
import { BLADE_RETRY_HINT } from '../../update/fleet';
import { bundleAvailability, firmwareConfigGuide } from '../../update/views';
import { CONTINUING_NOTICE, INFO_CARD_TITLE, previewLight, runLight, severityCounts } from '../../workflow/model';
import { liveProgressTable } from '../../workflow/live-progress-view';
import { errorCards, lightHeading, lightOf, reportExportButton, selectedOptions, summaryCounts, targetTable } from '../../workflow/widgets';
import { fieldCount, isSourceSection, REPO_SOURCE, repoSourceField, sourceLabel, type RcField } from '../rc-setting/model';
import type { Wizard } from './frame';
import type { FirmwareFlow } from './fw-flow';
import type { OptionKey } from './fw-options';
import {
  CONTINUE_ACTION,
  CREATE_ACTION,
  IN_BAND_MODES,
  REDFISH_HI,
  cmmChoiceLabel,
  cmmChoices,
  identicalSkuNote,
  isLocalMode,
  modeLabel,
  offeredModes,
  rackConfigAllowed,
  systemListColumns,
  usesSystemList,
} from './fw-interface';
import { RC_NOT_LOADED, selectedSourceFor } from './fw-rc';
import { activeRequest, bladeSelected, confirmationOptions, currentOptions } from './fw-request';
import { CONSOLE_ID, checkField, choiceCard, fileField, heading, openConsole, textField } from './sanitize-view';

interface RadioChoice {
  value: string;
  label: string;
  disabled?: boolean;
}

function radioGroup(id: string, legend: string, choices: RadioChoice[], value: string, onChange: (v: string) => void, disabled = false): TemplateResult {
  return html`<fieldset class="wf-radio wf-radio--segmented" data-testid=${`field-${id}`} ?disabled=${disabled}>
    <legend>${legend}</legend>
    <div class="wf-radio__choices">
      ${choices.map(
        (c) => html`<label class="wf-radio__choice"><input type="radio" name=${`wz-${id}`} value=${c.value}
          .checked=${live(c.value === value)} ?disabled=${c.disabled ?? false} @change=${() => onChange(c.value)} /><span>${c.label}</span></label>`,
      )}
    </div>
  </fieldset>`;
}

const required = html`<span class="wz-required" aria-label="required">*</span>`;

function passwordField(id: string, label: string, value: string, onInput: (v: string) => void): TemplateResult {
  return html`<div class="wf-field" data-testid=${`field-${id}`}>
    <label class="wf-field__label" for=${id}>${label} ${required}</label>
    ${passwordBox({ id, value, autocomplete: 'off', onInput })}
  </div>`;
}

function requiredText(id: string, label: string, value: string, onInput: (v: string) => void): TemplateResult {
  return textField(id, `${label} *`, value, onInput);
}

// ---- Update Mode

function modeStep(f: FirmwareFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const fw = s.fw;
  const local = isLocalMode(s.updateMode);
  const cmm = fw.targetClass === 'cmm';
  const continuing = local && s.local.action === CONTINUE_ACTION;
  const blade = bladeSelected(s);
  const interfaces: RadioChoice[] = cmm
    ? cmmChoices(w.interfaceLists, fw.single).map((i) => ({ value: i, label: cmmChoiceLabel(i) }))
    : offeredModes({ targetClass: fw.targetClass, single: fw.single }).map((m) => ({ value: m, label: modeLabel(m) }));
  return html`${heading('Choose Update Mode')}
    <div class="wz-form">
      ${local
        ? nothing
        : html`${radioGroup('targetClass', 'Target class', [{ value: 'non-cmm', label: 'Non-CMM' }, { value: 'cmm', label: 'CMM' }], fw.targetClass, (v) =>
            f.setTargetClass(v === 'cmm' ? 'cmm' : 'non-cmm'),
          )}
          ${radioGroup('targets', 'Targets', [{ value: 'single', label: 'Single' }, { value: 'multi', label: 'Multiple' }], fw.single ? 'single' : 'multi', (v) =>
            f.setSingle(v === 'single'),
          )}`}
      ${radioGroup('interface', 'Interface', interfaces, cmm ? s.remote.remoteInterface : s.updateMode, (v) => (cmm ? f.setCmmInterface(v) : f.setMode(v)))}
      ${local
        ? html`${radioGroup('localInterface', 'Local interface', [{ value: 'Inband', label: 'Inband' }, { value: REDFISH_HI, label: 'Redfish HI' }], s.local.localInterface, (v) =>
            f.setLocalInterface(v),
          )}
          ${radioGroup(
            'action',
            'Action Selection',
            [
              { value: CREATE_ACTION, label: 'Create update session' },
              { value: CONTINUE_ACTION, label: 'Continue update session' },
            ],
            s.local.action,
            (v) => f.setAction(v),
          )}`
        : nothing}
      ${radioGroup(
        'scope',
        'Firmware scope',
        [
          { value: 'all', label: 'All firmware' },
          { value: 'individual', label: 'Individual components', disabled: blade },
        ],
        fw.individual ? 'individual' : 'all',
        (v) => f.setIndividual(v === 'individual'),
        continuing,
      )}
      ${blade ? html`<p class="wf-field__hint" data-testid="blade-note">Individual components are unavailable with Blade list interfaces.</p>` : nothing}
    </div>`;
}

// ---- Target Selection

function targetStep(f: FirmwareFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const local = isLocalMode(s.updateMode);
  const r = s.remote;
  const iface = local ? s.local.localInterface : r.remoteInterface;
  let body: TemplateResult;
  if (local) {
    body =
      s.local.localInterface === REDFISH_HI
        ? html`<p class="wf-hint">BMC credentials for the local machine's Redfish Host Interface.</p>
            ${requiredText('bmcUsername', 'BMC username', s.local.bmcUsername, (v) => f.updateLocal({ bmcUsername: v }))}
            ${passwordField('bmcPassword', 'BMC password', s.local.bmcPassword, (v) => f.updateLocal({ bmcPassword: v }))}`
        : html`<p class="wf-hint">No target credentials required for kernel in-band update.</p>`;
  } else if (usesSystemList(r.remoteInterface, s.fw.single)) {
    const note = identicalSkuNote(s.updateMode);
    const editButton = html`<button type="button" class="btn" data-testid="systemList-edit"
      @click=${() => void f.editSystemList(systemListColumns(r.remoteInterface))}>${r.systemList.trim() ? 'Edit' : 'New'}</button>`;
    body = html`${note ? html`<p class="wf-hint" data-testid="sku-note">${required} ${note}</p>` : nothing}
      ${fileField('systemList', 'System list file', r.systemList, (v) => f.updateRemote({ systemList: v }), () => void f.browse('systemList'), editButton)}
      ${isBladeInterface(r.remoteInterface)
        ? fileField('bladeList', 'Blade list file', r.bladeList, (v) => f.updateRemote({ bladeList: v }), () => void f.browse('bladeList'))
        : nothing}`;
  } else {
    const bmc = s.fw.targetClass === 'cmm' ? 'CMM' : 'BMC';
    const os = html`${requiredText('osIp', 'OS IP', r.osIp, (v) => f.updateRemote({ osIp: v }))}
      ${requiredText('osUsername', 'OS username', r.osUsername, (v) => f.updateRemote({ osUsername: v }))}
      ${passwordField('osPassword', 'OS password', r.osPassword, (v) => f.updateRemote({ osPassword: v }))}`;
    const bmcCreds = html`${requiredText('bmcUsername', `${bmc} username`, r.bmcUsername, (v) => f.updateRemote({ bmcUsername: v }))}
      ${passwordField('bmcPassword', `${bmc} password`, r.bmcPassword, (v) => f.updateRemote({ bmcPassword: v }))}`;
    const bmcIp = requiredText('bmcIp', `${bmc} IP`, r.bmcIp, (v) => f.updateRemote({ bmcIp: v }));
    if (s.updateMode === 'Remote-INB') body = os;
    else if (s.updateMode === 'Remote-RHI') body = html`${bmcCreds}${os}`;
    else if (r.remoteInterface === 'No specific interface') body = html`${bmcIp}${bmcCreds}${os}`;
    else body = html`${bmcIp}${bmcCreds}`;
  }
  return html`${heading('Target Selection')}
    <p class="wz-interface" data-testid="resolved-interface">Interface: ${iface} ${local ? '(local)' : '(remote)'}</p>
    <div class="wz-form">${body}</div>`;
}

// ---- Configuration

function rcField(f: FirmwareFlow, field: RcField, choices?: string[], labelOf?: (v: string) => string): TemplateResult {
  const id = `rc-${field.path.replace(/[^A-Za-z0-9_-]/g, '_')}`;
  const shown = field.value.trim() || (field.defaultVal ?? '');
  const options = choices ?? field.options ?? [];
  const failed = f.rc.failed.get(field.path);
  return html`<div class="wf-field ${failed ? 'is-invalid' : ''}" data-testid=${`rc-field-${field.label}`}>
    <label class="wf-field__label" for=${id}>${field.label}${field.required ? ' *' : ''}</label>
    ${options.length > 0
      ? html`<select class="input" id=${id} @change=${(e: Event) => f.rc.setField(field.path, (e.target as HTMLSelectElement).value)}>
          ${options.map((o) => html`<option value=${o} ?selected=${o === shown}>${labelOf ? labelOf(o) : o}</option>`)}
        </select>`
      : html`<input class="input" type="text" id=${id} spellcheck="false" .value=${typedValue(shown)}
          @change=${(e: Event) => f.rc.setField(field.path, (e.target as HTMLInputElement).value)} />`}
    ${field.hint ? html`<p class="wf-field__hint">${field.hint}</p>` : nothing}
    ${failed
      ? html`<p class="wz-field-error" role="alert">${failed.error}</p>
          <div class="wz-field-actions">
            <button type="button" class="btn btn--small" data-testid="rc-field-retry" @click=${() => f.rc.retryField(field.path)}>Retry</button>
            <button type="button" class="btn btn--small" data-testid="rc-field-revert" @click=${() => f.rc.revertField(field.path)}>Revert</button>
          </div>`
      : nothing}
  </div>`;
}

function block(id: string, title: string, body: TemplateResult): TemplateResult {
  return html`<details class="wf-collapse" data-testid=${id}><summary>${title}</summary><div class="wz-form">${body}</div></details>`;
}

function configStep(f: FirmwareFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const fw = s.fw;
  const inband = IN_BAND_MODES.includes(s.updateMode);
  const sections = fw.rcSections;
  const selected = selectedSourceFor(fw.repoMode, sections);
  const sourceField = repoSourceField(sections);
  const sourceSection = sections.find((sec) => isSourceSection(sec.name) && sourceSectionValue(sec.name) === selected);
  const guided = sections
    .filter((sec) => !isSourceSection(sec.name))
    .map((sec) => ({ name: sec.name, fields: sec.fields.filter((x) => x.label !== REPO_SOURCE) }))
    .filter((sec) => sec.fields.length > 0);
  const cards = [
    { value: 'Online', title: 'Online', text: 'Download bundles from the online repository.' },
    { value: 'Offline', title: 'Offline', text: 'Use a local or offline repository source.' },
    { value: 'OnPrem', title: 'On-Prem', text: 'Use a self-hosted proxy repository.' },
  ];
  const sourceChoices = (sourceField?.options?.length ? sourceField.options : ['0', '1', '2']).filter((v) => !(s.updateMode === 'In-Band' && v === '0'));
  return html`${heading('Configuration File', 'Review each configuration section before continuing. Changes are saved to the RC file when you continue.')}
    <div class="wz-form">
      ${fileField('rcFile', 'RC file', s.remote.rcFile, (v) => f.setRcPath(v), () => void f.browseRc())}
    </div>
    ${f.rc.loading ? busyText('Loading RC settings…') : nothing}
    <section class="wf-section" data-testid="repo-type">
      <h3 class="wf-subheading">Repository type</h3>
      ${s.updateMode === 'In-Band'
        ? html`<p class="wf-hint" data-testid="online-note">${required} In-Band does not support the Online repository type.</p>`
        : inband
          ? html`<p class="wf-hint" data-testid="online-note">${required} Remote-INB and Remote-RHI do not support the Online repository type.</p>`
          : nothing}
      <div class="wz-cards wz-cards--three">
        ${cards.map((c) =>
          choiceCard({
            id: `repo-${c.value}`,
            title: c.title,
            text: c.text,
            selected: fw.repoMode === c.value,
            disabled: sections.length === 0 || (c.value === 'Online' && inband),
            onClick: () => f.rc.chooseRepoType(c.value),
          }),
        )}
      </div>
    </section>
    ${sections.length === 0
      ? f.rc.loading
        ? nothing
        : html`<div class="wz-callout" data-testid="rc-not-loaded" role="note">
            <p>${RC_NOT_LOADED}</p>
            <button type="button" class="btn" data-testid="rc-retry" @click=${() => void f.rc.load()}>Retry loading RC settings</button>
          </div>`
      : html`<section class="wf-section" data-testid="repo-settings">
            <h3 class="wf-subheading">Repository settings</h3>
            ${sourceField ? rcField(f, { ...sourceField, label: 'Repository source', value: selected }, sourceChoices, sourceLabel) : nothing}
            ${block('source-block', `${sourceLabel(selected)} (${fieldCount(sourceSection?.fields.length ?? 0)})`, html`${(sourceSection?.fields ?? []).map((x) => rcField(f, x))}`)}
          </section>
          <section class="wf-section" data-testid="guided-rc">
            <h3 class="wf-subheading">Guided RC settings</h3>
            ${guided.length === 0
              ? html`<p class="muted">No additional RC settings for this repository mode.</p>`
              : guided.map((sec) => block(`rc-section-${sec.name}`, `${sec.name} (${sec.fields.length} fields)`, html`${sec.fields.map((x) => rcField(f, x))}`))}
          </section>`}`;
}

const SOURCE_SECTIONS: Record<string, string> = { 'Source - gitea': '0', 'Source - backend proxy server': '1', 'Source - mirror': '2' };
function sourceSectionValue(name: string): string {
  return SOURCE_SECTIONS[name] ?? '';
}

// ---- Backend Login

function loginStep(f: FirmwareFlow, w: Wizard): TemplateResult {
  const fw = w.s.fw;
  const auth = w.auth;
  return loginPanel({
    ids: { username: 'wz-login-user', password: 'wz-login-password', rcFile: 'wz-login-rc' },
    username: auth?.loggedIn ? (auth.username ?? '') : fw.loginUser,
    password: fw.loginPassword,
    rcFile: w.s.remote.rcFile,
    loggedIn: auth?.loggedIn === true,
    signedInUser: auth?.username ?? '',
    signedInRole: auth?.role ?? '',
    title: 'Backend Login',
    onPrem: true,
    onInput: (field, value) => f.setLoginField(field, value),
    onBrowse: () => void f.browseRc(),
    onSubmit: () => void f.login(),
  });
}

// ---- Update Options

function optionsStep(f: FirmwareFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const fw = s.fw;
  const r = activeRequest(s);
  const o = currentOptions(s);
  const local = isLocalMode(s.updateMode);
  const blade = bladeSelected(s);
  const unavailable = bundlesUnavailable(o);
  const check = (key: OptionKey, label: string, checked: boolean, disabled = false) => html`<div class="wf-field" data-testid=${`field-${key}`}>
    <label class="wf-check"><input type="checkbox" id=${`wz-${key}`} .checked=${live(checked)} ?disabled=${disabled}
      @change=${(e: Event) => f.options.setOption(key, (e.target as HTMLInputElement).checked)} /><span>${label}</span></label>
  </div>`;
  // Named by what it chooses; the placeholder is only the empty choice's text.
  const bundleSelect = (key: 'rollbackVersion' | 'updateTargetVersion', placeholder: string, disabled: boolean) => html`<select class="input"
      data-testid=${`select-${key}`} aria-label=${key === 'rollbackVersion' ? 'Rollback bundle' : 'Update target bundle'} ?disabled=${disabled}
      @change=${(e: Event) => f.options.setBundleChoice(key, (e.target as HTMLSelectElement).value)}>
      ${bundleChoices({ bundleIds: fw.bundleIds }).map(
        (id) => html`<option value=${id} ?selected=${id === r[key]}>${id || placeholder}</option>`,
      )}
    </select>`;
  const rack = rackConfigAllowed(fw.targetClass, s.remote.remoteInterface) && !local;
  const rackButton = html`<button type="button" class="btn" data-testid="rackCfg-edit" @click=${() => void f.editRackConfig()}>
    ${s.remote.rackCfg.trim() ? 'Edit' : 'New'}</button>`;
  const loadReq = {
    bundleLoadStatus: fw.bundle.status,
    bundleIds: fw.bundleIds,
    bundleLoadError: fw.bundle.error,
    bundleLoadErrors: fw.bundle.errors,
    bundleLoadOutput: fw.bundle.output,
  };
  return html`${heading('Update Options', 'The selected options will be used for the real update. Some options are adjusted during dry-run validation.')}
    <div class="wz-options">
      <div class="wz-form">
        ${fw.bundle.status === 'loading'
          ? html`<div class="upd-banner" role="status" data-testid="bundle-banner">
              ${busyText(fw.bundle.phase || 'Loading available bundles…')}
              <small>Typically takes 5–10 seconds. You can configure the options below while waiting.</small>
            </div>`
          : bundleAvailability(loadReq, { idPrefix: 'wz-bundles', retryId: 'retry-bundles', title: 'Unable to load bundles', busy: w.busy(), onRetry: () => void f.options.startBundleLoad() })}
        <section class="wf-section"><h3 class="wf-subheading">Execution</h3>
          ${check('reboot', 'Reboot after update', r.reboot)}
          ${local ? nothing : check('powerOnCheck', 'Acknowledge to power on system', s.remote.powerOnCheck)}
        </section>
        <section class="wf-section"><h3 class="wf-subheading">Update checks</h3>
          ${o.isBundle
            ? html`${check('forward', 'Forward update', o.forward, forwardDisabled(o))}
                ${check('skipCurpkgCheck', 'Skip current package check', o.skipCurpkgCheck, !o.isBundle)}`
            : check('skipDependCheck', 'Skip dependency check', o.skipDependCheck, skipDependCheckDisabled(o))}
        </section>
        <section class="wf-section"><h3 class="wf-subheading">Target selection</h3>
          ${blade
            ? nothing
            : html`${check('enableRollback', 'Rollback', o.enableRollback, rollbackDisabled(o))}
                ${bundleSelect('rollbackVersion', 'Select rollback bundle', !o.enableRollback || unavailable)}`}
          ${o.isBundle
            ? nothing
            : html`${check('enableUpdateTarget', 'Update target', o.enableUpdateTarget, updateTargetDisabled(o))}
                ${bundleSelect('updateTargetVersion', 'Select target bundle', !o.enableUpdateTarget || unavailable)}`}
        </section>
        ${rack
          ? html`<section class="wf-section"><h3 class="wf-subheading">Advanced</h3>
              ${fileField('rackCfg', 'Rack config file', s.remote.rackCfg, (v) => f.updateRemote({ rackCfg: v }), () => void f.browse('rackCfg'), rackButton)}
              <p class="wf-field__hint">Optional. Only for Non-CMM OOB and (Multi) OOB.</p>
            </section>`
          : nothing}
      </div>
      <aside class="wz-aside" data-testid="option-rules">
        <h3 class="wf-subheading">Option rules</h3>
        <ul>
          <li>Bundle updates support Forward update and Skip current package check.</li>
          <li>Individual updates support Skip dependency check; Forward update is unavailable.</li>
          <li>Forward update, Rollback, and Update target cannot be combined.</li>
          <li>Skip dependency check cannot be combined with Rollback.</li>
          <li>Rack config file appears only for Non-CMM OOB and (Multi) OOB.</li>
        </ul>
      </aside>
    </div>`;
}

// ---- Components

function componentsStep(f: FirmwareFlow, w: Wizard): TemplateResult {
  const s = w.s;
  const fw = s.fw;
  const r = activeRequest(s);
  const loading = fw.firmwareConfigStatus === 'loading';
  let body: TemplateResult;
  if (fw.firmwareSource === 'fetch') {
    const types = Object.keys(r.firmwareList);
    body = html`<p class="wf-hint">Fetch firmware list for individual component update.</p>
      <button type="button" class="btn" data-testid="fetch-firmware" ?disabled=${fw.fetching} @click=${() => void f.components.fetchFirmware()}>
        ${fw.fetching ? 'Fetching…' : 'Fetch Firmware List'}</button>
      <div class="wz-checks" data-testid="firmware-list">
        ${types.map((t) => checkField(`fw-${t}`, t, r.firmwareList[t] === true, (on) => f.components.toggleFirmware(t, on)))}
      </div>`;
  } else {
    const editButton = html`<button type="button" class="btn" data-testid="firmwareCfg-edit" ?disabled=${loading}
      @click=${() => void f.components.editFirmwareConfig()}>${r.firmwareCfg.trim() ? 'Edit' : 'New'}</button>`;
    const rows = fw.firmwareConfigRows;
    body = html`<div class="wf-field" data-testid="field-firmwareCfg">
        <label class="wf-field__label" for="firmwareCfg">Firmware config file</label>
        <div class="wz-file-row">
          <div class="browse-box">
            <input class="input" type="text" id="firmwareCfg" spellcheck="false" .value=${typedValue(r.firmwareCfg)} ?disabled=${loading}
              @change=${(e: Event) => f.components.setFirmwareConfigPath((e.target as HTMLInputElement).value)} />
            <button type="button" class="btn" data-testid="firmwareCfg-browse" ?disabled=${loading} @click=${() => void f.components.browseFirmwareConfig()}>Browse</button>
          </div>
          ${editButton}
        </div>
      </div>
      ${firmwareConfigGuide()}
      ${loading
        ? html`<p class="muted">Loading firmware config…</p>`
        : rows.length === 0
          ? html`<p class="muted" data-testid="no-tasks">No firmware tasks loaded.</p>`
          : html`<table class="wf-table" data-testid="firmware-config-table">
              <thead><tr><th>Firmware Type</th><th>Index</th><th>Product Part Number</th><th>PCB Revision</th></tr></thead>
              <tbody>${rows.map((x) => html`<tr><td>${x.firmwareType}</td><td>${x.firmwareIndex}</td><td class="mono">${x.productPartNumber}</td><td>${x.pcbRevision}</td></tr>`)}</tbody>
            </table>`}`;
  }
  return html`${heading('Component Selection')}
    ${radioGroup('firmwareSource', 'Firmware source', [{ value: 'fetch', label: 'Fetch firmware' }, { value: 'config', label: 'Load from file' }], fw.firmwareSource, (v) =>
      f.components.setFirmwareSource(v === 'config' ? 'config' : 'fetch'),
    )}
    <div class="wz-form">${body}</div>`;
}

// ---- Confirmation and Result

/**
 * Whether the step shows a table of each system: the failure's cards then stand
 * below it, since they point at it ("See the status of each system above.").
 */
export function cardsBelowTable(w: Wizard): boolean {
  const s = w.s;
  if (s.fwStep === 'confirm') return !s.previewInProgress && (s.preview?.targets ?? []).length > 0;
  if (s.fwStep === 'result') return !s.running && (s.runResult?.targets ?? []).length > 0;
  return false;
}

type Cards = TemplateResult | typeof nothing;

function runResultBlock(f: FirmwareFlow, w: Wizard, withNext: boolean, cards: Cards = nothing): TemplateResult {
  const s = w.s;
  const r = s.runResult!;
  const consoleText = s.fw.lastRunConsole || s.liveRunOutput || r.output || '';
  // After a partial failure the primary step acts on the failed systems only.
  const retryFailed = f.retryFailedCount();
  const busy = s.running || f.confirm.runStarting;
  const next = r.ok
    ? html`<button type="button" class="btn btn--primary" data-testid="back-home" @click=${() => w.backToHome()}>Back to Wizard home</button>
        ${consoleText ? html`<button type="button" class="btn" data-testid="next-console" @click=${openConsole}>View console output</button>` : nothing}
        <button type="button" class="btn" data-testid="run-another" @click=${() => w.runAnother()}>Run another system</button>`
    : html`${retryFailed > 0 && f.bladeRun() ? html`<p class="wf-hint" data-testid="retry-failed-hint">${BLADE_RETRY_HINT}</p>` : nothing}
        ${retryFailed > 0
          ? html`<button type="button" class="btn btn--primary" data-testid="retry-failed" ?disabled=${busy} @click=${() => void f.retryFailed()}>Retry failed systems (${retryFailed})</button>`
          : nothing}
        <button type="button" class=${retryFailed > 0 ? 'btn' : 'btn btn--primary'} data-testid="retry-run" ?disabled=${busy} @click=${() => void f.retryRun()}>Retry</button>
        <button type="button" class="btn" data-testid="review-settings" @click=${() => w.back()}>Review settings</button>
        ${consoleText ? html`<button type="button" class="btn" data-testid="next-console" @click=${openConsole}>View console output</button>` : nothing}`;
  const infos = r.ok ? (r.errors ?? []).filter((x) => String(x.severity ?? '').toLowerCase() === 'info') : [];
  return html`<div class="wf-result" data-testid="wz-result" data-state=${r.ok ? 'ok' : 'failed'}>
    ${lightHeading(lightOf(runLight(r)), 'Update Result', 'result-heading')}
    ${r.continuing || infos.length > 0
      ? html`<div class="wf-notice" data-testid="result-notice">
          ${r.continuing ? html`<p class="wf-hint wf-hint--info" role="status" data-testid="continuing-notice">${CONTINUING_NOTICE}</p>` : nothing}
          ${infos.length > 0 ? errorCards([{ kind: 'info', title: INFO_CARD_TITLE, errors: infos, rawOutput: '' }], 'wz-result') : nothing}
        </div>`
      : nothing}
    ${summaryCounts(severityCounts(r))}
    ${targetTable(r.targets, { openConsole, redraw: () => w.redraw() })}
    ${cards}
    ${f.confirm.canExportReport() ? reportExportButton(f.confirm.report.for(r), () => void f.confirm.exportReport(), 'wizard') : nothing}
    ${consoleText
      ? html`<details class="wf-collapse" id=${CONSOLE_ID} data-testid="console-section">
          <summary>Console output</summary>${liveOutputBox('wz-console', consoleText, 'Console output')}
        </details>`
      : nothing}
    ${withNext
      ? html`<section class="wf-section wf-next" data-testid="next-steps">
          <h3 class="wf-subheading">Next steps</h3>
          <div class="wf-next__actions">${next}</div>
        </section>`
      : nothing}
  </div>`;
}

function confirmStep(f: FirmwareFlow, w: Wizard, cards: Cards): TemplateResult {
  const s = w.s;
  const p = s.preview;
  const local = isLocalMode(s.updateMode);
  const current = f.confirm.previewArmed() || (!!p && s.fw.previewRequest === f.confirm.snapshot());
  if (p?.ok) watchBusyTargets(p, () => w.redraw(), undefined, () => w.s.preview === p);
  let previewBlock: TemplateResult | typeof nothing = nothing;
  if (s.previewInProgress) {
    previewBlock = html`<section class="wf-section" data-testid="dry-run-live">
      <h3 class="wf-subheading">Dry-run validation</h3>
      ${busyText('This may take 30–60 seconds.')}
      ${liveOutputBox('wz-preview-live', s.livePreviewOutput, 'Dry-run validation')}
    </section>`;
  } else if (!p) {
    previewBlock = html`<p class="wf-hint" data-testid="no-preview">Review the configuration, then run a dry-run before the firmware update.</p>`;
  } else {
    const out = p.preview ?? '';
    const extra = p.error && !out.includes(p.error) && !s.statusError ? `\n${p.error}` : '';
    previewBlock = html`<details class="wf-collapse" data-testid="dry-run-section" ?open=${!s.runResult}>
      <summary>Dry-run validation</summary>
      ${current ? nothing : html`<p class="wf-hint" data-testid="preview-stale">Settings changed since this dry run. Run the dry run again before updating.</p>`}
      ${local ? nothing : lightHeading(lightOf(previewLight(p)), previewLight(p).label, 'preview-light')}
      <pre class="live-output" tabindex="0" role="log" aria-label="Dry-run validation" data-testid="preview-output">${out}${extra}</pre>
    </details>`;
    // What the dry run found for each system stands where the user decides, not in a closed section.
    if ((p.targets ?? []).length > 0) {
      previewBlock = html`<section class="wf-section" data-testid="preview-targets">
          <h3 class="wf-subheading">Status of each system</h3>
          ${targetTable(p.targets, { redraw: () => w.redraw(), testId: 'preview-target-table' })}
        </section>
        ${cards}
        ${previewBlock}`;
    }
  }
  const notice = f.confirm.retryNotice();
  return html`${heading('Pre-update Confirmation')}
    ${notice ? html`<p class="wf-hint" data-testid="retry-notice">${notice}</p>` : nothing}
    ${selectedOptions(confirmationOptions(s))}
    ${p?.ok && !s.running ? busyTargetsNotice(p) : nothing}
    ${previewBlock}
    ${s.running && !local
      ? html`<section class="wf-section" data-testid="run-live">
          <h3 class="wf-subheading">Update progress</h3>
          <p class="wf-hint">Firmware updates may take several minutes.</p>
          ${f.confirm.progress
            ? html`${liveProgressTable(f.confirm.progress)}
                <details class="wf-collapse" data-testid="live-output-section">
                  <summary>Update output</summary>${liveOutputBox('wz-run-live', s.liveRunOutput, 'Update progress')}
                </details>`
            : liveOutputBox('wz-run-live', s.liveRunOutput, 'Update progress')}
        </section>`
      : nothing}
    ${s.runResult && !s.running ? runResultBlock(f, w, false) : nothing}
    ${p?.command
      ? html`<details class="wf-collapse" data-testid="command-section">
          <summary>Command</summary>
          <pre class="mono wf-argv" data-testid="preview-command">${p.command}</pre>
        </details>`
      : nothing}`;
}

function resultStep(f: FirmwareFlow, w: Wizard, cards: Cards): TemplateResult {
  const s = w.s;
  if (s.running) {
    return html`<div class="wf-result" data-testid="wz-result" data-state="running">
      <h2 class="wz-step-title" tabindex="-1" data-focus-heading data-testid="step-title">Running update</h2>
      ${busyText('Applying firmware update via orviksvc…')}
      <p class="wf-hint">This operation cannot be interrupted and may take several minutes.</p>
      <h3 class="wf-subheading">Update output</h3>
      ${liveOutputBox('wz-run-live', s.liveRunOutput, 'Update output')}
    </div>`;
  }
  if (!s.runResult) return html`${heading('Update Result')}<p class="muted">No result yet.</p>`;
  return runResultBlock(f, w, true, cards);
}

/** The step's body; `cards` are the failure's cards when `cardsBelowTable` places them in it. */
export function firmwareBody(w: Wizard, f: FirmwareFlow, cards: Cards = nothing): TemplateResult {
  switch (w.s.fwStep) {
    case 'mode':
      return modeStep(f, w);
    case 'target':
      return targetStep(f, w);
    case 'config':
      return configStep(f, w);
    case 'backend-login':
      return loginStep(f, w);
    case 'options':
      return optionsStep(f, w);
    case 'components':
      return componentsStep(f, w);
    case 'confirm':
      return confirmStep(f, w, cards);
    case 'result':
      return resultStep(f, w, cards);
  }
}
