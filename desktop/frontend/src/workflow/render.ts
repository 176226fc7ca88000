// Draws a workflow view from its engine: header, stepper, the step's body, error
// cards, status line and footer buttons.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { typedValue } from '../ui/typed-value';
import { browseBox } from '../ui/browse-box';
import { busyText } from '../ui/spinner';
import { dropdown } from '../ui/dropdown';
import { pickFile } from '../ui/file-picker';
import { errorText } from '../ui/facade';
import { liveOutputBox } from '../ui/live-output';
import { pageFrame } from '../ui/page';
import { passwordBox } from '../ui/password-box';
import { stepper } from '../ui/stepper';
import { requiredMark } from '../ui/required';
import { tooltip } from '../ui/tooltip';
import { DISK_RESULT_ACTION, diskResultTable, focusDiskResult, hasFailedDisks } from './disk-results';
import type { CardAction } from '../ui/error-card-model';
import { busyTargetsNotice } from './busy-targets';
import type { WorkflowEngine } from './engine';
import { liveProgressTable } from './live-progress-view';
import {
  CONTINUING_NOTICE,
  choices,
  errorCardPlan,
  listOutcome,
  firmwareChoices,
  nextSteps,
  previewLight,
  radioValue,
  resolve,
  runGate,
  runLight,
  runWords,
  sameRunKind,
  settingsChanged,
  severityCounts,
} from './model';
import type { FieldDef, Req } from './types';
import { errorCards, lightHeading, lightOf, reportExportButton, summaryCounts, targetTable } from './widgets';
import { INFO_CARD_TITLE } from './model';

/** Opens the console section of the view and brings it into sight. */
export function openConsole(rootId: string): void {
  const section = document.getElementById(`${rootId}-console-section`);
  if (!(section instanceof HTMLDetailsElement)) return;
  section.open = true;
  section.scrollIntoView({ block: 'start', behavior: 'smooth' });
}

// ---- form ----

function labelOf(f: FieldDef, req: Req): TemplateResult {
  const text = resolve(f.label, req, f.id);
  const required = resolve(f.required, req, false);
  return html`${text}${required ? requiredMark('wf-required') : nothing}`;
}

/** The message of a required field left empty, which the field names as its description. */
function errorOf(e: WorkflowEngine, f: FieldDef): TemplateResult | typeof nothing {
  return e.s.invalidField === f.id
    ? html`<p class="wf-field__error" id=${`${f.id}-error`} data-testid="field-error">${e.s.status}</p>`
    : nothing;
}

function hintOf(f: FieldDef): TemplateResult | typeof nothing {
  return f.hint ? html`<p class="wf-field__hint">${f.hint}</p>` : nothing;
}

