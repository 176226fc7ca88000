// The in-page file picker: browses the local disks through GetFilePickerRoots and
// ListDirectory and answers a path, or undefined when the user cancels. It never
// reads or writes file contents.
import { html, nothing, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';
import { live } from 'lit-html/directives/live.js';
import { call, errorText } from './facade';
import { openDialog, type DialogHandle } from './dialog';
import { icons } from './icons';
import { tooltip } from './tooltip';
import { presetDefaults, type SavePreset } from './file-picker-presets';
import {
  activeRoot,
  baseName,
  breadcrumbs,
  fileMatchesKind,
  kindStatus,
  openTitle,
  passesKind,
  saveResult,
  splitTypedPath,
  stripTrailingSlashes,
  type PickerKind,
  type PickerMode,
} from './picker-model';
import type { DirEntry, FilePickerRoot, FilePickerRootsResponse, ListDirResponse } from './types';

export interface PickFileOptions {
  mode?: PickerMode;
  kind?: PickerKind;
  title?: string;
  defaultName?: string;
  startDir?: string;
}

interface PickerState {
  mode: PickerMode;
  kind: PickerKind;
  roots: FilePickerRoot[];
  path: string;
  parent: string;
  entries: DirEntry[];
  selected: string;
  fileName: string;
  status: string;
  editing: boolean;
  editValue: string;
}

type Listing = { ok: true; res: ListDirResponse; path: string } | { ok: false; error: string };

async function list(path: string): Promise<Listing> {
  try {
    const res = await call<ListDirResponse>('ListDirectory', path);
    if (!res || !res.ok) return { ok: false, error: res?.error || 'Failed to list directory' };
    return { ok: true, res, path: res.path || path };
  } catch (e) {
    return { ok: false, error: errorText(e) || 'Failed to list directory' };
  }
}

function isTextBox(t: EventTarget | null): boolean {
  return t instanceof HTMLTextAreaElement || (t instanceof HTMLInputElement && t.type !== 'checkbox' && t.type !== 'radio');
}

/** Opens the picker; resolves with the chosen path, or undefined when cancelled. */
export function pickFile(options: PickFileOptions = {}): Promise<string | undefined> {
  const mode: PickerMode = options.mode ?? 'open';
  const kind: PickerKind = options.kind ?? 'any';
  const title = options.title ?? (mode === 'save' ? 'Save file' : 'Select file');
  const s: PickerState = {
    mode,
    kind,
    roots: [],
    path: '',
    parent: '',
    entries: [],
    selected: '',
    fileName: options.defaultName ?? (kind === 'xml' ? 'orviksvcrc.xml' : ''),
    status: '',
    editing: false,
    editValue: '',
  };
  // Late listings after a newer request are dropped.
  let seq = 0;
  // The first folder is still being asked for (no folder has answered yet).
  let firstListing = true;
  let blurTimer = 0;
  let handle: DialogHandle;

  return new Promise((resolve) => {
    let finished = false;
    const finish = (path: string | undefined) => {
      if (finished) return;
      finished = true;
      window.clearTimeout(blurTimer);
      handle.close();
      resolve(path);
    };
    const draw = () => {
      handle.update();
      const crumbs = handle.dialog.querySelector('.picker__crumbs');
      if (crumbs) crumbs.scrollLeft = crumbs.scrollWidth;
    };
    const setStatus = (text: string) => {
      s.status = text;
      draw();
    };
    const apply = (l: Extract<Listing, { ok: true }>) => {
      s.path = l.path;
      s.parent = l.res.parent ?? '';
      s.entries = l.res.entries ?? [];
      s.selected = '';
      s.status = kindStatus(kind);
    };
    const open = async (path: string) => {
      const mine = ++seq;
      s.status = 'Loading…';
      draw();
      const l = await list(path || s.path || '.');
      if (mine !== seq || finished) return;
      firstListing = false;
      if (!l.ok) return setStatus(l.error);
      apply(l);
      draw();
    };
    const startEditing = () => {
      if (s.editing) return;
      s.editing = true;
      s.editValue = s.path;
      draw();
      const box = handle.dialog.querySelector<HTMLInputElement>('.picker__path-input');
      box?.focus();
      box?.select();
    };
    const stopEditing = (focusList = true) => {
      window.clearTimeout(blurTimer);
      if (!s.editing) return;
      s.editing = false;
      draw();
      if (focusList) handle.dialog.querySelector<HTMLElement>('.picker__location')?.focus();
    };
    const submitTyped = async () => {
      const typed = s.editValue.trim();
      if (!typed) return setStatus('Enter a path.');
      const target = stripTrailingSlashes(typed);
      const mine = ++seq;
      setStatus('Loading…');
      const first = await list(target);
      if (mine !== seq || finished) return;
      if (first.ok) {
        apply(first);
        stopEditing();
        return;
      }
      const { dir, name } = splitTypedPath(target);
      const second = await list(dir);
      if (mine !== seq || finished) return;
      if (!second.ok) return setStatus(first.error || second.error || 'Path not found');
      apply(second);
      const hit = s.entries.find((e) => !e.isDir && !e.unusable && e.name === name && fileMatchesKind(kind, e.name));
      if (hit) {
        s.selected = hit.path;
        if (mode === 'save') s.fileName = hit.name;
        s.status = hit.path;
      } else {
        s.status = first.error || 'Not a matching file in that folder';
      }
      stopEditing();
    };
    const selectEntry = (e: DirEntry) => {
      s.selected = e.path;
      if (mode === 'save' && !e.isDir) s.fileName = e.name;
      setStatus(e.path);
    };
    const clickEntry = (e: DirEntry) => {
      if (e.unusable) return setStatus(e.unusable);
      if (e.isDir && kind !== 'dir' && kind !== 'path') void open(e.path);
      else selectEntry(e);
    };
    const activateEntry = (e: DirEntry) => {
      if (e.unusable) return setStatus(e.unusable);
      if (e.isDir) void open(e.path);
      else {
        selectEntry(e);
        confirm();
      }
    };
    const confirm = () => {
      // Until the first folder has answered there is nothing to choose from or
      // save into (a name alone would be a path relative to nowhere).
      if (!s.path) return;
      if (mode === 'save') {
        const r = saveResult(s.path, s.fileName, kind);
        if (r.ok) finish(r.path);
        else setStatus(r.message);
        return;
      }
      if (s.selected) return finish(s.selected);
      if (kind === 'dir' || kind === 'path') return finish(s.path);
      // Folder kinds answered with the current folder above; only file kinds get here.
      setStatus('Select a file.');
    };
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && (e.key === 'l' || e.key === 'L')) {
        e.preventDefault();
        startEditing();
        return;
      }
      if (e.key === 'Escape') {
        e.preventDefault();
        if (s.editing) stopEditing();
        else finish(undefined);
        return;
      }
      if (e.key === 'Enter' && !e.isComposing) {
        const t = e.target;
        if (t instanceof HTMLInputElement && t.classList.contains('picker__path-input')) {
          e.preventDefault();
          void submitTyped();
        } else if (t instanceof HTMLElement && t.classList.contains('picker__entry')) {
          e.preventDefault();
          const entry = s.entries.find((x) => x.path === t.dataset['path']);
          if (entry) activateEntry(entry);
        } else if (!isTextBox(t) && !(t instanceof HTMLButtonElement)) {
          e.preventDefault();
          confirm();
        } else if (t instanceof HTMLInputElement && t.classList.contains('picker__name-input')) {
          e.preventDefault();
          confirm();
        }
      }
    };
    const onListKey = (e: KeyboardEvent) => {
      const items = Array.from(handle.dialog.querySelectorAll<HTMLElement>('.picker__entry'));
      const at = items.indexOf(document.activeElement as HTMLElement);
      const go = (i: number) => {
        const el = items[Math.max(0, Math.min(items.length - 1, i))];
        if (!el) return;
        items.forEach((x) => x.setAttribute('tabindex', x === el ? '0' : '-1'));
        el.focus();
      };
      if (e.key === 'ArrowDown') { e.preventDefault(); go(at + 1); }
      else if (e.key === 'ArrowUp') { e.preventDefault(); go(at - 1); }
      else if (e.key === 'Home') { e.preventDefault(); go(0); }
      else if (e.key === 'End') { e.preventDefault(); go(items.length - 1); }
      else if (e.key === ' ' && at >= 0) {
        e.preventDefault();
        const entry = s.entries.find((x) => x.path === items[at]!.dataset['path']);
        if (entry) clickEntry(entry);
      } else if (e.key === 'Backspace' && s.parent) { e.preventDefault(); void open(s.parent); }
    };

    const location = (): TemplateResult => {
      if (s.editing) {
        return html`<input class="input picker__path-input" type="text" aria-label="Location" spellcheck="false"
          data-testid="picker-path" .value=${live(s.editValue)}
          @input=${(e: Event) => { s.editValue = (e.target as HTMLInputElement).value; }}
          @blur=${() => {
            window.clearTimeout(blurTimer);
            blurTimer = window.setTimeout(() => {
              const box = handle.dialog.querySelector('.picker__path-input');
              if (box && document.activeElement !== box) stopEditing(false);
            }, 120);
          }} />`;
      }
      // No folder has answered yet: no crumbs rather than a "/" that is not where the picker is.
      const crumbs = s.path ? breadcrumbs(s.path) : [];
      return html`<div class="picker__crumbs" @click=${(e: Event) => { if (e.target === e.currentTarget) startEditing(); }}>
        ${crumbs.map((c, i) => html`${i > 0 ? html`<span class="picker__sep" aria-hidden="true">›</span>` : nothing}<button
            type="button" class="picker__crumb ${i === crumbs.length - 1 ? 'is-current' : ''}"
            aria-current=${i === crumbs.length - 1 ? 'location' : nothing}
            @click=${() => void open(c.path)}>${c.label}</button>`)}
      </div>`;
    };

    const body = (): TemplateResult => {
      const shown = s.entries.filter((e) => passesKind(kind, e.name, !!e.isDir));
      const active = activeRoot(s.roots, s.path);
      return html`<div class="picker">
          <nav class="picker__places" aria-label="Places">
            <h3 class="picker__places-title">Places</h3>
            ${s.roots.map((r, i) => html`<button type="button" class="picker__place ${i === active ? 'is-active' : ''}"
                aria-current=${i === active ? 'true' : nothing} data-testid="picker-place"
                @click=${() => void open(r.path)}>${r.label}</button>`)}
          </nav>
          <div class="picker__main">
            <div class="picker__toolbar">
              <button type="button" class="icon-btn" aria-label="Parent folder" data-testid="picker-parent"
                ?disabled=${!s.parent} ${tooltip('Parent folder')} @click=${() => s.parent && void open(s.parent)}>${icons.arrowUp()}</button>
              <div class="picker__location" tabindex="-1" data-testid="picker-location"
                ${tooltip('Click empty area, double-click, or Ctrl+L to edit path')}
                @dblclick=${() => startEditing()}>${location()}</div>
            </div>
            <div class="picker__heading" aria-hidden="true">Name</div>
            <div class="picker__list" role=${shown.length ? 'listbox' : nothing} aria-label=${shown.length ? 'Name' : nothing}
              data-testid="picker-list" @keydown=${onListKey}>
              ${shown.length === 0
                ? html`<p class="picker__empty">${s.path ? 'No matching files' : firstListing ? 'Loading…' : ''}</p>`
                : repeat(shown, (e, i) => e.path || `unusable:${i}`, (e, i) => html`<div role="option"
                    class="picker__entry ${e.path && e.path === s.selected ? 'is-selected' : ''} ${e.unusable ? 'is-unusable' : ''}"
                    tabindex=${i === 0 ? '0' : '-1'} data-path=${e.path} aria-selected=${String(!!e.path && e.path === s.selected)}
                    aria-disabled=${e.unusable ? 'true' : nothing} title=${e.unusable ?? nothing}
                    @click=${(ev: MouseEvent) => { if (ev.detail < 2) clickEntry(e); }} @dblclick=${() => activateEntry(e)}>
                    ${e.isDir ? icons.folder() : icons.file()}<span class="picker__name">${e.name}</span></div>`)}
            </div>
            ${mode === 'save'
              ? html`<label class="picker__filename"><span>File name</span>
                  <input class="input picker__name-input" type="text" spellcheck="false" data-testid="picker-filename"
                    .value=${live(s.fileName)} @input=${(e: Event) => { s.fileName = (e.target as HTMLInputElement).value; }} /></label>`
              : nothing}
          </div>
        </div>
        <footer class="dialog__footer picker__footer">
          <p class="picker__status" role="status" aria-live="polite" data-testid="picker-status">${s.status}</p>
          <button type="button" class="btn" data-role="cancel" @click=${() => finish(undefined)}>Cancel</button>
          <button type="button" class="btn btn--primary" data-role="confirm" data-testid="picker-confirm"
            aria-disabled=${s.path ? nothing : 'true'} @click=${confirm}>${mode === 'save' ? 'Save' : 'Open'}</button>
        </footer>`;
    };

    handle = openDialog({
      title,
      className: 'dialog--picker',
      testId: 'file-picker',
      closeButton: true,
      initialFocus: mode === 'save' ? '.picker__name-input' : '[data-role="confirm"]',
      onDismiss: () => finish(undefined),
      onKey,
      body,
    });

    void (async () => {
      try {
        const roots = await call<FilePickerRootsResponse>('GetFilePickerRoots');
        if (finished) return;
        s.roots = roots?.roots ?? [];
        if (roots && roots.ok === false && roots.error) s.status = roots.error;
        await open(options.startDir || roots?.cwd || '.');
      } catch (e) {
        firstListing = false;
        if (!finished) setStatus(errorText(e));
      }
    })();
  });
}

/** Any file of a kind (folders for "dir", either for "path"). */
export function pickAnyFile(kind: PickerKind = 'any'): Promise<string | undefined> {
  return pickFile({ mode: 'open', kind, title: openTitle(kind) });
}

export function pickRcFile(): Promise<string | undefined> {
  return pickFile({ mode: 'open', kind: 'xml', title: 'Select RC file' });
}

/** A save preset, with start folder and name taken from the path box's current value. */
export function pickSaveFile(preset: SavePreset, current: string): Promise<string | undefined> {
  return pickFile(presetDefaults(preset, current));
}

export { baseName };
