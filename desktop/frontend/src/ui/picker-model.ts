// The pure rules of the in-page file picker: kinds, titles, preset defaults,
// paths, breadcrumbs and the answer of a save.

export type PickerKind = 'any' | 'dir' | 'path' | 'xml' | 'zip' | 'txt' | 'json' | 'html' | 'pdf';
export type PickerMode = 'open' | 'save';

const EXTENSIONS: Partial<Record<PickerKind, string>> = { xml: '.xml', zip: '.zip', txt: '.txt', json: '.json', html: '.html', pdf: '.pdf' };

export function extensionOf(kind: PickerKind): string {
  return EXTENSIONS[kind] ?? '';
}

/** Whether an entry is listed: folders always; files by the kind. */
export function passesKind(kind: PickerKind, name: string, isDir: boolean): boolean {
  if (isDir) return true;
  if (kind === 'dir') return false;
  const ext = extensionOf(kind);
  return ext === '' || name.toLowerCase().endsWith(ext);
}

/** Whether a file (not a folder) may be chosen for the kind. */
export function fileMatchesKind(kind: PickerKind, name: string): boolean {
  return kind !== 'dir' && passesKind(kind, name, false);
}

/** The status line after a listing: nothing for "any", else e.g. "XML files". */
export function kindStatus(kind: PickerKind): string {
  return kind === 'any' ? '' : `${kind.toUpperCase()} files`;
}

export function openTitle(kind: PickerKind): string {
  return kind === 'dir' ? 'Select folder' : kind === 'path' ? 'Select file or folder' : 'Select file';
}

/** The part after the last "/" or backslash. */
export function baseName(path: string): string {
  const i = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return i >= 0 ? path.slice(i + 1) : path;
}

/** Joins a folder and a name with one "/". */
export function joinPath(dir: string, name: string): string {
  if (dir === '') return name;
  return dir.endsWith('/') ? `${dir}${name}` : `${dir}/${name}`;
}

export interface SaveDefaults {
  startDir?: string;
  defaultName: string;
}

/**
 * Start folder and file name taken from the current value of a path box: a value
 * with a separator splits at the last one; a bare name has no start folder; an
 * empty value gives the fallback name.
 */
export function defaultsFromCurrentPath(current: string, fallbackName: string): SaveDefaults {
  const value = String(current ?? '').trim();
  const i = Math.max(value.lastIndexOf('/'), value.lastIndexOf('\\'));
  if (i >= 0) return { startDir: value.slice(0, i) || '.', defaultName: value.slice(i + 1) };
  return { defaultName: value || fallbackName };
}

export type SaveAnswer = { ok: true; path: string } | { ok: false; message: string };

/** The path a save answers for a typed file name in the current folder. */
export function saveResult(currentPath: string, fileName: string, kind: PickerKind): SaveAnswer {
  if (!currentPath) return { ok: false, message: 'Choose a folder first.' };
  const name = fileName.trim();
  if (!name) return { ok: false, message: 'Enter a file name.' };
  if (/[/\\]/.test(name)) return { ok: false, message: 'File name must not contain path separators.' };
  const ext = extensionOf(kind);
  const full = ext && !name.toLowerCase().endsWith(ext) ? `${name}${ext}` : name;
  return { ok: true, path: joinPath(currentPath, full) };
}

export interface Crumb {
  label: string;
  path: string;
}

/** "/" and one crumb per segment of the path. */
export function breadcrumbs(path: string): Crumb[] {
  const crumbs: Crumb[] = [{ label: '/', path: '/' }];
  let acc = '';
  for (const seg of path.split('/').filter((s) => s !== '')) {
    acc = acc === '' && !path.startsWith('/') ? seg : `${acc}/${seg}`;
    crumbs.push({ label: seg, path: acc });
  }
  return crumbs;
}

/** The place that holds the path: equal, or the longest prefix followed by "/" ("/" only by equality). */
export function activeRoot(roots: ReadonlyArray<{ path: string }>, path: string): number {
  let best = -1;
  let bestLen = -1;
  roots.forEach((r, i) => {
    const p = r.path;
    const hit = p === path || (p !== '/' && p !== '' && path.startsWith(`${p}/`));
    if (hit && p.length > bestLen) {
      best = i;
      bestLen = p.length;
    }
  });
  return best;
}

/** A typed path without trailing "/" ("/" when nothing is left). */
export function stripTrailingSlashes(path: string): string {
  const s = path.replace(/\/+$/, '');
  return s === '' ? '/' : s;
}

/** Folder and name of a typed file path. */
export function splitTypedPath(path: string): { dir: string; name: string } {
  const i = path.lastIndexOf('/');
  if (i < 0) return { dir: '.', name: path };
  return { dir: path.slice(0, i) || '/', name: path.slice(i + 1) };
}
