// The History screen: finished runs newest first, searched by operation, result,
// days, system address and disk serial number; the disks found by their serial
// number, each linked to its run and its report; one run's detail with its target
// cards, disks and fingerprint, and its report saved as HTML, JSON or (where the
// window prints) PDF through the save picker, or opened in a new tab for the
// browser's print to PDF; records older than a day deleted after a question.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import type { ScreenDef } from '../../shell/screens';
import { confirmDialog } from '../../ui/dialog';
import { errorCard } from '../../ui/error-card';
import { call, errorText } from '../../ui/facade';
import { pickSaveFile } from '../../ui/file-picker';
import { pageFrame } from '../../ui/page';
import { printRunReport, saveRunReport, type SavedReport } from '../../workflow/report-export';
import { askReportOperator, rememberedOperator } from '../../workflow/report-operator';
import { severityRank } from '../../workflow/model';
import { severityBadge, statusLight } from '../../workflow/widgets';
import {
  LIST_LIMIT,
  OPERATIONS,
  RESULTS,
  dayBefore,
  disksWithSerial,
  isErasure,
  operationLabel,
  resultLabel,
  runLightKind,
  shownTime,
  type RunHistoryQuery,
  type ReportFormat,
  type RunHistoryResponse,
  type RunRecord,
} from './model';

const state = {
  operation: '',
  result: '',
  from: '',
  to: '',
  system: '',
  serialNumber: '',
  // The serial number of the search the list shows (the field may be edited since).
  searchedSerial: '',
  records: [] as RunRecord[],
  total: 0,
  loading: false,
  loadError: '',
  selectedId: '',
  exporting: false,
  exportError: '',
  exportDone: '',
  deleteBefore: '',
  deleting: false,
  deleteError: '',
  deleteDone: '',
  // Whether this window writes PDFs itself; otherwise the browser prints them.
  pdfFormat: false,
  operatorTick: 0,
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
    const query: RunHistoryQuery = {
      operation: state.operation,
      result: state.result,
      from: state.from,
      to: state.to,
      system: state.system.trim(),
      serialNumber: state.serialNumber.trim(),
      limit: LIST_LIMIT,
    };
    const resp = await call<RunHistoryResponse>('ListRunHistory', query);
    if (token !== listToken) return;
    state.records = resp?.records ?? [];
    state.total = resp?.total ?? state.records.length;
    state.searchedSerial = query.serialNumber;
    state.loadError = resp?.ok ? '' : resp?.error || 'The run history could not be read.';
  } catch (e) {
    if (token !== listToken) return;
    state.records = [];
    state.total = 0;
    state.loadError = errorText(e);
  }
  state.loading = false;
  if (!state.records.some((r) => r.id === state.selectedId)) state.selectedId = '';
  redraw();
}

function setFilter(which: 'operation' | 'result' | 'from' | 'to', value: string): void {
  state[which] = value;
  void loadHistory();
}

function clearSearch(): void {
  Object.assign(state, { operation: '', result: '', from: '', to: '', system: '', serialNumber: '' });
  void loadHistory();
}

function select(id: string): void {
  state.selectedId = id;
  state.exportError = '';
  state.exportDone = '';
  redraw();
}

const PICKER_PRESET = { html: 'reportHtmlSave', json: 'reportJsonSave', pdf: 'reportPdfSave' } as const;

/** Opens the save picker for a run's report and writes it there; the run is exported by its identifier. */
export function exportRunReport(record: Pick<RunRecord, 'id'>, format: ReportFormat): Promise<SavedReport> {
  return saveRunReport(call, (name) => pickSaveFile(PICKER_PRESET[format], name), record.id, format);
}

async function exportSelected(record: RunRecord, format: ReportFormat | 'print'): Promise<void> {
  if (state.exporting) return;
  state.exporting = true;
  state.exportError = '';
  state.exportDone = '';
  redraw();
  // The tab opens once the operator is known, still within the user activation
  // of the click (or of the operator dialog's Continue), so a pop-up blocker lets
  // it through; a blocked tab is reported.
  const res =
    format === 'print'
      ? await printRunReport(call, record.id, () => window.open('', '_blank'))
      : await exportRunReport(record, format).then((r) => ({ ...r, message: r.ok ? `Report saved to ${r.path}` : '' }));
  state.exporting = false;
  // The user may have picked another run meanwhile: the message belongs to this one.
  if (state.selectedId === record.id) {
    if (res.ok) state.exportDone = res.message ?? '';
    else if (res.error) state.exportError = res.error;
  }
  redraw();
}

