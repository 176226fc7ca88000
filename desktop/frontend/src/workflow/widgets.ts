// Result widgets shared by the workflow view, the wizard and the update screens:
// status light, summary counts, target table, details and log dialogs, the error
// cards of a failure, the selected-options list and the disk table. Every text
// from the tool or a file is bound as text.
import { html, nothing, type TemplateResult } from 'lit-html';
import { errorCard } from '../ui/error-card';
import type { CardAction } from '../ui/error-card-model';
import { call, errorText } from '../ui/facade';
import { showWideDialog } from '../ui/dialog';
import { icons } from '../ui/icons';
import { tooltip } from '../ui/tooltip';
import type { CardPlan, Counts, Light, LightKind } from './model';
import type { ReportExport } from './report-export';
import { STATUS_FILTERS, statusCounts, statusOf, visibleTargets, type StatusFilter } from './target-table-model';
import { failedDisksOf } from './disk-results';
import type { DiskListEntry, DiskResultEntry, FirmwareRow, ReadLogFileResponse, TargetOutcome } from './types';

/** A coloured dot whose label is its accessible name and tooltip. */
export function statusLight(kind: LightKind, label: string): TemplateResult {
  const icon = kind === 'success' ? icons.check() : kind === 'warning' ? icons.warning() : icons.error();
  return html`<span class="status-light status-light--${kind}" role="img" aria-label=${label}
    data-testid="status-light" data-kind=${kind} ${tooltip(label)}>${icon}</span>`;
}

export function lightOf(light: Light): TemplateResult {
  return statusLight(light.kind, light.label);
}

/** A heading with a status light in front. */
export function lightHeading(light: TemplateResult | typeof nothing, text: string, testId?: string): TemplateResult {
  return html`<h2 class="wf-heading" tabindex="-1" data-focus-heading data-testid=${testId ?? nothing}>${light}<span>${text}</span></h2>`;
}

/** "3 succeeded, 0 with warnings, 2 failed." */
export function countsSentence(c: Counts): string {
  return `${c.success} succeeded, ${c.warning} with warnings, ${c.error} failed.`;
}

export function summaryCounts(c: Counts): TemplateResult {
  const box = (label: string, n: number, kind: string) =>
    html`<div class="wf-count wf-count--${kind}" data-testid=${`count-${kind}`} aria-hidden="true">
      <span class="wf-count__n">${n}</span><span class="wf-count__label">${label}</span>
    </div>`;
  // Read as one sentence; the boxes alone would read as bare numbers and words.
  return html`<div class="wf-counts">
    <p class="sr-only" data-testid="counts-sentence">${countsSentence(c)}</p>
    ${box('Success', c.success, 'success')}${box('Warning', c.warning, 'warning')}${box('Error', c.error, 'error')}
  </div>`;
}

export function severityBadge(severity: string): TemplateResult {
  const s = String(severity ?? '').toLowerCase();
  const kind = s === 'success' || s === 'warning' || s === 'error' ? s : 'neutral';
  return html`<span class="badge badge--${kind}" data-testid="severity-badge">${severity}</span>`;
}

export interface TargetTableOptions {
  hideInstruction?: boolean;
  /** Opens the console section (the Details dialog of a target without log details offers it). */
  openConsole?: () => void;
  /** Redraws the view after the status filter changed; without it the table has no filter. */
  redraw?: () => void;
  testId?: string;
  /** The run's "Disk Result" rows: each system's Details dialog names its disks that were not erased. */
  diskResults?: DiskResultEntry[];
}

// The filter chosen for a shown list of targets. A new answer brings a new list,
// which starts on All again.
const filters = new WeakMap<readonly TargetOutcome[], StatusFilter>();

function filterBar(list: readonly TargetOutcome[], current: StatusFilter, redraw: () => void): TemplateResult {
  const counts = statusCounts(list);
  return html`<div class="wf-filter" role="group" aria-label="Show systems by status" data-testid="status-filter">
    ${STATUS_FILTERS.map(
      (f) => html`<button type="button" class="wf-filter__btn ${f.id === current ? 'is-active' : ''}" aria-pressed=${f.id === current ? 'true' : 'false'}
        data-testid=${`status-filter-${f.id}`} ?disabled=${f.id !== 'all' && counts[f.id] === 0}
        @click=${() => {
          filters.set(list, f.id);
          redraw();
        }}>${f.label} <span class="wf-filter__n">${counts[f.id]}</span></button>`,
    )}
  </div>`;
}

