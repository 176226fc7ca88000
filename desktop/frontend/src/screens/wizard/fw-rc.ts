// The RC file inside the firmware flow: loaded into the application's single RC
// editor on entering Configuration, edited field by field through a strictly
// serial queue, and written back when Configuration is left forward. The editor is
// shared with RC Setting, so the flow asks before dropping edits made there and
// checks, before saving, that the editor still holds the flow's own file.
import { errorText } from '../../ui/facade';
import {
  REPO_SOURCE,
  SerialQueue,
  repoSourceField,
  setLocalValue,
  sourceLabel,
  type RcLoadResponse,
  type RcSaveResponse,
  type RcSection,
  type RcSetFieldResponse,
} from '../rc-setting/model';
import { RC_MISSING, type Wizard } from './frame';
import { IN_BAND_MODES } from './fw-interface';
import { DEFAULT_RC } from './state';

export const MODE_SOURCE: Record<string, string> = { Online: '0', OnPrem: '1', Offline: '2' };
const SOURCE_MODE: Record<string, string> = { '0': 'Online', '1': 'OnPrem', '2': 'Offline' };

export const RC_NOT_LOADED = 'RC settings could not be loaded.';
export const RC_SAVING = 'Saving RC configuration…';

/** The source whose option fields are shown. */
export function selectedSourceFor(repoMode: string, sections: readonly RcSection[]): string {
  const byMode = MODE_SOURCE[repoMode];
  if (byMode) return byMode;
  const f = repoSourceField(sections);
  return f?.value.trim() || f?.defaultVal?.trim() || '2';
}

export interface FailedField {
  value: string;
  error: string;
}

export class FwRc {
  private queue = new SerialQueue();
  /** Bumped by every load: answers of field updates made for an older load change nothing. */
  private generation = 0;
  /** The path the editor reported for the flow's last load; '' when none. */
  loadedPath = '';
  /** The RC path the flow asked to load then (as typed). */
  private loadedFor = '';
  private loadedValues = new Map<string, string>();
  /** Field updates that failed since the last load, by field path. */
  readonly failed = new Map<string, FailedField>();
  /** Field updates made since the last load (the editor's changes are then the flow's own). */
  private ownEdits = false;
  /** Files the user was already told are rewritten in the template's layout. */
  private announced = new Set<string>();
  /** The repository source was switched to Offline on this load. */
  switchedToOffline = false;
  loading = false;
  saving = false;

  constructor(private readonly w: Wizard) {}

  private get s() {
    return this.w.s;
  }

  rcPath(): string {
    return this.s.remote.rcFile.trim() || DEFAULT_RC;
  }

  /** Forgets the loaded file (a reset of the task). */
  forget(): void {
    this.generation++;
    this.loadedPath = '';
    this.loadedFor = '';
    this.loadedValues.clear();
    this.failed.clear();
    this.ownEdits = false;
    this.switchedToOffline = false;
  }

  private empty(message: string): void {
    this.forget();
    this.s.fw.rcSections = [];
    this.s.fw.rcLoadFailed = true;
    this.w.setStatus(message, true);
  }

  /** Asks before a load drops unsaved changes that RC Setting made in the shared editor. */
  private async mayReplaceEditor(): Promise<boolean> {
    let dirty = false;
    let held = '';
    try {
      dirty = (await this.w.deps.call<boolean>('IsRcEditorDirty')) === true;
      if (dirty) held = (await this.w.deps.call<RcLoadResponse>('GetRcConfiguration'))?.path ?? '';
    } catch {
      dirty = false;
    }
    if (!dirty || (this.ownEdits && held === this.loadedPath)) return true;
    return this.w.deps.confirm(
      `The RC editor has unsaved changes to ${held || 'an RC file'} made in RC Setting. Loading ${this.rcPath()} for the wizard discards them.`,
      { title: 'Discard unsaved RC changes?', confirmLabel: 'Discard and load', cancelLabel: 'Keep changes', variant: 'danger' },
    );
  }