function fieldTemplate(e: WorkflowEngine, f: FieldDef): TemplateResult {
  const req = e.s.req;
  const kind = f.kind ?? 'text';
  const disabled = (f.disabled?.(req) ?? false) || e.s.formBusy;
  const value = req[f.id];
  const commit = (v: unknown) => e.setField(f.id, v, { commit: true });
  const typing = (v: unknown) => e.setField(f.id, v, { commit: false });
  const onChange = () => e.setField(f.id, e.s.req[f.id], { commit: true });
  const testId = `field-${f.id}`;
  const required = resolve(f.required, req, false);
  const errorId = e.s.invalidField === f.id ? `${f.id}-error` : undefined;
  switch (kind) {
    case 'html':
      return html`<div class="wf-field" data-testid=${testId}>${f.html?.(req) ?? nothing}</div>`;
    case 'checkbox':
      return html`<div class="wf-field" data-testid=${testId}>
        <label class="wf-check"><input type="checkbox" id=${f.id} .checked=${live(value === true)} ?disabled=${disabled}
          @change=${(ev: Event) => commit((ev.target as HTMLInputElement).checked)} /><span>${labelOf(f, req)}</span></label>
        ${hintOf(f)}
      </div>`;
    case 'radio': {
      const current = String(value ?? '');
      const name = `${e.cfg.rootId}-${f.id}`;
      return html`<fieldset class="wf-radio ${f.variant === 'segmented' ? 'wf-radio--segmented' : ''}" data-testid=${testId}
        id=${f.id} ?disabled=${disabled}>
        ${f.label === undefined ? nothing : html`<legend>${labelOf(f, req)}</legend>`}
        <div class="wf-radio__choices">
          ${choices(f, req).map(
            (c) => html`<label class="wf-radio__choice"><input type="radio" name=${name} value=${c.value}
              .checked=${live(current === c.value)}
              @change=${(ev: Event) => commit(radioValue((ev.target as HTMLInputElement).value, e.cfg.initial[f.id]))} />
              <span>${c.label}</span></label>`,
          )}
        </div>
        ${hintOf(f)}
      </fieldset>`;
    }
    case 'select':
      return html`<div class="wf-field" data-testid=${testId}>
        <label class="wf-field__label" for=${`${f.id}-button`}>${labelOf(f, req)}</label>
        ${dropdown({ id: f.id, value: String(value ?? ''), options: choices(f, req), disabled, label: resolve(f.label, req, f.id), onChange: commit })}
        ${hintOf(f)}
      </div>`;
    case 'password':
      return html`<div class="wf-field" data-testid=${testId} @change=${onChange}>
        <label class="wf-field__label" for=${f.id}>${labelOf(f, req)}</label>
        ${passwordBox({ id: f.id, value: String(value ?? ''), placeholder: f.placeholder, disabled, required, errorId, onInput: typing })}
        ${errorOf(e, f)}${hintOf(f)}
      </div>`;
    case 'file':
      return html`<div class="wf-field" data-testid=${testId} @change=${onChange}>
        <label class="wf-field__label" for=${f.id}>${labelOf(f, req)}</label>
        ${browseBox({
          id: f.id,
          value: String(value ?? ''),
          placeholder: f.placeholder,
          disabled,
          required,
          errorId,
          onInput: typing,
          onBrowse: async () => {
            try {
              const path = await pickFile({ mode: 'open', kind: f.fileKind ?? 'any' });
              if (path !== undefined) {
                commit(path);
                e.svc.draw();
              }
            } catch (err) {
              e.view.setStatus(errorText(err), true);
            }
          },
        })}
        ${errorOf(e, f)}${hintOf(f)}
      </div>`;
    case 'firmware-list': {
      const fw = firmwareChoices(value, e.s.formBusy);
      return html`<fieldset class="wf-firmware" data-testid=${testId} id=${f.id}>
        <legend>${labelOf(f, req)}</legend>
        ${fw.message
          ? html`<p class="muted">${fw.message}</p>`
          : fw.names.map(
              (n) => html`<label class="wf-check"><input type="checkbox" data-firmware=${n.name} .checked=${live(n.checked)}
                ?disabled=${disabled}
                @change=${(ev: Event) =>
                  commit({ ...(e.s.req[f.id] as Record<string, boolean>), [n.name]: (ev.target as HTMLInputElement).checked })} />
                <span>${n.name}</span></label>`,
            )}
        ${hintOf(f)}
      </fieldset>`;
    }
    default:
      return html`<div class="wf-field" data-testid=${testId}>
        <label class="wf-field__label" for=${f.id}>${labelOf(f, req)}</label>
        <input class="input" type="text" id=${f.id} name=${f.id} .value=${typedValue(String(value ?? ''))} spellcheck="false"
          placeholder=${f.placeholder ?? nothing} ?disabled=${disabled} aria-required=${required ? 'true' : nothing}
          aria-invalid=${errorId ? 'true' : nothing} aria-describedby=${errorId ?? nothing}
          @input=${(ev: Event) => typing((ev.target as HTMLInputElement).value)} @change=${onChange} />
        ${errorOf(e, f)}${hintOf(f)}
      </div>`;
  }
}

function formFields(e: WorkflowEngine): TemplateResult[] {
  const drawn = e.drawnFields();
  const out: TemplateResult[] = [];
  const groups = new Set<string>();
  for (const f of drawn) {
    if (!f.group) {
      out.push(fieldTemplate(e, f));
      continue;
    }
    if (groups.has(f.group)) continue;
    groups.add(f.group);
    const members = drawn.filter((m) => m.group === f.group);
    out.push(html`<fieldset class="wf-group"><legend>${f.group}</legend>${members.map((m) => fieldTemplate(e, m))}</fieldset>`);
  }
  return out;
}