async function loadReportFormats(): Promise<void> {
  try {
    const resp = await call<{ formats?: string[] }>('GetReportFormats');
    state.pdfFormat = (resp?.formats ?? []).includes('pdf');
  } catch {
    state.pdfFormat = false;
  }
  redraw();
}

async function changeOperator(): Promise<void> {
  if (await askReportOperator(rememberedOperator())) state.operatorTick++;
  redraw();
}

function filters(): TemplateResult {
  const option = (o: { id: string; label: string }, current: string) =>
    html`<option value=${o.id} ?selected=${o.id === current}>${o.label}</option>`;
  // Text is searched on Enter or Search; choices and days at once.
  const text = (which: 'system' | 'serialNumber', label: string, testId: string, placeholder: string) =>
    html`<label>${label}
      <input class="input" type="text" spellcheck="false" autocomplete="off" data-testid=${testId} placeholder=${placeholder}
        .value=${state[which]} @input=${(e: Event) => { state[which] = (e.target as HTMLInputElement).value; }}>
    </label>`;
  const day = (which: 'from' | 'to', label: string, testId: string) =>
    html`<label>${label}
      <input class="input" type="date" data-testid=${testId} .value=${state[which]}
        @change=${(e: Event) => setFilter(which, (e.target as HTMLInputElement).value)}>
    </label>`;
  return html`<form class="history-filters" role="search" aria-label="Search the run history"
    @submit=${(e: Event) => { e.preventDefault(); void loadHistory(); }}>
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
    ${day('from', 'Started from (UTC)', 'history-filter-from')}
    ${day('to', 'Started until (UTC)', 'history-filter-to')}
    ${text('system', 'System address', 'history-filter-system', '10.0.0.1')}
    ${text('serialNumber', 'Disk serial number', 'history-filter-serial', 'S698362')}
    <!-- Never disabled: a disabled submit button would swallow Enter typed while an
      earlier search loads; the newer search wins (each request is numbered). -->
    <button type="submit" class="btn btn--small btn--primary" data-testid="history-search">Search</button>
    <button type="button" class="btn btn--small" data-testid="history-clear" ?disabled=${state.loading}
      @click=${clearSearch}>Clear</button>
    <button type="button" class="btn btn--small" data-testid="history-refresh" ?disabled=${state.loading}
      @click=${() => void loadHistory()}>Refresh</button>
  </form>`;
}

/** The disks found by their serial number: each row opens its run or saves its report. */
function foundDisks(): TemplateResult | typeof nothing {
  if (!state.searchedSerial) return nothing;
  const found = disksWithSerial(state.records, state.searchedSerial);
  if (found.length === 0) return nothing;
  return html`<section aria-label="Disks found">
    <h2 class="wf-heading">Disks with serial number ${state.searchedSerial}</h2>
    <table class="wf-table history-found" data-testid="history-found-disks">
      <thead><tr><th>Serial number</th><th>System</th><th>Disk</th><th>Result</th><th>Run</th><th></th></tr></thead>
      <tbody>${found.map(
        ({ run, disk }) => html`<tr data-testid="history-found-disk" data-run-id=${run.id}>
          <td class="mono">${disk.serialNumber}</td><td class="mono">${disk.target}</td><td class="mono">${disk.diskName}</td>
          <td>${disk.result ? diskResultBadge(disk.result) : html`<span class="muted">listed</span>`}</td>
          <td>${operationLabel(run.operation)}, <span class="mono">${shownTime(run.startedAt)}</span></td>
          <td class="history-found__actions">
            <button type="button" class="link-btn" data-testid="history-found-open" @click=${() => select(run.id)}>Open run</button>
            <button type="button" class="link-btn" data-testid="history-found-export" ?disabled=${state.exporting}
              @click=${() => { select(run.id); void exportSelected(run, 'html'); }}>Export report</button>
          </td>
        </tr>`,
      )}</tbody>
    </table>
  </section>`;
}