  /** Loads the flow's RC file; true when its settings stand. */
  async load(): Promise<boolean> {
    const s = this.s;
    const path = this.rcPath();
    this.loading = true;
    this.w.redraw();
    try {
      if (!(await this.mayReplaceEditor())) {
        this.empty('RC settings were not loaded: the unsaved changes in RC Setting were kept. Save or discard them there, then retry.');
        return false;
      }
      let res: RcLoadResponse;
      try {
        res = await this.w.deps.call<RcLoadResponse>('LoadRc', { mode: 'open', path });
      } catch (e) {
        res = { ok: false, error: errorText(e) };
      }
      if (!res?.ok) {
        this.empty(res?.error ? `Unable to load RC settings: Error: ${res.error}` : 'Unable to load RC file.');
        return false;
      }
      let repoMode: string;
      try {
        repoMode = String(await this.w.deps.call<string>('GetRepoMode', path));
      } catch (e) {
        this.empty(`Unable to load RC settings: ${errorText(e)}`);
        return false;
      }
      this.forget();
      this.loadedPath = res.path || path;
      this.loadedFor = path;
      s.fw.rcSections = res.sections ?? [];
      s.fw.rcLoadFailed = false;
      for (const sec of s.fw.rcSections) for (const f of sec.fields) this.loadedValues.set(f.path, f.value);
      s.fw.repoMode = repoMode;
      s.local.rcFile = s.remote.rcFile;
      s.sanitize.rcFile = s.remote.rcFile;
      this.w.setStatus('');
      if (IN_BAND_MODES.includes(s.updateMode) && repoMode === 'Online') this.switchToOffline();
      return true;
    } finally {
      this.loading = false;
      this.w.redraw();
    }
  }

  /** The in-band modes cannot use the Online repository: Offline, with the user told so. */
  private switchToOffline(): void {
    this.s.fw.repoMode = 'Offline';
    this.switchedToOffline = true;
    const field = repoSourceField(this.s.fw.rcSections);
    if (field) this.setField(field.path, MODE_SOURCE['Offline']!);
    this.w.setStatus(
      `${this.s.updateMode} does not support the Online repository type: the repository type was switched to Offline (${sourceLabel('2')}). The RC file is saved with this source when you continue.`,
    );
  }

  /** A field change: the local copy at once, the editor through the queue. */
  setField(path: string, value: string): void {
    const s = this.s;
    setLocalValue(s.fw.rcSections, path, value);
    const field = s.fw.rcSections.flatMap((sec) => sec.fields).find((f) => f.path === path);
    if (field?.label === REPO_SOURCE) {
      const mode = SOURCE_MODE[value.trim()];
      if (mode === 'Online' && IN_BAND_MODES.includes(s.updateMode)) {
        this.switchToOffline();
        return;
      }
      if (mode) s.fw.repoMode = mode;
    }
    this.ownEdits = true;
    const generation = this.generation;
    void this.queue.run(async () => {
      let res: RcSetFieldResponse;
      try {
        res = await this.w.deps.call<RcSetFieldResponse>('SetRcField', { path, value });
      } catch (e) {
        res = { ok: false, error: errorText(e) };
      }
      if (generation !== this.generation) return;
      if (res?.ok) {
        this.failed.delete(path);
      } else {
        const error = res?.error || 'Unable to update RC field.';
        this.failed.set(path, { value, error });
        this.w.setStatus(error, true);
      }
      this.w.redraw();
    });
    this.w.redraw();
  }

  retryField(path: string): void {
    const f = this.failed.get(path);
    if (f) this.setField(path, f.value);
  }

  revertField(path: string): void {
    if (this.failed.has(path)) this.setField(path, this.loadedValues.get(path) ?? '');
  }