function formBody(e: WorkflowEngine): TemplateResult {
  const steps = e.formSteps();
  const step = steps[e.s.formStepIdx];
  const heading = step?.label ?? e.cfg.steps?.[0]?.label ?? 'Options';
  // Enter in a text box moves on, as Next or Preview would.
  const onKey = (ev: KeyboardEvent) => {
    const t = ev.target;
    if (ev.key !== 'Enter' || ev.isComposing || !(t instanceof HTMLInputElement)) return;
    if (t.type !== 'text' && t.type !== 'password') return;
    ev.preventDefault();
    if (e.s.formStepIdx >= steps.length - 1) void e.preview();
    else void e.next();
  };
  return html`<div class="wf-form" data-testid="wf-form" data-step=${step?.id ?? 'form'} @keydown=${onKey}>
    <h2 class="wf-heading" tabindex="-1" data-focus-heading>${heading}</h2>
    ${step?.hint ? html`<p class="wf-hint">${step.hint}</p>` : nothing}
    ${e.cfg.formBanner?.(e.s.req) ?? nothing}
    ${e.s.formBusy ? busyText(e.s.status || 'Loading…') : nothing}
    ${formFields(e)}
  </div>`;
}

// ---- preview and result ----

function collapsible(id: string, summary: string, body: TemplateResult, open: boolean, testId: string): TemplateResult {
  return html`<details class="wf-collapse" id=${id} ?open=${open} data-testid=${testId}>
    <summary>${summary}</summary>${body}
  </details>`;
}

function tableOptions(e: WorkflowEngine) {
  return { hideInstruction: e.cfg.hideInstruction, openConsole: () => openConsole(e.cfg.rootId), redraw: () => e.svc.draw() };
}

function previousAttempt(e: WorkflowEngine): TemplateResult | typeof nothing {
  const r = e.s.runResult;
  // A run of another kind (a disk-list generation before an erase) is not this one's attempt.
  if (!r || !sameRunKind(e.cfg, e.s)) return nothing;
  const id = e.cfg.rootId;
  const words = runWords(e.cfg, e.s.req);
  return html`<section class="wf-section wf-previous" data-testid="previous-attempt">
    ${lightHeading(lightOf(runLight(r, words)), words.previous)}
    ${settingsChanged(e.s) ? html`<p class="wf-hint wf-hint--warning">${words.changed}</p>` : nothing}
    ${summaryCounts(severityCounts(r))}
    ${targetTable(r.targets, tableOptions(e))}
    ${collapsible(`${id}-console-section`, 'Console output', liveOutputBox(`${id}-console`, e.s.lastRunConsoleOutput, 'Console output'), false, 'console-section')}
  </section>`;
}

function previewBody(e: WorkflowEngine): TemplateResult {
  const s = e.s;
  const id = e.cfg.rootId;
  if (s.previewInProgress) {
    return html`<div class="wf-preview" data-testid="wf-preview" data-state="running">
      <h2 class="wf-heading" tabindex="-1" data-focus-heading>Preview</h2>
      ${s.notice ? html`<p class="wf-hint" data-testid="retry-notice">${s.notice}</p>` : nothing}
      ${busyText('Running dry-run (no firmware update)…')}
      <h3 class="wf-subheading">Dry-run output</h3>
      ${liveOutputBox(`${id}-live`, s.liveOutput, 'Dry-run output')}
    </div>`;
  }
  const p = s.preview;
  if (!p) return html`<p class="muted" data-testid="wf-preview">No preview.</p>`;
  const light = lightOf(e.cfg.previewStatusLight ? e.cfg.previewStatusLight(s.req, p) : previewLight(p));
  // After a run, the live output is the run's: the preview shows its own.
  const text = s.previewOutput || p.preview || '';
  const err = (p.error ?? '').trim();
  const trailer = s.statusError
    ? nothing
    : err && !text.includes(err)
      ? html`<p class="wf-output-error">${err}</p>`
      : !text
        ? html`<p class="muted">No preview text.</p>`
        : nothing;
  return html`<div class="wf-preview" data-testid="wf-preview" data-state=${p.cancelled ? 'cancelled' : p.ok ? 'ok' : 'failed'}>
    ${lightHeading(light, 'Preview', 'preview-heading')}
    ${s.notice ? html`<p class="wf-hint" data-testid="retry-notice">${s.notice}</p>` : nothing}
    ${p.ok && !p.cancelled ? busyTargetsNotice(p) : nothing}
    ${e.cfg.summarizeReq?.(s.req, p) ?? nothing}
    ${p.cancelled ? html`<p class="wf-hint wf-hint--warning" data-testid="preview-cancelled">Dry run cancelled.</p>` : nothing}
    ${(p.targets ?? []).length > 0
      ? html`<section class="wf-section" data-testid="preview-targets">
          <h3 class="wf-subheading">Status of each system</h3>
          ${targetTable(p.targets, { ...tableOptions(e), testId: 'preview-target-table' })}
        </section>`
      : nothing}
    ${text || trailer !== nothing
      ? collapsible(`${id}-output-section`, 'Dry-run output', html`${text ? liveOutputBox(`${id}-preview-output`, text, 'Dry-run output') : nothing}${trailer}`, true, 'preview-output')
      : nothing}
    ${p.command ? collapsible(`${id}-argv-section`, 'ridorivo argv', html`<pre class="mono wf-argv" data-testid="argv">${p.command}</pre>`, false, 'argv-section') : nothing}
    ${previousAttempt(e)}
  </div>`;
}

