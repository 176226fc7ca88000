// The RC Setting screen: creates or opens the RC file and edits it through the
// application's one RC editor.
//
// The application holds a single RC document that other screens may load too, so
// every edit and every save first checks that the editor still holds the file
// shown here. Field edits reach the editor strictly in order, and Save waits for
// them.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { typedValue } from '../../ui/typed-value';
import {
  browseBox,
  busyText,
  call,
  confirmDialog,
  dropdown,
  errorCard,
  errorText,
  pageFrame,
  pickFile,
  pickRcFile,
  stepper,
} from '../../ui/index';
import type { FilePickerRootsResponse, ListDirResponse } from '../../ui/types';
import { FocusFollower, focusHeading } from '../../ui/focus';
import { requiredMark } from '../../ui/required';
import type { ScreenDef } from '../../shell/screens';
import {
  DEFAULT_RC_PATH,
  LatestTokens,
  REPO_SOURCE,
  SOURCE_PANEL,
  SerialQueue,
  absolutePath,
  buildPanels,
  fieldCount,
  isSecretField,
  panelSummary,
  rcSaveTarget,
  setLocalValue,
  shownValue,
  sourceLabel,
  splitPath,
  type Panel,
  type RcField,
  type RcLoadResponse,
  type RcSaveResponse,
  type RcSection,
  type RcSetFieldResponse,
} from './model';
import { passwordBox } from '../../ui/password-box';
import '../../styles/rc-setting.css';

const TITLE = 'RC Setting';
const STEPS = [
  { id: 'file', label: 'File Selection' },
  { id: 'config', label: 'Configuration' },
];

const HELP = `RC Setting:
- This screen manages the RC file orviksvcrc.xml that the service tool reads.
- New generates a fresh file from the built-in template.
- Open loads an existing file to view or edit.
- Fields marked with * are required.
- Fields with a fixed option list are drop-downs.
- Editing changes only the in-memory draft; the file on disk changes only on Save.`;

type Step = 'file' | 'config';
type Mode = 'new' | 'open';

interface FieldCheck {
  message: string;
}

const state = {
  step: 'file' as Step,
  mode: 'new' as Mode,
  path: DEFAULT_RC_PATH,
  sections: [] as RcSection[],
  loadedPath: '',
  status: '',
  statusError: false,
  busy: '' as '' | 'load' | 'save',
  openSections: new Set<string>(),
  /** Validator messages by field path; a field without an entry shows its hint. */
  checks: new Map<string, FieldCheck>(),
};

const edits = new SerialQueue();
const validations = new LatestTokens();
// Bumped by every load and reset: answers of an older document are dropped.
let generation = 0;
let host: HTMLElement | null = null;
const focus = new FocusFollower();

function redraw(): void {
  const root = host;
  if (root && root.isConnected) focus.draw(root, state.step, () => render(view(), root));
}

function setStatus(text: string, error = false): void {
  state.status = text;
  state.statusError = error && text !== '';
}

// ---- File Selection ----

function chooseMode(mode: Mode): void {
  state.mode = mode;
  if (mode === 'new') state.path = DEFAULT_RC_PATH;
  redraw();
}

async function browseRc(): Promise<void> {
  const chosen = await pickRcFile();
  if (chosen) {
    state.path = chosen;
    redraw();
  }
}

async function confirmDiscardUnsaved(action: string): Promise<boolean> {
  let dirty = false;
  try {
    dirty = await call<boolean>('IsRcEditorDirty');
  } catch {
    dirty = false;
  }
  if (!dirty) return true;
  return confirmDialog(`The RC editor has unsaved changes. ${action} and discard them?`, {
    title: 'Discard unsaved changes',
    confirmLabel: 'Discard changes',
    variant: 'danger',
  });
}

async function next(): Promise<void> {
  if (state.busy) return;
  const input = host?.querySelector<HTMLInputElement>('#rc-path');
  if (input) state.path = input.value;
  state.busy = 'load';
  redraw();
  try {
    const message = await call<string>('ValidateRcFileSelection', state.mode, state.path);
    if (message) {
      setStatus(message, true);
      return;
    }
    const what = state.mode === 'new' ? 'Create a new file' : `Open ${state.path.trim()}`;
    if (!(await confirmDiscardUnsaved(what))) {
      setStatus('');
      return;
    }
    setStatus('Loading RC…');
    redraw();
    const res = await call<RcLoadResponse>('LoadRc', { mode: state.mode, path: state.path });
    if (!res?.ok) {
      setStatus(res?.error || 'Load failed', true);
      return;
    }
    adopt(res);
    state.step = 'config';
    state.openSections.clear();
    setStatus(state.mode === 'new' ? 'New RC file from the template' : `RC file loaded: ${state.loadedPath}`);
  } catch (e) {
    setStatus(errorText(e), true);
  } finally {
    state.busy = '';
    redraw();
  }
}