  /** A repository type card; unknown values and Online for the in-band modes are ignored. */
  chooseRepoType(mode: string): void {
    const source = MODE_SOURCE[mode];
    if (!source || (mode === 'Online' && IN_BAND_MODES.includes(this.s.updateMode))) return;
    this.s.fw.repoMode = mode;
    const field = repoSourceField(this.s.fw.rcSections);
    if (field) this.setField(field.path, source);
    else this.w.redraw();
  }

  fieldLabel(path: string): string {
    return this.s.fw.rcSections.flatMap((sec) => sec.fields).find((f) => f.path === path)?.label ?? path;
  }

  /**
   * Leaving Configuration forward: the editor must still hold the flow's file, the
   * queued updates must be done and none failed; then the file is written, when it
   * has changes. True when the flow may move on.
   */
  async leave(): Promise<boolean> {
    const w = this.w;
    if (!this.loadedPath) {
      w.setStatus(RC_MISSING, true);
      return false;
    }
    // A path typed after the load names another file: never write this one's settings there.
    if (this.rcPath() !== this.loadedFor) {
      if (await this.load()) {
        w.setStatus(`The RC file is now ${this.rcPath()}: its settings were loaded. Check them, then continue again.`, true);
      }
      return false;
    }
    let current: RcLoadResponse;
    try {
      current = await w.deps.call<RcLoadResponse>('GetRcConfiguration');
    } catch {
      w.setStatus(RC_MISSING, true);
      return false;
    }
    if (!current?.ok) {
      w.setStatus(RC_MISSING, true);
      return false;
    }
    if (this.loadedPath && current.path !== this.loadedPath) {
      const other = current.path || '(unnamed)';
      const mine = this.loadedPath;
      const reloaded = await this.load();
      if (reloaded) {
        w.setStatus(
          `RC Setting replaced the RC file in the editor (now: ${other}). ${mine} was reloaded; check the settings, then continue again.`,
          true,
        );
      }
      return false;
    }
    this.s.fw.rcSections = current.sections ?? this.s.fw.rcSections;
    this.saving = true;
    w.setStatus(RC_SAVING);
    w.redraw();
    try {
      await this.queue.idle();
      if (this.failed.size > 0) {
        w.setStatus(this.failedMessage(), true);
        return false;
      }
      let dirty = true;
      try {
        dirty = (await w.deps.call<boolean>('IsRcEditorDirty')) === true;
      } catch {
        dirty = true;
      }
      if (!dirty) {
        w.setStatus('');
        return true;
      }
      const path = this.rcPath();
      if (!this.announced.has(this.loadedPath)) {
        const offline = this.switchedToOffline ? ` Its repository source switches to Offline (${sourceLabel('2')}), as ${this.s.updateMode} requires.` : '';
        const yes = await w.deps.confirm(
          `Continuing saves your changes to ${path}. The file is rewritten in the layout of the RC template: its settings are kept, its own layout and comments are not.${offline}`,
          { title: 'Rewrite RC file?', confirmLabel: 'Save and continue', cancelLabel: 'Stay' },
        );
        if (!yes) {
          w.setStatus('');
          return false;
        }
        this.announced.add(this.loadedPath);
      }
      let res: RcSaveResponse;
      try {
        res = await w.deps.call<RcSaveResponse>('SaveRc', { path });
      } catch (e) {
        res = { ok: false, error: errorText(e) };
      }
      if (!res?.ok) {
        w.setStatus(res?.error || 'Save failed', true);
        return false;
      }
      this.switchedToOffline = false;
      w.setStatus('');
      return true;
    } finally {
      this.saving = false;
    }
  }

  failedMessage(): string {
    const names = [...this.failed.keys()].map((p) => this.fieldLabel(p)).join(', ');
    return `RC field update failed (${names}). Retry or revert the field before continuing.`;
  }

  /** Next waits while a field update has failed since the last load. */
  blocksNext(): boolean {
    return this.failed.size > 0 || this.loading || this.saving;
  }
}
