// The pure rules of the workflow view: which steps and fields are shown, how the
// request is cleaned, the status lights, the counts, the Run gate and which error
// cards a failure becomes. Nothing here touches the page.
import type { OperationError } from '../ui/types';
import { failedTargetIds } from './target-table-model';
import type {
  Choice,
  FieldDef,
  FormStep,
  OrFn,
  PreviewResponse,
  Req,
  RunResponse,
  RunWords,
  TargetOutcome,
  ViewState,
  WorkflowConfig,
} from './types';

export function resolve<T, R>(v: OrFn<T, R> | undefined, req: R, fallback: T): T {
  if (v === undefined) return fallback;
  return typeof v === 'function' ? (v as (r: R) => T)(req) : v;
}

export function severityRank(severity: string | undefined): number {
  const s = String(severity ?? '').toLowerCase();
  return s === 'error' ? 2 : s === 'warning' ? 1 : 0;
}

export function visibleFormSteps(cfg: WorkflowConfig, req: Req): FormStep[] {
  const skip = new Set(cfg.skipFormStepIds?.(req) ?? []);
  return (cfg.formSteps ?? []).filter((s) => !skip.has(s.id));
}

export function fieldVisible(f: FieldDef, req: Req): boolean {
  return f.visible ? f.visible(req) : true;
}

/** The first drawn field that the request needs and leaves empty (text, password, file and select fields). */
export function missingRequired(fields: readonly FieldDef[], req: Req): FieldDef | undefined {
  const valued: ReadonlyArray<string> = ['text', 'password', 'file', 'select'];
  return fields.find(
    (f) => valued.includes(f.kind ?? 'text') && resolve(f.required, req, false) && String(req[f.id] ?? '').trim() === '',
  );
}

/** The options of a select or radio field as value/label pairs ("" reads "(none)"). */
export function choices(f: FieldDef, req: Req): { value: string; label: string }[] {
  const list: Choice[] = resolve(f.options, req, []);
  return list.map((c) => (typeof c === 'string' ? { value: c, label: c === '' ? '(none)' : c } : c));
}

/** A radio choice as the request holds it: booleans when the initial value is one. */
export function radioValue(raw: string, initialValue: unknown): unknown {
  if (typeof initialValue === 'boolean') return raw === 'true';
  return raw;
}

// Hidden fields never keep a value: a value left over from another mode could
// otherwise reach the tool's command line.
const KEPT_WHEN_HIDDEN = new Set(['firmwareCfg', 'firmwareList']);

/** normalizeReq, then every hidden field back to its default. */
export function cleanRequest(cfg: WorkflowConfig, req: Req): void {
  cfg.normalizeReq?.(req);
  for (const f of cfg.fields) {
    const kind = f.kind ?? 'text';
    if (kind === 'html' || KEPT_WHEN_HIDDEN.has(f.id) || fieldVisible(f, req)) continue;
    if (kind === 'checkbox') req[f.id] = false;
    else if (kind === 'firmware-list') req[f.id] = {};
    else req[f.id] = cfg.initial[f.id] ?? '';
  }
}

/** The request without the values of password fields. */
export function withoutPasswords(cfg: WorkflowConfig, req: Req): Req {
  const out: Req = { ...req };
  for (const f of cfg.fields) if (f.kind === 'password') out[f.id] = cfg.initial[f.id] ?? '';
  return out;
}

export function reqJson(req: Req): string {
  return JSON.stringify(req);
}

export type LightKind = 'success' | 'warning' | 'error';
export interface Light {
  kind: LightKind;
  label: string;
}

function worst(targets: TargetOutcome[] | undefined): number {
  return Math.max(0, ...(targets ?? []).map((t) => severityRank(t.severity)));
}

export function previewLight(p: PreviewResponse): Light {
  const w = worst(p.targets);
  if (p.cancelled) return { kind: 'warning', label: 'Dry run cancelled' };
  if (!p.ok || w === 2) return { kind: 'error', label: 'Dry-run failed' };
  if (w === 1) return { kind: 'warning', label: 'Dry-run completed with warnings' };
  return { kind: 'success', label: 'Dry-run succeeded' };
}

export const RUN_TIP_CHANGED = 'Settings changed since the last update attempt. Run dry-run again before updating.';
export const RETRY_TIP_CHANGED = 'Settings changed — run dry-run again before retrying update.';