/** Takes a load answer as the screen's document. */
function adopt(res: RcLoadResponse): void {
  generation++;
  validations.clear();
  state.checks.clear();
  state.sections = res.sections ?? [];
  state.loadedPath = res.path ?? state.path;
  state.path = state.loadedPath;
  if (res.mode === 'new' || res.mode === 'open') state.mode = res.mode;
}

// ---- the editor the application holds ----

/**
 * Checks that the application's editor still holds this screen's file. When
 * another screen loaded a different one, reloads this file (from disk, or from
 * the template for a file never saved), tells the user and answers false.
 */
async function holdsOurFile(): Promise<boolean> {
  let current: RcLoadResponse | undefined;
  try {
    current = await call<RcLoadResponse>('GetRcConfiguration');
  } catch (e) {
    setStatus(errorText(e), true);
    return false;
  }
  if (current?.ok && current.path === state.loadedPath) return true;
  const other = current?.ok ? current.path || '(unnamed)' : 'none';
  try {
    const res = await call<RcLoadResponse>('LoadRc', { mode: state.mode, path: state.loadedPath });
    if (!res?.ok) {
      setStatus(
        `Another screen replaced the RC file in the editor (now: ${other}). Reloading ${state.loadedPath} failed: ${res?.error || 'Load failed'}`,
        true,
      );
      return false;
    }
    adopt(res);
    setStatus(
      `Another screen replaced the RC file in the editor (now: ${other}). ${state.loadedPath} was reloaded; changes made here before that were not saved, please enter them again.`,
      true,
    );
  } catch (e) {
    setStatus(errorText(e), true);
  }
  redraw();
  return false;
}

// ---- Configuration: field changes ----

function changeField(field: RcField, value: string): void {
  const gen = generation;
  setLocalValue(state.sections, field.path, value);
  if (field.funcName) void validate(field, value, gen);
  if (field.label === REPO_SOURCE) state.openSections.add(SOURCE_PANEL);
  redraw();
  void edits.run(async () => {
    if (gen !== generation) return;
    if (!(await holdsOurFile())) return;
    try {
      const res = await call<RcSetFieldResponse>('SetRcField', { path: field.path, value });
      if (gen !== generation) return;
      if (!res?.ok) setStatus(res?.error || 'Set field failed', true);
      else if (res.warning) setStatus(res.warning, true);
      else setStatus('');
    } catch (e) {
      setStatus(errorText(e), true);
    }
    redraw();
  });
}

async function validate(field: RcField, value: string, gen: number): Promise<void> {
  const token = validations.next(field.path);
  let message = '';
  try {
    message = await call<string>('ValidateRcField', field.funcName, value);
  } catch (e) {
    message = errorText(e);
  }
  if (gen !== generation || !validations.isCurrent(field.path, token)) return;
  if (message) state.checks.set(field.path, { message });
  else state.checks.delete(field.path);
  redraw();
}

async function browseMirror(field: RcField): Promise<void> {
  const chosen = await pickFile({ mode: 'open', kind: 'zip', title: 'Select file' });
  if (chosen) changeField(field, chosen);
}

// ---- Save ----

/** Whether a file exists at an absolute path, asked through the directory listing. */
async function fileExists(path: string): Promise<boolean> {
  const { dir, name } = splitPath(path);
  try {
    const res = await call<ListDirResponse>('ListDirectory', dir);
    return !!res?.ok && (res.entries ?? []).some((e) => e.name === name);
  } catch {
    return false;
  }
}

async function workingDirectory(): Promise<string> {
  try {
    const res = await call<FilePickerRootsResponse>('GetFilePickerRoots');
    return res?.cwd ?? '/';
  } catch {
    return '/';
  }
}

async function save(): Promise<void> {
  if (state.busy) return;
  state.busy = 'save';
  setStatus('Choose save location…');
  redraw();
  try {
    const target = rcSaveTarget(state.loadedPath, state.path);
    const chosen = await pickFile({ mode: 'save', kind: 'xml', title: 'Save RC XML file', ...target });
    if (!chosen) {
      setStatus('');
      return;
    }
    await edits.idle();
    if (!(await holdsOurFile())) return;
    // Replacing a file that this screen did not load asks first: the default
    // location is usually the user's real RC file.
    const cwd = await workingDirectory();
    const same = state.mode === 'open' && absolutePath(cwd, chosen) === absolutePath(cwd, state.loadedPath);
    if (!same && (await fileExists(absolutePath(cwd, chosen)))) {
      const replace = await confirmDialog(`${chosen} already exists. Replace it with this RC configuration?`, {
        title: 'Replace RC file',
        confirmLabel: 'Replace',
        variant: 'danger',
      });
      if (!replace) {
        setStatus('');
        return;
      }
    }
    setStatus('Saving…');
    redraw();
    const res = await call<RcSaveResponse>('SaveRc', { path: chosen });
    if (!res?.ok) {
      setStatus(res?.error || 'Save failed', true);
      return;
    }
    state.loadedPath = res.path ?? chosen;
    state.path = state.loadedPath;
    state.mode = 'open';
    setStatus(res.message || 'Saved.');
    try {
      const fresh = await call<RcLoadResponse>('GetRcConfiguration');
      if (fresh?.ok) state.sections = fresh.sections ?? [];
    } catch {
      /* the sections on screen are the saved values */
    }
  } catch (e) {
    setStatus(errorText(e), true);
  } finally {
    state.busy = '';
    redraw();
  }
}