/** The per-target table: status filter (with counts), failed first, message and instruction, and Details. */
export function targetTable(targets: TargetOutcome[] | undefined, o: TargetTableOptions = {}): TemplateResult {
  const list = targets ?? [];
  if (list.length === 0) return html`<p class="muted" data-testid="no-targets">No per-target details available.</p>`;
  const filter = (o.redraw && filters.get(list)) || 'all';
  const rows = visibleTargets(list, filter);
  return html`<div class="wf-targets" data-testid=${o.testId ?? 'targets'}>
    ${o.redraw && list.length > 1 ? filterBar(list, filter, o.redraw) : nothing}
    <div class="wf-table-wrap">
      <table class="wf-table wf-table--targets" data-testid="target-table" aria-label="Results by system">
        <thead><tr><th>Target</th><th>Status</th><th>Message</th>${o.hideInstruction ? nothing : html`<th>Instruction</th>`}<th>Details</th></tr></thead>
        <tbody>
          ${rows.map(
            (t) => html`<tr data-target=${t.targetId} data-status=${statusOf(t)}>
              <td class="mono">${t.targetId}</td>
              <td>${severityBadge(t.severity)}</td>
              <td class="wf-table__text">${t.message ?? ''}</td>
              ${o.hideInstruction ? nothing : html`<td class="wf-table__text">${t.instruction ?? ''}</td>`}
              <td><button type="button" class="btn btn--small" aria-label=${`Details for ${t.targetId}`}
                @click=${() => void showTargetDetails(t, o.openConsole, failedDisksOf(o.diskResults, t.targetId, list.length === 1))}>Details</button></td>
            </tr>`,
          )}
        </tbody>
      </table>
    </div>
  </div>`;
}

function firmwareBadge(status: string | undefined): TemplateResult {
  const s = String(status ?? '').trim().toUpperCase();
  const kind = s === 'SUCCESS' ? 'success' : s === 'FAILED' ? 'error' : 'warning';
  return html`<span class="badge badge--${kind}">${status ?? ''}</span>`;
}

function firmwareTable(rows: FirmwareRow[]): TemplateResult {
  return html`<table class="wf-table" data-testid="firmware-table">
    <thead><tr><th>Firmware</th><th>Index</th><th>From</th><th>To</th><th>Status</th></tr></thead>
    <tbody>
      ${rows.map(
        (r) => html`<tr><td>${r.name}</td><td>${r.index ?? ''}</td><td class="mono">${r.originalVer ?? ''}</td>
          <td class="mono">${r.targetVer ?? ''}</td><td>${firmwareBadge(r.status)}</td></tr>`,
      )}
    </tbody>
  </table>`;
}

/** Reads a log file through the facade and shows it; a failed read says why. */
export async function showLogFile(target: string, path: string): Promise<void> {
  let res: ReadLogFileResponse | null = null;
  let failure = '';
  try {
    res = await call<ReadLogFileResponse>('ReadLogFile', path);
    if (!res?.ok) failure = res?.error || 'Failed to read log file.';
  } catch (e) {
    failure = errorText(e) || 'Failed to read log file.';
  }
  if (failure) {
    await showWideDialog(html`<p class="wf-dialog-error" data-testid="log-error">${failure}</p>`, 'Log file');
    return;
  }
  await showWideDialog(
    html`<p class="mono wf-log-path" data-testid="log-path">${res?.path || path}</p>
      <pre class="wf-log" data-testid="log-content" tabindex="0">${res?.content ?? ''}</pre>`,
    `Log file — ${target}`,
    undefined,
    'dialog--log',
  );
}

function failedDisksList(disks: readonly DiskResultEntry[]): TemplateResult | typeof nothing {
  if (disks.length === 0) return nothing;
  return html`<div data-testid="details-failed-disks">
    <p class="wf-details__label">${disks.length === 1 ? 'Disk not erased' : `${disks.length} disks not erased`}:</p>
    <ul class="wf-details__disks">
      ${disks.map(
        (d) => html`<li><span class="mono">${d.disk ?? ''}</span>, serial number <span class="mono">${d.serialNumber ?? ''}</span>: ${d.status ?? ''}</li>`,
      )}
    </ul>
  </div>`;
}

