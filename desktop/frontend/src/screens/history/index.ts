// The History screen: finished runs newest first, filtered by operation and
// result, one run's detail with its target cards and disks, and its report saved
// as HTML or JSON through the save picker.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import type { ScreenDef } from '../../shell/screens';
import { errorCard } from '../../ui/error-card';
import { call, errorText } from '../../ui/facade';
import { pickSaveFile } from '../../ui/file-picker';
import { pageFrame } from '../../ui/page';
import { saveRunReport, type SavedReport } from '../../workflow/report-export';
import { severityBadge, statusLight } from '../../workflow/widgets';
import {
  OPERATIONS,
  RESULTS,
  operationLabel,
  reportFileName,
  resultLabel,
  runLightKind,
  shownTime,
  type RunHistoryResponse,
  type RunRecord,
} from './model';

const state = {
  operation: '',
  result: '',
  records: [] as RunRecord[],
  loading: false,
  loadError: '',
  selectedId: '',
  exporting: false,
  exportError: '',
  exportDone: '',
};
let host: HTMLElement | null = null;
// Each list request gets a number; an answer that is not the latest is dropped.
let listToken = 0;

function redraw(): void {
  if (host) render(view(), host);
}

async function loadHistory(): Promise<void> {
  const token = ++listToken;
  state.loading = true;
  state.loadError = '';
  redraw();
  try {
    const resp = await call<RunHistoryResponse>('ListRunHistory', { operation: state.operation, result: state.result });
    if (token !== listToken) return;
    state.records = resp?.records ?? [];
    state.loadError = resp?.ok ? '' : resp?.error || 'The run history could not be read.';
  } catch (e) {
    if (token !== listToken) return;
    state.records = [];
    state.loadError = errorText(e);
  }
  state.loading = false;
  if (!state.records.some((r) => r.id === state.selectedId)) state.selectedId = '';
  redraw();
}

function setFilter(which: 'operation' | 'result', value: string): void {
  state[which] = value;
  void loadHistory();
}

function select(id: string): void {
  state.selectedId = id;
  state.exportError = '';
  state.exportDone = '';
  redraw();
}

/** Opens the save picker for a run's report and writes it there; the run is exported by its identifier. */
export function exportRunReport(record: Pick<RunRecord, 'id' | 'operation' | 'startedAt'>, format: 'html' | 'json'): Promise<SavedReport> {
  const preset = format === 'html' ? 'reportHtmlSave' : 'reportJsonSave';
  return saveRunReport(call, (name) => pickSaveFile(preset, name), record.id, format, reportFileName(record, format));
}

async function exportSelected(record: RunRecord, format: 'html' | 'json'): Promise<void> {
  if (state.exporting) return;
  state.exporting = true;
  state.exportError = '';
  state.exportDone = '';
  redraw();
  const res = await exportRunReport(record, format);
  state.exporting = false;
  // The user may have picked another run meanwhile: the message belongs to this one.
  if (state.selectedId === record.id) {
    if (res.ok) state.exportDone = `Report saved to ${res.path}`;
    else if (res.error) state.exportError = res.error;
  }
  redraw();
}

function filters(): TemplateResult {
  const option = (o: { id: string; label: string }, current: string) =>
    html`<option value=${o.id} ?selected=${o.id === current}>${o.label}</option>`;
  return html`<div class="history-filters">
    <label>Operation
      <select data-testid="history-filter-operation"
        @change=${(e: Event) => setFilter('operation', (e.target as HTMLSelectElement).value)}>
        <option value="" ?selected=${state.operation === ''}>All operations</option>
        ${OPERATIONS.map((o) => option(o, state.operation))}
      </select>
    </label>
    <label>Result
      <select data-testid="history-filter-result"
        @change=${(e: Event) => setFilter('result', (e.target as HTMLSelectElement).value)}>
        <option value="" ?selected=${state.result === ''}>All results</option>
        ${RESULTS.map((o) => option(o, state.result))}
      </select>
    </label>
    <button type="button" class="btn btn--small" data-testid="history-refresh" ?disabled=${state.loading}
      @click=${() => void loadHistory()}>Refresh</button>
  </div>`;
}

function list(): TemplateResult {
  if (state.records.length === 0) {
    return html`<p class="muted" data-testid="history-empty">${state.loading ? 'Loading…' : 'No runs recorded yet.'}</p>`;
  }
  return html`<table class="wf-table history-list" data-testid="history-list">
    <thead><tr><th></th><th>Started</th><th>Operation</th><th>Result</th><th>Targets</th></tr></thead>
    <tbody>
      ${state.records.map((r) => {
        const kind = runLightKind(r);
        return html`<tr class=${r.id === state.selectedId ? 'is-selected' : ''} data-testid="history-row"
          data-run-id=${r.id} data-operation=${r.operation} data-result=${r.result}>
          <td>${statusLight(kind, resultLabel(r.result))}</td>
          <td class="mono"><button type="button" class="link-btn" data-testid="history-open"
            aria-pressed=${r.id === state.selectedId ? 'true' : 'false'}
            @click=${() => select(r.id)}>${shownTime(r.startedAt)}</button></td>
          <td>${operationLabel(r.operation)}</td>
          <td>${resultLabel(r.result)}</td>
          <td class="mono">${(r.targets ?? []).map((t) => t.targetId).join(', ')}</td>
        </tr>`;
      })}
    </tbody>
  </table>`;
}