// ---- Home ----

function keep(): void {
  state.step = 'file';
  redraw();
}

function reset(): void {
  generation++;
  validations.clear();
  state.step = 'file';
  state.mode = 'new';
  state.path = DEFAULT_RC_PATH;
  state.sections = [];
  state.loadedPath = '';
  state.openSections.clear();
  state.checks.clear();
  setStatus('');
  redraw();
}

// ---- drawing ----

function fileStep(): TemplateResult {
  const open = state.mode === 'open';
  return html`<div class="rc-file" data-testid="rc-file-step">
    ${focusHeading(STEPS[0]!.label, 'rc-heading')}
    <p class="rc-hint">Step 1: Select the file source.</p>
    <div class="rc-mode" role="radiogroup" aria-label="File source">
      ${(['new', 'open'] as const).map(
        (m) => html`<label class="rc-mode__choice">
          <input type="radio" name="rc-mode" value=${m} .checked=${live(state.mode === m)}
            data-testid=${`rc-mode-${m}`} @change=${() => chooseMode(m)} />
          <span>${m === 'new' ? 'New' : 'Open'}</span>
        </label>`,
      )}
    </div>
    <label class="rc-label" for="rc-path">RC File Path${open ? requiredMark('rc-required') : nothing}</label>
    <div @keydown=${(e: KeyboardEvent) => {
      if (e.key === 'Enter' && e.target instanceof HTMLInputElement) void next();
    }}>${browseBox({
      id: 'rc-path',
      value: state.path,
      disabled: !open,
      required: open,
      onInput: (v) => (state.path = v),
      onBrowse: () => void browseRc(),
    })}</div>
  </div>`;
}

function controlId(field: RcField): string {
  return `rc-field-${field.path.replace(/[^A-Za-z0-9]+/g, '-')}`;
}

function control(field: RcField, source: boolean): TemplateResult {
  const id = controlId(field);
  if (field.options && field.options.length > 0) {
    return dropdown({
      id,
      value: field.value,
      options: field.options,
      label: field.label,
      onChange: (v) => changeField(field, v),
    });
  }
  if (isSecretField(field)) {
    return passwordBox({
      id,
      value: field.value,
      placeholder: field.defaultVal || undefined,
      label: field.label,
      required: field.required === true,
      autocomplete: 'off',
      onChange: (v) => changeField(field, v),
    });
  }
  // A proxy address may carry "user:password@": the password is masked unless the
  // box has the focus, where the real value is edited.
  const focused = document.activeElement instanceof HTMLElement && document.activeElement.id === id;
  const input = html`<input class="input" type="text" id=${id} data-field=${field.path} spellcheck="false"
    .value=${typedValue(focused ? field.value : shownValue(field, field.value))} placeholder=${field.defaultVal || nothing}
    aria-label=${field.required ? `${field.label} (required)` : field.label} aria-required=${field.required ? 'true' : nothing}
    aria-invalid=${state.checks.has(field.path) ? 'true' : 'false'} aria-describedby=${`${id}-hint`}
    @focus=${(e: Event) => ((e.target as HTMLInputElement).value = field.value)}
    @blur=${(e: Event) => ((e.target as HTMLInputElement).value = shownValue(field, field.value))}
    @change=${(e: Event) => changeField(field, (e.target as HTMLInputElement).value)} />`;
  if (source && field.label === 'FilePath') {
    return html`<div class="browse-box">${input}
      <button type="button" class="btn" data-testid="rc-mirror-browse" @click=${() => void browseMirror(field)}>Browse</button>
    </div>`;
  }
  return input;
}

function fieldRow(field: RcField, source = false): TemplateResult {
  const check = state.checks.get(field.path);
  return html`<div class="rc-field ${check ? 'is-invalid' : ''}" data-testid=${`rc-field-${field.label}`}>
    <span class="rc-field__label">${field.label}${field.required ? requiredMark('rc-required') : nothing}</span>
    ${control(field, source)}
    <p class="rc-field__hint ${check ? 'is-error' : ''}" id=${`${controlId(field)}-hint`} data-testid="rc-field-hint">${check
      ? `${field.label}: ${check.message}`
      : field.hint ?? ''}</p>
  </div>`;
}