/** The "Details" dialog of one target: its log details, else its message; and the disks it failed to erase. */
export function showTargetDetails(t: TargetOutcome, openConsole?: () => void, failedDisks: readonly DiskResultEntry[] = []): Promise<void> {
  const d = t.logDetails;
  const message = (t.message ?? '').trim();
  const instruction = (t.instruction ?? '').trim();
  if (d) {
    const body = html`<div class="wf-details" data-testid="log-details">
      ${message ? html`<p data-testid="details-message"><strong>Message:</strong> ${message}</p>` : nothing}
      ${instruction ? html`<p data-testid="details-instruction"><strong>Instruction:</strong> ${instruction}</p>` : nothing}
      ${d.summary ? html`<p class="wf-details__summary">${d.summary}</p>` : nothing}
      ${d.firmwares && d.firmwares.length > 0 ? firmwareTable(d.firmwares) : nothing}
      ${failedDisksList(failedDisks)}
      ${d.errors && d.errors.length > 0
        ? html`<p class="wf-details__label">Error lines:</p><pre class="mono wf-log">${d.errors.join('\n')}</pre>`
        : nothing}
    </div>`;
    const logPath = d.logPath;
    return showWideDialog(
      body,
      `Log Details — ${t.targetId}`,
      logPath ? { label: 'View log', testId: 'view-log', action: () => showLogFile(t.targetId, logPath) } : undefined,
    );
  }
  const body = html`<div class="wf-details" data-testid="target-details">
    <p><strong>Severity:</strong> ${t.severity}</p>
    ${message ? html`<p><strong>Message:</strong> ${message}</p>` : nothing}
    ${instruction ? html`<p><strong>Instruction:</strong> ${instruction}</p>` : nothing}
    ${failedDisksList(failedDisks)}
    ${!message && !instruction && failedDisks.length === 0 ? html`<p class="muted">No additional details available.</p>` : nothing}
  </div>`;
  return showWideDialog(
    body,
    `Details — ${t.targetId}`,
    openConsole ? { label: 'View console output', testId: 'details-console', action: openConsole } : undefined,
    'dialog--details',
  );
}

/** The cards of a failure as planned by errorCardPlan; actions, when given, go on the first blocking card. */
export function errorCards(
  plans: CardPlan[],
  idPrefix: string,
  actions?: { actions: CardAction[]; onAction: (id: string) => void },
): TemplateResult {
  const first = plans.findIndex((p) => p.kind === 'error');
  return html`<div class="wf-cards">
    ${plans.map((p, i) =>
      errorCard({
        ...(i === first && actions ? actions : {}),
        title: p.title,
        errors: p.errors,
        rawOutput: p.rawOutput,
        rawPlacement: p.rawOutput.trim() ? 'card' : 'none',
        idPrefix,
        testId: p.kind === 'info' ? `info-card-${i}` : `error-card-${i}`,
        variant: p.kind === 'info' ? 'info' : 'error',
        expanded: p.kind === 'info',
      }),
    )}
  </div>`;
}

export interface SelectedOption {
  label: string;
  value?: string;
}

/** "Selected options": one check-marked line per option. */
export function selectedOptions(options: SelectedOption[]): TemplateResult {
  return html`<section class="wf-section" data-testid="selected-options">
    <h3 class="wf-subheading">Selected options</h3>
    <ul class="wf-options">
      ${options.map(
        (o) => html`<li><span class="wf-options__check" aria-hidden="true">${icons.check()}</span>${o.label}${o.value
          ? html`: <span class="mono">${o.value}</span>`
          : nothing}</li>`,
      )}
    </ul>
  </section>`;
}

export const NO_DISK_INFO = 'No disk information available.';

export function diskTable(disks: DiskListEntry[] | undefined): TemplateResult {
  const rows = disks ?? [];
  if (rows.length === 0) return html`<p class="muted" data-testid="no-disks">${NO_DISK_INFO}</p>`;
  return html`<table class="wf-table" data-testid="disk-table">
    <thead><tr><th>Target</th><th>Disk Name</th><th>Serial Number</th><th>Need Password</th></tr></thead>
    <tbody>
      ${rows.map(
        (d) => html`<tr><td class="mono">${d.target ?? ''}</td><td>${d.diskName ?? ''}</td>
          <td class="mono">${d.serialNumber ?? ''}</td><td>${d.needPassword ?? ''}</td></tr>`,
      )}
    </tbody>
  </table>`;
}

/** "Export report" of a result step: the button (off while a save is under way), where it was saved, or why not. */
export function reportExportButton(rep: ReportExport, onExport: () => void, idPrefix: string): TemplateResult {
  return html`<div class="wf-report">
    <button type="button" class="btn btn--small" data-testid="wf-export-report" ?disabled=${rep.busy}
      @click=${onExport}>Export report</button>
    ${rep.message ? html`<span class="wf-hint" role="status" data-testid="wf-export-report-done">${rep.message}</span>` : nothing}
    ${rep.error ? errorCard({ title: 'Export failed', message: rep.error, idPrefix, testId: 'export-report-error' }) : nothing}
  </div>`;
}
