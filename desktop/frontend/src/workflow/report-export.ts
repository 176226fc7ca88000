// "Export report" of a result step and of the History screen: the run's record in
// the run history, found by the identifier its answer carries, saved as a report
// through the save picker. One path for every screen, so a report is always
// written the same way and a failure always reads the same.
import { errorText } from '../ui/facade';

type Call = <T>(op: string, ...args: unknown[]) => Promise<T>;
type Pick = (defaultName: string) => Promise<string | undefined>;

export interface SavedReport {
  ok: boolean;
  /** Where it was written; absent when the picker was closed or the save failed. */
  path?: string;
  error?: string;
}

/** Asks where to save the report of a recorded run and writes it there; a closed picker writes nothing. */
export async function saveRunReport(
  call: Call,
  pick: Pick,
  historyId: string,
  format: 'html' | 'json',
  defaultName: string,
): Promise<SavedReport> {
  try {
    const path = await pick(defaultName);
    if (!path) return { ok: false };
    const resp = await call<{ ok?: boolean; error?: string }>('ExportRunReport', historyId, format, path);
    return resp?.ok ? { ok: true, path } : { ok: false, error: resp?.error || 'The report could not be saved.' };
  } catch (e) {
    return { ok: false, error: errorText(e) || 'The report could not be saved.' };
  }
}

/** What the result step shows of the export for the run shown now. */
export interface ReportExport {
  run: object | null;
  busy: boolean;
  message: string;
  error: string;
}

export interface ReportExporterDeps {
  call: Call;
  pick: Pick;
  redraw(): void;
}

/**
 * The "Export report" button's state for one result step. A new run starts
 * afresh, and an answer that arrives after a newer run is shown reaches nothing.
 */
export class RunReportExporter {
  private state: ReportExport = { run: null, busy: false, message: '', error: '' };

  constructor(private readonly deps: ReportExporterDeps) {}

  /** The state for this run (a run answer object), reset when the run differs from the last one. */
  for(run: object | null): ReportExport {
    if (this.state.run !== run) this.state = { run, busy: false, message: '', error: '' };
    return this.state;
  }

  /** Saves the HTML report of a run that names its history record; ignored while a save is under way. */
  async export(run: { historyId?: string } | null, defaultName: string): Promise<void> {
    const rep = this.for(run);
    const id = run?.historyId;
    if (!id || rep.busy) return;
    rep.busy = true;
    rep.message = '';
    rep.error = '';
    this.deps.redraw();
    const saved = await saveRunReport(this.deps.call, this.deps.pick, id, 'html', defaultName);
    rep.busy = false;
    if (saved.ok) rep.message = `Report saved to ${saved.path}`;
    else if (saved.error) rep.error = saved.error;
    // A later run has its own state: this answer only reaches the run it was for.
    if (this.state === rep) this.deps.redraw();
  }
}