export const UPDATE_WORDS: RunWords = {
  succeeded: 'Update succeeded',
  warnings: 'Update completed with warnings',
  failed: 'Update failed',
  retry: 'Retry update',
  previous: 'Previous update attempt',
  changed: 'Previous attempt — settings changed. Run dry-run again before updating.',
  runTipChanged: RUN_TIP_CHANGED,
  retryTipChanged: RETRY_TIP_CHANGED,
};

export function runWords(cfg: WorkflowConfig, req: Req): RunWords {
  return resolve(cfg.runWords, req, UPDATE_WORDS);
}

/** Whether the last run was of the kind the request makes now. */
export function sameRunKind(cfg: WorkflowConfig, s: ViewState): boolean {
  return (s.runKindAtLastRun ?? '') === resolve(cfg.runKind, s.req, '');
}

export function runLight(r: RunResponse, words: RunWords = UPDATE_WORDS): Light {
  if (r.outcomeUnknown) return { kind: 'warning', label: 'Outcome unknown' };
  const targets = r.targets ?? [];
  const w = worst(targets);
  if (w === 2 || (targets.length === 0 && !r.ok)) return { kind: 'error', label: words.failed };
  if (w === 1) return { kind: 'warning', label: words.warnings };
  return { kind: 'success', label: words.succeeded };
}

export interface Counts {
  success: number;
  warning: number;
  error: number;
}

export function severityCounts(r: RunResponse): Counts {
  const c: Counts = { success: 0, warning: 0, error: 0 };
  const targets = r.targets ?? [];
  for (const t of targets) {
    const s = String(t.severity ?? '').toLowerCase();
    if (s === 'success' || s === 'warning' || s === 'error') c[s]++;
  }
  if (targets.length === 0 && !r.ok && !r.outcomeUnknown) c.error = 1;
  return c;
}

/** A preview's outcome in words, as the screen's live region says it: the words of the light it shows. */
export function previewAnnouncement(p: PreviewResponse | null, light: Light | null = p && previewLight(p)): string {
  if (!p || !light) return '';
  if (p.cancelled) return 'Dry run cancelled';
  const kind = light.kind;
  if (kind === 'success') return 'Dry run succeeded';
  return kind === 'warning' ? 'Preview completed with warnings' : 'Dry run failed';
}

/** A run's outcome in words: "Update completed: 3 succeeded, 2 failed". */
export function runAnnouncement(r: RunResponse | null, noun: string): string {
  if (!r) return '';
  if (r.outcomeUnknown) return `${noun}: outcome unknown`;
  if ((r.targets ?? []).length === 0) return r.ok ? `${noun} completed` : `${noun} failed`;
  const c = severityCounts(r);
  const parts = [`${c.success} succeeded`];
  if (c.warning > 0) parts.push(`${c.warning} with warnings`);
  if (c.error > 0) parts.push(`${c.error} failed`);
  return `${noun} completed: ${parts.join(', ')}`;
}

/** A successful, not cancelled preview: what a run without override needs. */
export function previewPassed(p: PreviewResponse | null): boolean {
  return !!p && p.ok === true && !p.cancelled;
}

/** Whether the request differs from the one of the last run. */
export function settingsChanged(s: ViewState): boolean {
  if (!s.runResult || !s.reqSnapshotAtLastRun) return false;
  return reqJson(s.req) !== s.reqSnapshotAtLastRun;
}

export const RUN_TIP_FAILED = 'Dry-run did not pass. Go back and resolve the reported issues before running.';
export const RUN_TIP_WARNING = 'Resolve the preview warning before running.';
export interface RunGate {
  runDisabled: boolean;
  runTip: string;
  retryVisible: boolean;
  retryDisabled: boolean;
  retryTip: string;
}