async function deleteOlder(): Promise<void> {
  const day = state.deleteBefore;
  state.deleteError = '';
  state.deleteDone = '';
  if (!dayBefore(day)) {
    state.deleteError = 'Choose the day before which records are deleted.';
    redraw();
    return;
  }
  let count = 0;
  try {
    const resp = await call<RunHistoryResponse>('ListRunHistory', { to: dayBefore(day), limit: 1 });
    if (!resp?.ok) throw new Error(resp?.error || 'The run history could not be read.');
    count = resp.total ?? 0;
  } catch (e) {
    state.deleteError = errorText(e);
    redraw();
    return;
  }
  if (count === 0) {
    state.deleteDone = `No run started before ${day}.`;
    redraw();
    return;
  }
  const runs = count === 1 ? '1 run' : `${count} runs`;
  const yes = await confirmDialog(
    `Delete the records of ${runs} started before ${day} (UTC)? Their reports cannot be exported afterwards.`,
    { title: 'Delete records', confirmLabel: `Delete ${runs}`, variant: 'danger' },
  );
  if (!yes) return;
  state.deleting = true;
  redraw();
  try {
    const resp = await call<{ ok: boolean; deleted?: number; error?: string }>('DeleteRunHistory', { olderThan: day });
    if (resp?.ok) state.deleteDone = `Deleted the records of ${resp.deleted ?? 0} run(s) started before ${day}.`;
    else state.deleteError = resp?.error || 'The records could not be deleted.';
  } catch (e) {
    state.deleteError = errorText(e);
  }
  state.deleting = false;
  await loadHistory();
}

function deleteSection(): TemplateResult {
  return html`<section class="history-delete" aria-label="Delete old records">
    <label>Delete records older than (UTC)
      <input class="input" type="date" data-testid="history-delete-before" .value=${state.deleteBefore}
        @input=${(e: Event) => { state.deleteBefore = (e.target as HTMLInputElement).value; }}>
    </label>
    <button type="button" class="btn btn--small btn--danger" data-testid="history-delete" ?disabled=${state.deleting}
      @click=${() => void deleteOlder()}>Delete records older than…</button>
    ${state.deleteDone ? html`<p role="status" data-testid="history-delete-done">${state.deleteDone}</p>` : nothing}
    ${state.deleteError
      ? errorCard({ title: 'Delete records', message: state.deleteError, idPrefix: 'history', testId: 'delete-error' })
      : nothing}
  </section>`;
}

