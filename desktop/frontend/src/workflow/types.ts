// The configuration a screen gives the workflow view, the records of previews and
// runs, and the view state kept per view.
import type { nothing, TemplateResult } from 'lit-html';
import type { OperationError } from '../ui/types';
import type { LiveProgress } from './live-progress';
import type { Light } from './model';

export type Req = Record<string, unknown>;
export type Markup = TemplateResult | typeof nothing;

export interface FirmwareRow {
  name: string;
  index?: string;
  pcbRev?: string;
  originalVer?: string;
  targetVer?: string;
  status?: string;
}

export interface LogDetails {
  logPath?: string;
  summary?: string;
  firmwares?: FirmwareRow[];
  errors?: string[];
}

export interface TargetOutcome {
  targetId: string;
  severity: string;
  message?: string;
  instruction?: string;
  logDetails?: LogDetails;
}

export interface DiskListEntry {
  target?: string;
  diskName?: string;
  serialNumber?: string;
  needPassword?: string;
}

export interface DiskListPlanEntry {
  target?: string;
  file?: string;
  exists?: boolean;
  /** The file's folder does not exist. */
  folderMissing?: boolean;
}

export interface PreviewResponse {
  ok: boolean;
  cancelled?: boolean;
  operationId?: number;
  preview?: string;
  command?: string;
  targets?: TargetOutcome[];
  disks?: DiskListEntry[];
  diskListPlan?: DiskListPlanEntry[];
  /** The systems the run would work on. */
  runTargets?: string[];
  /** Why the run cannot start now: a run in progress works on some of its systems. */
  targetsBusy?: string;
  error?: string;
  errors?: OperationError[];
  targetTab?: string;
}

export interface DiskResultEntry {
  system?: string;
  disk?: string;
  serialNumber?: string;
  status?: string;
}

export interface RunResponse {
  ok: boolean;
  operationId?: number;
  output?: string;
  targets?: TargetOutcome[];
  disks?: DiskListEntry[];
  /** An erase's "Disk Result" rows. */
  diskResults?: DiskResultEntry[];
  error?: string;
  errors?: OperationError[];
  targetTab?: string;
  /** Set by the view when the call itself failed: the tool may still be running. */
  outcomeUnknown?: boolean;
  /** The run's record in the run history, when one was written. */
  historyId?: string;
  /** The update goes on in a later stage (after a reboot): not a failure. */
  continuing?: boolean;
}

export interface ReadLogFileResponse {
  ok: boolean;
  path?: string;
  content?: string;
  error?: string;
}

export type OrFn<T, R> = T | ((req: R) => T);

export type FieldKind = 'text' | 'password' | 'select' | 'radio' | 'checkbox' | 'file' | 'firmware-list' | 'html';
export type Choice = string | { value: string; label: string };

export interface FieldDef<R = Req> {
  id: string;
  label?: OrFn<string, R>;
  kind?: FieldKind;
  formStep?: string;
  group?: string;
  visible?(req: R): boolean;
  disabled?(req: R): boolean;
  required?: OrFn<boolean, R>;
  hint?: string;
  placeholder?: string;
  options?: OrFn<Choice[], R>;
  variant?: 'segmented';
  rerender?: boolean;
  /** A rerender field whose change leaves a running background load alone. */
  keepsLoad?: boolean;
  fileKind?: 'any' | 'dir' | 'path' | 'xml' | 'zip' | 'txt' | 'json';
  html?(req: R): Markup;
}

export interface FormStep {
  id: string;
  label: string;
  hint?: string;
}

export interface RunConfirmation {
  message: string;
  confirmLabel: string;
  typeToConfirm?: { label: string; expected: string };
}

export interface RunOverride {
  message?: string;
  title?: string;
  okLabel?: string;
}

export interface PreviewRecovery {
  patch: Req;
  targetFormStepId?: string;
  statusMessage?: string;
  confirmationMessage?: string;
}

/** A list of the failed systems only, written for a retry: the request patch that uses it. */
export type RetryListAnswer = { patch: Req; message: string } | { error: string };

export interface SuccessAction {
  label: string;
  message?: string;
  patch?: Req;
}

export interface ExtraAction<R = Req> {
  id: string;
  label: string;
  hint?: string;
  formStep?: string;
  visible?(req: R): boolean;
  inline?: boolean;
  run(req: R, view: ViewApi<R>): void | Promise<void>;
}

/** What hooks and extra actions may do with the view. */
export interface ViewApi<R = Req> {
  readonly req: R;
  setStatus(text: string, isError: boolean): void;
  updateReq(patch: Partial<R>): void;
  rerender(): void;
  runNow(override?: RunOverride): Promise<void>;
  setFormBusy(flag: boolean): void;
  beginOperation(): number;
  isActiveOperation(token: number): boolean;
  invalidateOperations(): void;
}