function panelBody(p: Panel): TemplateResult {
  if (p.kind === 'regular') {
    return p.fields.length ? html`${p.fields.map((f) => fieldRow(f))}` : html`<p class="muted">No fields</p>`;
  }
  const choice = p.sourceField;
  return html`<div class="rc-field rc-field--source" data-testid="rc-source-choice">
      <span class="rc-field__label">Repository source</span>
      ${dropdown({
        id: 'rc-repo-source',
        value: p.selected,
        options: p.choices.map((v) => ({ value: v, label: sourceLabel(v) })),
        label: 'Repository source',
        disabled: !choice,
        onChange: (v) => {
          if (choice) changeField(choice, v);
        },
      })}
      <p class="rc-field__hint">Choose where firmware update files are retrieved from.</p>
    </div>
    ${p.hasSection && p.fields.length
      ? p.fields.map((f) => fieldRow(f, p.selected === '2'))
      : html`<p class="muted">No fields</p>`}`;
}

function panel(p: Panel): TemplateResult {
  const count = p.fields.length;
  const title = p.kind === 'source' ? SOURCE_PANEL : p.name;
  return html`<details class="rc-panel ${count > 3 ? 'rc-panel--wide' : ''}" data-testid=${`rc-panel-${title}`}
    ?open=${state.openSections.has(p.name)}
    @toggle=${(e: Event) => {
      const el = e.currentTarget as HTMLDetailsElement;
      if (el.open) state.openSections.add(p.name);
      else state.openSections.delete(p.name);
    }}>
    <summary class="rc-panel__header">
      <span class="rc-panel__title">${title}</span>
      <span class="rc-panel__summary" data-testid="rc-panel-summary">${panelSummary(p)}</span>
      <span class="rc-panel__count">${fieldCount(count)}</span>
    </summary>
    <div class="rc-panel__body">${panelBody(p)}</div>
  </details>`;
}

function configStep(): TemplateResult {
  if (state.sections.length === 0) {
    return html`<div data-testid="rc-config-step">${focusHeading(STEPS[1]!.label, 'rc-heading')}
      <p class="muted">No configuration sections loaded.</p></div>`;
  }
  const panels = buildPanels(state.sections);
  return html`<div class="rc-config" data-testid="rc-config-step">
    ${focusHeading(STEPS[1]!.label, 'rc-heading')}
    <div class="rc-config__bar">
      <p class="rc-hint">Loaded: <span class="mono" data-testid="rc-loaded-path">${state.loadedPath}</span></p>
      <div class="rc-config__actions">
        <button type="button" class="btn btn--small" data-testid="rc-expand-all"
          @click=${() => {
            panels.forEach((p) => state.openSections.add(p.name));
            redraw();
          }}>Expand all</button>
        <button type="button" class="btn btn--small" data-testid="rc-collapse-all"
          @click=${() => {
            state.openSections.clear();
            redraw();
          }}>Collapse all</button>
      </div>
    </div>
    <div class="rc-panels">${panels.map(panel)}</div>
  </div>`;
}

function statusLine(): TemplateResult | typeof nothing {
  if (state.busy === 'load' && state.status === 'Loading RC…') return busyText(state.status);
  if (!state.status) return nothing;
  return html`<p class="rc-status ${state.statusError ? 'is-error' : ''}" data-testid="rc-status">${state.status}</p>`;
}

function footer(): TemplateResult {
  if (state.step === 'file') {
    return html`<button type="button" class="btn btn--primary" data-testid="rc-next" ?disabled=${state.busy !== ''}
      @click=${() => void next()}>Next →</button>`;
  }
  return html`<button type="button" class="btn" data-testid="rc-back" ?disabled=${state.busy !== ''}
      @click=${() => {
        state.step = 'file';
        redraw();
      }}>Back</button>
    <button type="button" class="btn btn--primary" data-testid="rc-save"
      ?disabled=${state.busy !== '' || state.sections.length === 0} @click=${() => void save()}>Save</button>`;
}

function view(): TemplateResult {
  return pageFrame({
    title: TITLE,
    description: 'Orvik Service RC file configuration.',
    helpText: HELP,
    home: { onKeep: keep, onReset: reset, disabled: state.busy !== '' },
    testId: 'screen-rc-setting',
    stepper: stepper(STEPS, state.step),
    body: html`${state.statusError ? errorCard({ message: state.status, idPrefix: 'rc-setting', testId: 'status' }) : nothing}
      ${state.step === 'file' ? fileStep() : configStep()}`,
    status: statusLine(),
    footer: footer(),
  });
}

export const rcSettingScreen: ScreenDef = {
  id: 'rc-setting',
  title: TITLE,
  mount(el) {
    host = el;
    render(view(), el);
  },
};