function nextStepsSection(e: WorkflowEngine): TemplateResult {
  const s = e.s;
  const id = e.cfg.rootId;
  const success = s.runResult?.ok ? e.cfg.successAction?.(s.req, s.runResult) : undefined;
  const steps = nextSteps(e.cfg, s);
  const buttons = steps.map((step) => {
    switch (step) {
      case 'success-action':
        return html`${success?.message ? html`<p class="wf-hint">${success.message}</p>` : nothing}
          <button type="button" class="btn btn--primary" data-testid="success-action"
            @click=${() => e.applySuccessAction(success?.patch)}>${success?.label ?? ''}</button>`;
      case 'start-over':
        return html`<button type="button" class="btn btn--primary" data-testid="start-over" @click=${() => e.done()}>Start over</button>`;
      case 'done':
        return html`<button type="button" class="btn btn--primary" data-testid="next-done" @click=${() => e.done()}>Done</button>`;
      case 'retry-failed': {
        const n = s.runResult ? listOutcome(s.runResult).failed.length : 0;
        const hint = e.cfg.retryFailedHint?.(s.req) ?? '';
        return html`${hint ? html`<p class="wf-hint" data-testid="retry-failed-hint">${hint}</p>` : nothing}
          <button type="button" class="btn btn--primary" data-testid="retry-failed" @click=${() => void e.retryFailed()}>Retry failed systems (${n})</button>`;
      }
      case 'retry': {
        // Primary only when nothing better comes first.
        const primary = steps[0] === 'retry';
        return html`<button type="button" class=${primary ? 'btn btn--primary' : 'btn'} data-testid="retry-run" @click=${() => void e.retry()}>Retry</button>`;
      }
      case 'review-settings':
        return html`<button type="button" class="btn" data-testid="review-settings" @click=${() => e.reviewSettings()}>Review settings</button>`;
      case 'view-console':
        return html`<button type="button" class="btn" data-testid="next-console" @click=${() => openConsole(id)}>View console output</button>`;
    }
  });
  return html`<section class="wf-section wf-next" data-testid="next-steps">
    <h3 class="wf-subheading">Next steps</h3>
    <div class="wf-next__actions">${buttons}</div>
  </section>`;
}

function reportExport(e: WorkflowEngine): TemplateResult | typeof nothing {
  if (!e.canExportReport()) return nothing;
  return reportExportButton(e.reportFor(), () => void e.exportReport(), e.cfg.rootId);
}

/**
 * What the tool said about a run that did not fail (a later stage, a reboot to
 * activate, the list's log): information, never a blocking card.
 */
function resultNotices(e: WorkflowEngine): TemplateResult | typeof nothing {
  const r = e.s.runResult;
  if (!r?.ok) return nothing;
  const infos = (r.errors ?? []).filter((x) => String(x.severity ?? '').toLowerCase() === 'info');
  const continuing = r.continuing && !e.cfg.successAction?.(e.s.req, r);
  if (!continuing && infos.length === 0) return nothing;
  return html`<div class="wf-notice" data-testid="result-notice">
    ${continuing ? html`<p class="wf-hint wf-hint--info" role="status" data-testid="continuing-notice">${CONTINUING_NOTICE}</p>` : nothing}
    ${infos.length > 0 ? errorCards([{ kind: 'info', title: INFO_CARD_TITLE, errors: infos, rawOutput: '' }], `${e.cfg.rootId}-result`) : nothing}
  </div>`;
}