export interface WorkflowConfig<R = Req> {
  rootId: string;
  tabId: string;
  title?: string;
  description?: string;
  helpText?: string;
  formSteps?: FormStep[];
  steps?: { id: string; label: string }[];
  skipFormStepIds?(req: R): string[];
  fields: FieldDef<R>[];
  initial: R;
  normalizeReq?(req: R): void;
  formBanner?(req: R): Markup;
  validateFormStep?(stepId: string, req: R): string | undefined | null | void;
  onFormStepNext?(stepId: string, view: ViewApi<R>): boolean | Promise<boolean>;
  onFormStepEnter?(stepId: string, view: ViewApi<R>): void;
  onFieldChange?(fieldId: string, view: ViewApi<R>): void;
  onMount?(view: ViewApi<R>): void;
  lockFormNext?(req: R, stepId: string): boolean;
  loadInProgress?(req: R, stepId: string): boolean;
  buildPreview(req: R): Promise<PreviewResponse>;
  recoverPreviewFailure?(req: R, preview: PreviewResponse): PreviewRecovery | undefined | null | void;
  run(req: R): Promise<RunResponse>;
  runLabel?: OrFn<string, R>;
  runConfirmMessage?: OrFn<string, R>;
  runConfirmVariant?: OrFn<'default' | 'danger', R>;
  /** The confirmation of Run from what the preview found; over runConfirmMessage. */
  runConfirm?(req: R, preview: PreviewResponse): RunConfirmation | undefined;
  runningTitle?: OrFn<string, R>;
  /** How a run and its outcome are named (an update unless said otherwise). */
  runWords?: OrFn<RunWords, R>;
  /**
   * Which kind of run the request makes (an erase, a disk-list generation…): the
   * previous attempt and its Retry are shown only for a run of the same kind.
   */
  runKind?: OrFn<string, R>;
  runningMessage?: OrFn<string, R>;
  runningOutputLabel?: OrFn<string, R>;
  /** What a run does, in the sentence announcing its outcome ("Erase completed: …"); "Update" by default. */
  runNoun?: OrFn<string, R>;
  disableRun?(req: R, preview: PreviewResponse): boolean;
  /** The preview's light when the screen judges more than the targets (its own plan); also the announced outcome. */
  previewStatusLight?(req: R, preview: PreviewResponse): Light;
  summarizeReq?(req: R, preview: PreviewResponse): Markup;
  hideInstruction?: boolean;
  successAction?(req: R, run: RunResponse): SuccessAction | undefined | null | void;
  previewOutputEvent?: OrFn<string, R>;
  runOutputEvent?: OrFn<string, R>;
  operationKeys?: string[];
  previewOperationKey?: OrFn<string, R>;
  firmwareOperationKey?: string;
  errorCardTitle?: string | ((stepName: string) => string);
  extraActions?: ExtraAction<R>[];
  /** Whether the request runs a list of systems (the retry of its failed systems is offered). */
  listRun?(req: R): boolean;
  /** Writes a list of just these systems beside the request's list. */
  retryFailedSystems?(req: R, failed: string[]): Promise<RetryListAnswer>;
  /** Said beside "Retry failed systems (N)" before it is pressed (what the retry keeps), or ''. */
  retryFailedHint?(req: R): string;
  /** The systems a list run will go through (for its live progress), or null when it is no list run. */
  liveSystems?(req: R, preview: PreviewResponse | null): string[] | null;
}

export type Step = 'form' | 'preview' | 'result';

/** The words for a run of a view: its outcome lights, its Retry and its previous attempt. */
export interface RunWords {
  succeeded: string;
  warnings: string;
  failed: string;
  retry: string;
  previous: string;
  /** The hint and tips when the settings changed since the last run. */
  changed: string;
  runTipChanged: string;
  retryTipChanged: string;
}

export interface ViewState {
  step: Step;
  formStepIdx: number;
  req: Req;
  preview: PreviewResponse | null;
  runResult: RunResponse | null;
  status: string;
  statusError: boolean;
  previewInProgress: boolean;
  runInProgress: boolean;
  formBusy: boolean;
  liveOutput: string;
  /** The dry run's own output (streamed, else answered), kept apart from a later run's live output. */
  previewOutput: string;
  operationToken: number;
  activeOperationId: number;
  cancelPending: boolean;
  /** The run shown was started by another page: its result is in History, not here. */
  runEndedElsewhere: boolean;
  reqSnapshotAtLastRun: string;
  /** The kind of the last run (`runKind`), so another kind's attempt is not shown as this one's. */
  runKindAtLastRun: string;
  lastRunConsoleOutput: string;
  /** The request, as JSON, that the shown preview was made for. */
  reqSnapshotAtPreview: string;
  /** A note on the preview step (the retry list that was written). */
  notice?: string;
  /** The systems of the list run in progress, read from its live output. */
  liveProgress?: LiveProgress | null;
  /** The last outcome in words, for the screen's live region; any new status clears it. */
  announcement: string;
  /** The required field that was empty when the step was checked; any new status clears it. */
  invalidField: string;
}