/** The state of the Run and "Retry update" buttons on the preview step. */
export function runGate(cfg: WorkflowConfig, s: ViewState): RunGate {
  const p = s.preview;
  const busy = s.previewInProgress || s.runInProgress;
  const changedSinceRun = settingsChanged(s);
  // A new dry run of the changed request lifts the "settings changed" block.
  const stale = changedSinceRun && reqJson(s.req) !== s.reqSnapshotAtPreview;
  let runTip = '';
  if (!previewPassed(p)) runTip = RUN_TIP_FAILED;
  else if (p!.targetsBusy) runTip = p!.targetsBusy;
  else if (cfg.disableRun?.(s.req, p!)) runTip = RUN_TIP_WARNING;
  const words = runWords(cfg, s.req);
  if (runTip === '' && stale) runTip = words.runTipChanged;
  const retryVisible = !!s.runResult && sameRunKind(cfg, s);
  const retryDisabled = busy || runTip !== '' || changedSinceRun;
  return {
    runDisabled: busy || runTip !== '',
    runTip,
    retryVisible,
    retryDisabled,
    retryTip: changedSinceRun ? words.retryTipChanged : runTip,
  };
}

export function operationKeySet(cfg: WorkflowConfig, req: Req): Set<string> {
  const keys = new Set(cfg.operationKeys ?? []);
  const previewKey = resolve(cfg.previewOperationKey, req, '');
  if (previewKey) keys.add(previewKey);
  if (cfg.firmwareOperationKey) keys.add(cfg.firmwareOperationKey);
  return keys;
}

const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v).trim());

export function errorOf(message: string | undefined): OperationError[] {
  const m = text(message);
  return m ? [{ message: m, severity: 'error' }] : [];
}

export interface CardPlan {
  kind: 'error' | 'info';
  title: string;
  errors: OperationError[];
  rawOutput: string;
}

export function stepName(cfg: WorkflowConfig, s: ViewState): string {
  if (s.step !== 'form') return s.step;
  return visibleFormSteps(cfg, s.req)[s.formStepIdx]?.id ?? 'form';
}

export const INFO_CARD_TITLE = 'Update process information';

/** The cards of the current failure, in order; empty unless the status is an error. */
export function errorCardPlan(cfg: WorkflowConfig, s: ViewState): CardPlan[] {
  if (!s.statusError) return [];
  let errors: OperationError[] = [];
  let raw = '';
  let rawShown = false;
  if (s.step === 'preview' && s.preview) {
    errors = s.preview.errors?.length ? s.preview.errors : errorOf(s.preview.error);
    raw = (s.previewInProgress ? s.liveOutput : s.previewOutput) || s.preview.preview || '';
    rawShown = raw.trim() !== '';
  } else if (s.step === 'result' && s.runResult) {
    errors = s.runResult.errors?.length ? s.runResult.errors : errorOf(s.runResult.error || s.status);
    raw = s.liveOutput || s.runResult.output || '';
    rawShown = raw.trim() !== '';
  } else {
    const fwErrors = s.req['firmwareListErrors'];
    const sessionErrors = s.req['sessionErrors'];
    if (Array.isArray(fwErrors) && fwErrors.length > 0) {
      errors = fwErrors as OperationError[];
      raw = text(s.req['firmwareListOutput']);
    } else if (Array.isArray(sessionErrors) && sessionErrors.length > 0) {
      errors = sessionErrors as OperationError[];
    }
  }
  // A status of the view's own (a validation or cancel failure) is shown even
  // when the preview or run it stands beside carries no errors.
  if (errors.length === 0) errors = errorOf(s.status);
  if (errors.length === 0) return [];

  const rawTitle = cfg.errorCardTitle;
  const title =
    typeof rawTitle === 'function' ? rawTitle(stepName(cfg, s)) : rawTitle || 'Operation failed';
  const runs: { kind: 'error' | 'info'; errors: OperationError[] }[] = [];
  for (const e of errors) {
    const kind = text(e.severity).toLowerCase() === 'info' ? 'info' : 'error';
    const last = runs[runs.length - 1];
    if (last && last.kind === kind) last.errors.push(e);
    else runs.push({ kind, errors: [e] });
  }
  const cards: CardPlan[] = [];
  if (!runs.some((r) => r.kind === 'error') && s.step !== 'form') {
    cards.push({ kind: 'error', title, errors: [{ ...errors[errors.length - 1]!, severity: 'error' }], rawOutput: '' });
  }
  for (const r of runs) cards.push({ kind: r.kind, title: r.kind === 'info' ? INFO_CARD_TITLE : title, errors: r.errors, rawOutput: '' });
  const first = cards.find((c) => c.kind === 'error');
  if (first && !rawShown) first.rawOutput = raw;
  return cards;
}