function resultBody(e: WorkflowEngine): TemplateResult {
  const s = e.s;
  const id = e.cfg.rootId;
  if (s.runInProgress) {
    return html`<div class="wf-result" data-testid="wf-result" data-state="running">
      <h2 class="wf-heading" tabindex="-1" data-focus-heading>${resolve(e.cfg.runningTitle, s.req, 'Running update')}</h2>
      ${busyText(resolve(e.cfg.runningMessage, s.req, 'Applying firmware update via orviksvc…'))}
      <p class="wf-hint">This operation cannot be interrupted. Please wait until it completes.</p>
      ${s.liveProgress
        ? html`${liveProgressTable(s.liveProgress)}
            ${collapsible(`${id}-live-section`, resolve(e.cfg.runningOutputLabel, s.req, 'Update output'), liveOutputBox(`${id}-live`, s.liveOutput, resolve(e.cfg.runningOutputLabel, s.req, 'Update output')), false, 'live-output-section')}`
        : html`<h3 class="wf-subheading">${resolve(e.cfg.runningOutputLabel, s.req, 'Update output')}</h3>
            ${liveOutputBox(`${id}-live`, s.liveOutput, resolve(e.cfg.runningOutputLabel, s.req, 'Update output'))}`}
    </div>`;
  }
  const r = s.runResult;
  if (!r) return html`<p class="muted" data-testid="wf-result">No result yet.</p>`;
  const consoleText = s.liveOutput || r.output || '';
  if (s.runEndedElsewhere) {
    return html`<div class="wf-result" data-testid="wf-result" data-state="ended-elsewhere">
      ${lightHeading(lightOf(runLight(r, runWords(e.cfg, s.req))), 'Result', 'result-heading')}
      <p class="wf-hint" data-testid="run-ended-elsewhere">This run was started before the page was loaded and has ended. Its result is recorded in History.</p>
      <div class="wf-next__actions">
        <button type="button" class="btn btn--primary" data-goto-tab="history" data-testid="open-history">Open History</button>
        <button type="button" class="btn" data-testid="start-over" @click=${() => e.done()}>Start over</button>
      </div>
      ${consoleText
        ? collapsible(`${id}-console-section`, 'Console output', liveOutputBox(`${id}-console`, consoleText, 'Console output'), true, 'console-section')
        : nothing}
    </div>`;
  }
  return html`<div class="wf-result" data-testid="wf-result" data-state=${r.ok ? 'ok' : 'failed'}>
    ${lightHeading(lightOf(runLight(r, runWords(e.cfg, s.req))), 'Result', 'result-heading')}
    ${resultNotices(e)}
    ${summaryCounts(severityCounts(r))}
    ${targetTable(r.targets, { ...tableOptions(e), diskResults: r.diskResults })}
    ${diskResultTable(r.diskResults, `${id}-disk-result`)}
    ${reportExport(e)}
    ${consoleText
      ? collapsible(`${id}-console-section`, 'Console output', liveOutputBox(`${id}-console`, consoleText, 'Console output'), false, 'console-section')
      : nothing}
    ${nextStepsSection(e)}
  </div>`;
}

// ---- footer ----

function button(label: string, testId: string, onClick: () => void, o: { primary?: boolean; danger?: boolean; disabled?: boolean; tip?: string } = {}): TemplateResult {
  const cls = `btn ${o.danger ? 'btn--danger' : o.primary ? 'btn--primary' : ''}`;
  // A disabled button with a reason stays focusable (aria-disabled), so the keyboard reaches its tooltip.
  const soft = (o.disabled ?? false) && !!o.tip;
  return html`<button type="button" class=${cls} data-testid=${testId} ?disabled=${(o.disabled ?? false) && !soft}
    aria-disabled=${soft ? 'true' : nothing} ${tooltip(o.tip ?? '', 'top')}
    @click=${() => {
      if (!soft) onClick();
    }}>${label}</button>`;
}

function cancelButton(e: WorkflowEngine): TemplateResult | typeof nothing {
  if (!e.cancelVisible() && !e.s.cancelPending) return nothing;
  const pending = e.s.cancelPending;
  return button(pending ? 'Cancelling…' : 'Cancel', 'wf-cancel', () => void e.cancel(), { disabled: pending });
}

