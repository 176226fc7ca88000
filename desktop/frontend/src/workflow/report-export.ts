// "Export report" of a result step and of the History screen: the run's record in
// the run history, found by the identifier its answer carries, saved as a report
// through the save picker. One path for every screen, so a report is always
// named, signed and written the same way and a failure always reads the same:
// the file is named by the run's operation, an erase or decommission report
// (a certificate) names its operator, asked at the first export, and an existing
// file is replaced only after the danger-style question.
import { errorText } from '../ui/facade';
import { saveAskingToReplace } from '../ui/replace-file';
import { isErasure, reportFileName, type ReportFormat, type RunRecord } from '../screens/history/model';
import { rememberedOperator, reportOperator, type ReportOperator } from './report-operator';

type Call = <T>(op: string, ...args: unknown[]) => Promise<T>;
type PickPath = (defaultName: string) => Promise<string | undefined>;

export interface SavedReport {
  ok: boolean;
  /** Where it was written; absent when the picker was closed or the save failed. */
  path?: string;
  error?: string;
}

export interface ReportOptions {
  /**
   * The operator a report names: null for none, undefined when the user
   * cancelled. By default the remembered one, asked for when a certificate
   * needs one and none is remembered.
   */
  operator?: (record: RunRecord) => Promise<ReportOperator | null | undefined>;
  /** The question before an existing file is replaced. */
  askReplace?: (title: string, path?: string) => Promise<boolean>;
}

async function defaultOperator(record: RunRecord): Promise<ReportOperator | null | undefined> {
  if (isErasure(record.operation)) return reportOperator();
  return rememberedOperator() ?? null;
}

interface RecordAnswer {
  ok?: boolean;
  record?: RunRecord;
  error?: string;
}

interface ReportAnswer {
  ok: boolean;
  path?: string;
  exists?: boolean;
  html?: string;
  error?: string;
}

async function recordOf(call: Call, historyId: string): Promise<RunRecord> {
  const resp = await call<RecordAnswer>('GetRunRecord', historyId);
  if (!resp?.ok || !resp.record) throw new Error(resp?.error || 'The run is not in the history.');
  return resp.record;
}

function signed(by: ReportOperator | null) {
  return { operatorName: by?.name ?? '', organisation: by?.organisation ?? '' };
}

/** Asks where to save the report of a recorded run and writes it there; a closed picker writes nothing. */
export async function saveRunReport(
  call: Call,
  pick: PickPath,
  historyId: string,
  format: ReportFormat,
  o: ReportOptions = {},
): Promise<SavedReport> {
  try {
    const record = await recordOf(call, historyId);
    const by = await (o.operator ?? defaultOperator)(record);
    if (by === undefined) return { ok: false };
    const path = await pick(reportFileName(record, format));
    if (!path) return { ok: false };
    // No answer is a failure, not a declined question.
    const send = async (overwrite: boolean): Promise<ReportAnswer> =>
      (await call<ReportAnswer | null>('ExportRunReport', { id: historyId, format, path, overwrite, ...signed(by) })) ?? { ok: false };
    const resp = await saveAskingToReplace(send, false, 'Replace report', o.askReplace, path);
    if (resp === null) return { ok: false };
    return resp?.ok ? { ok: true, path } : { ok: false, error: resp?.error || 'The report could not be saved.' };
  } catch (e) {
    return { ok: false, error: errorText(e) || 'The report could not be saved.' };
  }
}

export const PRINT_HINT =
  'The report opened in a new tab. Print it there (Ctrl+P) and choose "Save as PDF" as the printer.';

/**
 * The browser's way to a PDF: the HTML report opens in a new tab, with its print
 * styles, for the browser's own print to PDF. `openTab` opens the (blank) tab.
 */
export async function printRunReport(
  call: Call,
  historyId: string,
  openTab: () => Window | null,
  o: Pick<ReportOptions, 'operator'> = {},
): Promise<{ ok: boolean; message?: string; error?: string }> {
  try {
    const record = await recordOf(call, historyId);
    const by = await (o.operator ?? defaultOperator)(record);
    if (by === undefined) return { ok: false };
    const tab = openTab();
    if (!tab) return { ok: false, error: 'The browser blocked the new tab: allow pop-ups for this page and try again.' };
    const resp = await call<ReportAnswer>('RenderRunReport', { id: historyId, ...signed(by) });
    if (!resp?.ok || !resp.html) {
      tab.close();
      return { ok: false, error: resp?.error || 'The report could not be made.' };
    }
    tab.location.href = URL.createObjectURL(new Blob([resp.html], { type: 'text/html' }));
    return { ok: true, message: PRINT_HINT };
  } catch (e) {
    return { ok: false, error: errorText(e) || 'The report could not be made.' };
  }
}

/** What the result step shows of the export for the run shown now. */
export interface ReportExport {
  run: object | null;
  busy: boolean;
  message: string;
  error: string;
}

export interface ReporterDeps {
  call: Call;
  pick: PickPath;
  redraw(): void;
  options?: ReportOptions;
}

/**
 * The "Export report" button's state for one result step. A new run starts
 * afresh, and an answer that arrives after a newer run is shown reaches nothing.
 */
export class RunReportExporter {
  private state: ReportExport = { run: null, busy: false, message: '', error: '' };

  constructor(private readonly deps: ReporterDeps) {}

  /** The state for this run (a run answer object), reset when the run differs from the last one. */
  for(run: object | null): ReportExport {
    if (this.state.run !== run) this.state = { run, busy: false, message: '', error: '' };
    return this.state;
  }

  /** Saves the HTML report of a run that names its history record; ignored while a save is under way. */
  async export(run: { historyId?: string } | null): Promise<void> {
    const rep = this.for(run);
    const id = run?.historyId;
    if (!id || rep.busy) return;
    rep.busy = true;
    rep.message = '';
    rep.error = '';
    this.deps.redraw();
    const saved = await saveRunReport(this.deps.call, this.deps.pick, id, 'html', this.deps.options);
    rep.busy = false;
    if (saved.ok) rep.message = `Report saved to ${saved.path}`;
    else if (saved.error) rep.error = saved.error;
    // A later run has its own state: this answer only reaches the run it was for.
    if (this.state === rep) this.deps.redraw();
  }
}