/** The text the login-error retry looks at, or "". */
export function loginRetryText(s: ViewState, isLoginMessage: (t: string) => boolean): string {
  if (s.statusError && s.status) return s.status;
  const p = s.preview;
  if (p && !p.ok) {
    const fromPreview = text(p.error) || (p.errors ?? []).map((e) => text(e.message)).find((m) => m) || '';
    if (fromPreview) return fromPreview;
  }
  for (const key of ['bundleLoadError', 'bundlePrefetchError']) {
    const v = text(s.req[key]);
    if (v && isLoginMessage(v)) return v;
  }
  return '';
}

/** The first element of an output event's payload, as text. */
export function outputText(args: unknown[]): string | undefined {
  let v = args[0];
  if (Array.isArray(v)) v = v[0];
  return typeof v === 'string' ? v : undefined;
}

export interface FirmwareChoices {
  /** Shown instead of the boxes while loading or when there is nothing to choose. */
  message: string;
  names: { name: string; checked: boolean }[];
}

/** The check boxes of a "firmware-list" field: names sorted, checked when true. */
export function firmwareChoices(value: unknown, busy: boolean): FirmwareChoices {
  if (busy) return { message: 'Loading firmware types…', names: [] };
  const map = value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  const names = Object.keys(map)
    .sort()
    .map((name) => ({ name, checked: map[name] === true }));
  return { message: names.length === 0 ? 'No firmware types yet. Tap Refresh.' : '', names };
}

export type NextStep =
  | 'success-action'
  | 'start-over'
  | 'done'
  | 'retry-failed'
  | 'retry'
  | 'review-settings'
  | 'view-console';

/** What a list run's result says about its systems: how many failed and how many did not. */
export function listOutcome(r: RunResponse): { failed: string[]; others: number } {
  const failed = failedTargetIds(r.targets ?? []);
  return { failed, others: (r.targets ?? []).length - failed.length };
}

/**
 * The number of failed systems that "Retry failed systems (N)" would retry: some
 * systems of a list run failed and some did not; 0 when it is not offered.
 */
export function retryFailedCount(r: RunResponse | null | undefined, listRun: boolean): number {
  if (!r || r.ok || r.outcomeUnknown || !listRun) return 0;
  const o = listOutcome(r);
  return o.failed.length > 0 && o.others > 0 ? o.failed.length : 0;
}

/** Whether the result offers "Retry failed systems (N)". */
export function canRetryFailed(cfg: WorkflowConfig, s: ViewState): boolean {
  return !!cfg.retryFailedSystems && retryFailedCount(s.runResult, cfg.listRun?.(s.req) ?? false) > 0;
}

/** The buttons under "Next steps" of a finished run, the primary one first. */
export function nextSteps(cfg: WorkflowConfig, s: ViewState): NextStep[] {
  const r = s.runResult;
  if (!r || s.runInProgress) return [];
  const out: NextStep[] = [];
  const success = r.ok ? cfg.successAction?.(s.req, r) : undefined;
  if (success) out.push('success-action');
  else if (r.ok && r.continuing) out.push('done', 'retry'); // the update goes on by itself
  else if (r.ok) out.push('start-over');
  else if (r.outcomeUnknown) out.push('review-settings'); // the first run may still be going on
  else if (canRetryFailed(cfg, s)) out.push('retry-failed', 'retry', 'review-settings');
  else out.push('retry', 'review-settings');
  if (s.liveOutput || r.output) out.push('view-console');
  return out;
}

export const CONTINUING_NOTICE = 'The system reboots and continues the update; do not start it again.';

/**
 * The question a Retry of the whole request asks when running again is not the
 * obvious next step: after a continuing run, or over a list where some systems
 * succeeded. Empty when the usual confirmation applies.
 */
export function retryQuestionFor(r: RunResponse | null | undefined, listRun: boolean): string {
  if (!r) return '';
  if (r.ok && r.continuing) {
    return 'The update continues in another stage on its own. Start the update again anyway?';
  }
  if (retryFailedCount(r, listRun) > 0) {
    const { others } = listOutcome(r);
    return `Retry the update of all ${(r.targets ?? []).length} systems? ${others} systems succeeded and would be flashed again.`;
  }
  return '';
}

export function retryQuestion(cfg: WorkflowConfig, s: ViewState): string {
  return retryQuestionFor(s.runResult, cfg.listRun?.(s.req) ?? false);
}