function footer(e: WorkflowEngine): TemplateResult {
  const s = e.s;
  const busy = e.inProgress();
  if (s.step === 'result') {
    return html`<div class="wf-footer">${button('Done', 'wf-done', () => e.done(), { disabled: busy })}</div>`;
  }
  if (s.step === 'preview') {
    const g = runGate(e.cfg, s);
    const runLabel = resolve(e.cfg.runLabel, s.req, 'Run');
    const danger = resolve(e.cfg.runConfirmVariant, s.req, 'default') === 'danger';
    return html`<div class="wf-footer">
      ${button('Back', 'wf-back', () => e.backFromPreview(), { disabled: busy })}
      ${cancelButton(e)}
      <span class="wf-footer__spacer"></span>
      ${busy ? nothing : button('Retry dry-run', 'wf-retry-preview', () => void e.preview())}
      ${s.lastRunConsoleOutput && sameRunKind(e.cfg, s)
        ? button('View console output', 'wf-view-console', () => openConsole(e.cfg.rootId))
        : nothing}
      ${g.retryVisible
        ? button(runWords(e.cfg, s.req).retry, 'wf-retry-run', () => void e.run(), { disabled: g.retryDisabled, tip: g.retryDisabled ? g.retryTip : '' })
        : nothing}
      ${busy ? nothing : button(runLabel, 'wf-run', () => void e.run(), { primary: !danger, danger, disabled: g.runDisabled, tip: g.runTip })}
    </div>`;
  }
  const steps = e.formSteps();
  const first = e.s.formStepIdx === 0;
  const last = steps.length === 0 || e.s.formStepIdx >= steps.length - 1;
  const loading = e.loadInProgress();
  const blocked = busy || s.formBusy || e.nextLocked();
  const stepId = e.currentFormStepId();
  const extras = (e.cfg.extraActions ?? []).filter(
    (a) => !a.inline && (!a.formStep || a.formStep === stepId) && (a.visible?.(s.req) ?? true),
  );
  return html`<div class="wf-footer">
    ${first ? nothing : button('Back', 'wf-back', () => e.back(), { disabled: busy || s.formBusy || loading })}
    ${cancelButton(e)}
    <span class="wf-footer__spacer"></span>
    ${extras.map((a) =>
      button(a.label, `wf-extra-${a.id}`, () => void e.extraAction(a.id), { disabled: s.formBusy, tip: a.hint }),
    )}
    ${last
      ? button('Preview →', 'wf-preview-btn', () => void e.preview(), { primary: true, disabled: blocked || loading })
      : button('Next →', 'wf-next', () => void e.next(), { primary: true, disabled: blocked })}
  </div>`;
}

// ---- the page ----

/** A failure whose disks were not all erased points at the "Disk Result" table below the systems. */
function diskResultLink(e: WorkflowEngine): { actions: CardAction[]; onAction: (id: string) => void } | undefined {
  if (e.s.step !== 'result' || !hasFailedDisks(e.s.runResult?.diskResults)) return undefined;
  return { actions: [DISK_RESULT_ACTION], onAction: () => focusDiskResult(`${e.cfg.rootId}-disk-result`) };
}

export function viewTemplate(e: WorkflowEngine): TemplateResult {
  const s = e.s;
  const cfg = e.cfg;
  const formSteps = e.formSteps();
  const items =
    formSteps.length > 0
      ? [...formSteps.map((st) => ({ id: st.id, label: st.label })), { id: 'preview', label: 'Preview' }, { id: 'result', label: 'Result' }]
      : (cfg.steps ?? []);
  const current = s.step === 'form' ? (formSteps[s.formStepIdx]?.id ?? items[0]?.id ?? '') : s.step;
  const body = s.step === 'form' ? formBody(e) : s.step === 'preview' ? previewBody(e) : resultBody(e);
  const plans = errorCardPlan(cfg, s);
  const showStatus = s.status && !s.statusError && !s.formBusy;
  const said = showStatus ? s.status : s.announcement;
  return pageFrame({
    title: cfg.title ?? '',
    description: cfg.description,
    helpText: cfg.helpText,
    home: {
      disabled: e.inProgress() || s.formBusy,
      onKeep: () => e.home(false),
      onReset: () => e.home(true),
    },
    testId: `screen-${cfg.tabId}`,
    stepper: items.length > 0 ? stepper(items, current) : nothing,
    body: html`${body}${plans.length > 0 ? errorCards(plans, cfg.rootId, diskResultLink(e)) : nothing}`,
    status: said ? html`<p class="wf-status" data-testid="wf-status">${said}</p>` : nothing,
    footer: footer(e),
  });
}