function diskResultBadge(result: string | undefined): TemplateResult {
  const ok = (result ?? '').trim().toLowerCase() === 'success';
  return html`<span class="badge badge--${ok ? 'success' : 'error'}">${result || 'unknown'}</span>`;
}

function diskRows(r: RunRecord): TemplateResult | typeof nothing {
  const disks = r.disks ?? [];
  if (disks.length === 0) return nothing;
  const erasure = r.operation === 'secure-erase' || r.operation === 'decommission';
  return html`<h3>${erasure ? 'Erased disks' : 'Disks'}</h3>
    <table class="wf-table" data-testid="history-disks">
      <thead><tr><th>Target</th><th>Disk</th><th>Serial number</th>${erasure ? html`<th>Result</th>` : nothing}</tr></thead>
      <tbody>${disks.map(
        (d) => html`<tr><td class="mono">${d.target}</td><td class="mono">${d.diskName}</td>
          <td class="mono">${d.serialNumber}</td>${erasure ? html`<td>${diskResultBadge(d.result)}</td>` : nothing}</tr>`,
      )}</tbody>
    </table>`;
}

function detail(): TemplateResult | typeof nothing {
  const r = state.records.find((x) => x.id === state.selectedId);
  if (!r) return nothing;
  return html`<section class="history-detail" data-testid="history-detail" aria-label="Run details">
    <h2 class="wf-heading">${statusLight(runLightKind(r), resultLabel(r.result))}
      <span>${operationLabel(r.operation)} — ${resultLabel(r.result)}</span></h2>
    <dl class="history-facts">
      <dt>Started</dt><dd class="mono">${shownTime(r.startedAt)}</dd>
      <dt>Ended</dt><dd class="mono">${shownTime(r.endedAt)}</dd>
      ${r.command ? html`<dt>Command</dt><dd class="mono" data-testid="history-command">${r.command}</dd>` : nothing}
      <dt>Tool</dt><dd>${r.toolVersion || 'not reported'}</dd>
    </dl>
    <h3>Targets</h3>
    ${(r.targets ?? []).length === 0
      ? html`<p class="muted">The run reported no target.</p>`
      : html`<div class="history-cards">${(r.targets ?? []).map(
          (t) => html`<article class="history-card history-card--${(t.severity || '').toLowerCase()}" data-testid="history-target"
            data-target=${t.targetId}>
            <header><span class="mono">${t.targetId}</span>${severityBadge(t.severity)}</header>
            ${t.message ? html`<p>${t.message}</p>` : nothing}
          </article>`,
        )}</div>`}
    ${(r.errors ?? []).length
      ? errorCard({ title: 'Errors of this run', errors: (r.errors ?? []).map((m) => ({ message: m, severity: 'error' })),
          idPrefix: 'history', testId: `errors-${r.id}` })
      : nothing}
    ${diskRows(r)}
    ${(r.logPaths ?? []).length
      ? html`<h3>Log files</h3><ul class="history-logs">${(r.logPaths ?? []).map((p) => html`<li class="mono">${p}</li>`)}</ul>`
      : nothing}
    <div class="history-actions">
      <button type="button" class="btn" data-testid="history-export-html" ?disabled=${state.exporting}
        @click=${() => void exportSelected(r, 'html')}>Export HTML</button>
      <button type="button" class="btn" data-testid="history-export-json" ?disabled=${state.exporting}
        @click=${() => void exportSelected(r, 'json')}>Export JSON</button>
    </div>
    ${state.exportDone ? html`<p class="history-saved" role="status" data-testid="history-export-done">${state.exportDone}</p>` : nothing}
    ${state.exportError
      ? errorCard({ title: 'Export failed', message: state.exportError, idPrefix: 'history', testId: 'export-error' })
      : nothing}
  </section>`;
}

function view(): TemplateResult {
  return pageFrame({
    title: 'History',
    description: 'Finished runs on this machine, newest first. Open a run to see its targets and save its report.',
    testId: 'history-screen',
    helpText:
      'History:\n' +
      '- Every update, bundle sync, secure erase, decommission and disk-list generation is recorded when it ends, on this machine only.\n' +
      '- Filter by operation and result; open a run to see its targets, errors, disks and log files.\n' +
      '- Export HTML saves a report that prints on its own (for an erase, one disk table per system); Export JSON saves the record.\n' +
      '- No password or token is ever recorded.',
    body: html`${filters()}
      ${state.loadError
        ? errorCard({ title: 'Run history', message: state.loadError, idPrefix: 'history', testId: 'load-error' })
        : nothing}
      <div class="history-layout">${list()}${detail()}</div>`,
  });
}

export const historyScreen: ScreenDef = {
  id: 'history',
  title: 'History',
  mount(el) {
    host = el;
    redraw();
    void loadHistory();
  },
};