function list(): TemplateResult {
  if (state.records.length === 0) {
    const searching = state.operation || state.result || state.from || state.to || state.system || state.serialNumber;
    return html`<p class="muted" data-testid="history-empty">${
      state.loading ? 'Loading…' : searching ? 'No run matches the search.' : 'No runs recorded yet.'}</p>`;
  }
  const more = state.total > state.records.length
    ? html`<p class="muted" data-testid="history-more">Showing the newest ${state.records.length} of ${state.total} runs. Narrow the search to find older ones.</p>`
    : nothing;
  return html`${more}<table class="wf-table history-list" data-testid="history-list">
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

const diskErased = (result: string | undefined) => (result ?? '').trim().toLowerCase() === 'success';

function diskResultBadge(result: string | undefined): TemplateResult {
  return html`<span class="badge badge--${diskErased(result) ? 'success' : 'error'}">${result || 'unknown'}</span>`;
}

function diskRows(r: RunRecord): TemplateResult | typeof nothing {
  const erasure = r.operation === 'secure-erase' || r.operation === 'decommission';
  // As on the run's Result step: the disks that were not erased first, under the
  // name the run's cards use for this table.
  const disks = erasure
    ? [...(r.disks ?? []).filter((d) => !diskErased(d.result)), ...(r.disks ?? []).filter((d) => diskErased(d.result))]
    : (r.disks ?? []);
  if (disks.length === 0) return nothing;
  return html`<h3>${erasure ? 'Disk Result' : 'Disks'}</h3>
    <table class="wf-table" data-testid="history-disks">
      <thead><tr><th>Target</th><th>Disk</th><th>Serial number</th>${erasure ? html`<th>Result</th>` : nothing}</tr></thead>
      <tbody>${disks.map(
        (d) => html`<tr><td class="mono">${d.target}</td><td class="mono">${d.diskName}</td>
          <td class="mono">${d.serialNumber}</td>${erasure ? html`<td>${diskResultBadge(d.result)}</td>` : nothing}</tr>`,
      )}</tbody>
    </table>`;
}

/** Who the reports name; a certificate asks at its first export. */
function operatorLine(): TemplateResult {
  const by = rememberedOperator();
  return html`<p class="muted history-operator" data-testid="history-operator">
    ${by
      ? html`Reports are issued by <strong>${by.name}</strong>${by.organisation ? html`, ${by.organisation}` : nothing}.`
      : html`Erase and decommission certificates name their operator: asked at the first export.`}
    <button type="button" class="link-btn" data-testid="history-operator-change" @click=${() => void changeOperator()}>
      ${by ? 'Change' : 'Set now'}</button>
  </p>`;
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
      ${r.hostName ? html`<dt>Host</dt><dd class="mono">${r.hostName}</dd>` : nothing}
      ${r.toolPath ? html`<dt>Tool path</dt><dd class="mono">${r.toolPath}</dd>` : nothing}
      <dt>Tool</dt><dd>${r.toolVersion || 'not reported'}</dd>
      ${isErasure(r.operation) ? html`<dt>Erase method</dt><dd>${r.eraseMethod || 'not reported'}</dd>` : nothing}
      ${r.fingerprint
        ? html`<dt>Fingerprint</dt><dd class="mono history-fingerprint" data-testid="history-fingerprint"
            title="SHA-256 of this run's record; its reports print the same">${r.fingerprint}</dd>`
        : nothing}
    </dl>
    <h3>Targets</h3>
    ${(r.targets ?? []).length === 0
      ? html`<p class="muted">The run reported no target.</p>`
      : html`<div class="history-cards">${[...(r.targets ?? [])].sort((a, b) => severityRank(b.severity) - severityRank(a.severity)).map(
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
      ${state.pdfFormat
        ? html`<button type="button" class="btn" data-testid="history-export-pdf" ?disabled=${state.exporting}
            @click=${() => void exportSelected(r, 'pdf')}>Export PDF</button>`
        : html`<button type="button" class="btn" data-testid="history-print" ?disabled=${state.exporting}
            title="Opens the report in a new tab for the browser's Print → Save as PDF"
            @click=${() => void exportSelected(r, 'print')}>Print to PDF…</button>`}
    </div>
    ${operatorLine()}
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
      '- Search by operation, result, days (UTC), a system address or a disk serial number; a disk found by its serial number opens its run or saves its report.\n' +
      '- Open a run to see its targets, errors, disks and log files.\n' +
      '- Export HTML saves a report that prints on its own (for an erase or decommission, a certificate: operator, host, totals, one disk table per system); Export JSON saves the record with its fingerprint.\n' +
      '- Export PDF (in the desktop window) writes the report as a PDF; in a browser, Print to PDF… opens the report in a new tab: print it there and choose "Save as PDF".\n' +
      '- The fingerprint (SHA-256 of the run\'s record) is printed on every report: a copy with another fingerprint is not this record.\n' +
      '- An existing file is replaced only after you confirm.\n' +
      '- Records are kept until you delete them: "Delete records older than…" asks before it deletes.\n' +
      '- No password or token is ever recorded.',
    body: html`${filters()}
      ${state.loadError
        ? errorCard({ title: 'Run history', message: state.loadError, idPrefix: 'history', testId: 'load-error' })
        : nothing}
      <div class="history-layout">${foundDisks()}${list()}${detail()}</div>
      ${deleteSection()}`,
  });
}

export const historyScreen: ScreenDef = {
  id: 'history',
  title: 'History',
  mount(el) {
    host = el;
    redraw();
    void loadHistory();
    void loadReportFormats();
  },
};
