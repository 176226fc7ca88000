// The pure rules of the RC Setting screen: records of the RC operations, the
// panels drawn from the editor's sections, their summaries, the save location,
// and the ordering helpers that keep field edits in sequence.
import { defaultsFromCurrentPath } from '../../ui/picker-model';

export interface RcField {
  path: string;
  label: string;
  value: string;
  required?: boolean;
  fieldType?: string;
  options?: string[];
  defaultVal?: string;
  funcName?: string;
  hint?: string;
}

export interface RcSection {
  name: string;
  fields: RcField[];
}

export interface RcLoadResponse {
  ok: boolean;
  mode?: string;
  path?: string;
  sections?: RcSection[];
  error?: string;
}

export interface RcSetFieldResponse {
  ok: boolean;
  error?: string;
  warning?: string;
}

export interface RcSaveResponse {
  ok: boolean;
  path?: string;
  message?: string;
  error?: string;
}

export const DEFAULT_RC_PATH = './orviksvcrc.xml';
export const SOURCE_PANEL = 'Source';
export const REPO_SOURCE = 'RepositorySourceId';
const SOURCE_PREFIX = 'Source - ';
// The tool reads an empty repository source as the mirror file.
export const DEFAULT_SOURCE = '2';

const SOURCE_LABELS: Record<string, string> = {
  '0': 'Kelmaran Gitea Server',
  '1': 'Self-hosted Proxy Server',
  '2': 'Local Mirror File',
};

const SOURCE_SECTIONS: Record<string, string> = {
  '0': 'Source - gitea',
  '1': 'Source - backend proxy server',
  '2': 'Source - mirror',
};

/** The label of a repository source value; other values are shown unchanged. */
export function sourceLabel(value: string): string {
  return SOURCE_LABELS[value] ?? value;
}

export function isSourceSection(name: string): boolean {
  return name.startsWith(SOURCE_PREFIX);
}

/** The RepositorySourceId field, wherever it stands. */
export function repoSourceField(sections: readonly RcSection[]): RcField | undefined {
  for (const s of sections) {
    const f = s.fields.find((x) => x.label === REPO_SOURCE);
    if (f) return f;
  }
  return undefined;
}

/** The source whose option fields are shown: the field's value, the mirror when empty or absent. */
export function selectedSource(sections: readonly RcSection[]): string {
  const f = repoSourceField(sections);
  if (!f) return DEFAULT_SOURCE;
  return f.value.trim() === '' ? DEFAULT_SOURCE : f.value;
}

export interface RegularPanel {
  kind: 'regular';
  name: string;
  fields: RcField[];
}

export interface SourcePanel {
  kind: 'source';
  name: typeof SOURCE_PANEL;
  selected: string;
  sourceField?: RcField;
  choices: string[];
  fields: RcField[];
  /** False when the selected source has no option section ("No fields"). */
  hasSection: boolean;
}

export type Panel = RegularPanel | SourcePanel;

/**
 * The panels in the order received; all "Source - …" sections become one Source
 * panel where the first of them stood, and UpdateCommon leaves out the source
 * choice, which the Source panel shows.
 */
export function buildPanels(sections: readonly RcSection[]): Panel[] {
  const panels: Panel[] = [];
  let sourceAdded = false;
  for (const s of sections) {
    if (isSourceSection(s.name)) {
      if (!sourceAdded) {
        panels.push(sourcePanel(sections));
        sourceAdded = true;
      }
      continue;
    }
    const fields = s.name === 'UpdateCommon' ? s.fields.filter((f) => f.label !== REPO_SOURCE) : s.fields;
    panels.push({ kind: 'regular', name: s.name, fields });
  }
  return panels;
}

function sourcePanel(sections: readonly RcSection[]): SourcePanel {
  const selected = selectedSource(sections);
  const sourceField = repoSourceField(sections);
  const section = sections.find((s) => s.name === SOURCE_SECTIONS[selected]);
  const choices = sourceField?.options?.length ? sourceField.options : ['0', '1', '2'];
  return {
    kind: 'source',
    name: SOURCE_PANEL,
    selected,
    sourceField,
    choices,
    fields: section?.fields ?? [],
    hasSection: section !== undefined,
  };
}

const MASK = '••••••••';

/** A field whose value is a secret: the template marks it, or its name says so. */
export function isSecretField(f: Pick<RcField, 'label' | 'fieldType'>): boolean {
  return f.fieldType === 'password' || /pass(word|wd)|secret|token/i.test(f.label);
}

/** A proxy address with its "user:password@" password masked; other text as it is. */
export function maskProxyPassword(value: string): string {
  return value.replace(/^([a-z][a-z0-9+.-]*:\/\/[^:@/]*:)([^@/]+)@/i, (_m, head: string) => `${head}${MASK}@`);
}

/** A value as it may be shown without focus: a secret never in clear. */
export function shownValue(f: RcField, value: string): string {
  if (isSecretField(f)) return value ? MASK : '';
  return maskProxyPassword(value);
}

function fieldSummary(f: RcField): string {
  const shown = shownValue(f, f.value.trim()) || (f.defaultVal ?? '').trim();
  return shown ? `${f.label}: ${shown}` : f.label;
}

export function panelSummary(p: Panel): string {
  if (p.kind === 'source') return sourceLabel(p.selected);
  if (p.fields.length === 0) return 'No fields';
  const head = p.fields.slice(0, 2).map(fieldSummary).join(' · ');
  return p.fields.length > 2 ? `${head} · +${p.fields.length - 2}` : head;
}

export function fieldCount(n: number): string {
  return `${n} ${n === 1 ? 'field' : 'fields'}`;
}

/** Stores a value in the local copy of the sections; answers whether the field exists. */
export function setLocalValue(sections: RcSection[], path: string, value: string): boolean {
  let found = false;
  for (const s of sections) {
    for (const f of s.fields) {
      if (f.path === path) {
        f.value = value;
        found = true;
      }
    }
  }
  return found;
}

/** The start folder and suggested name of the save picker. */
export function rcSaveTarget(loadedPath: string, pathBox: string): { startDir?: string; defaultName: string } {
  const current = loadedPath.trim() || pathBox.trim() || DEFAULT_RC_PATH;
  const d = defaultsFromCurrentPath(current, 'orviksvcrc.xml');
  return { ...d, defaultName: d.defaultName || 'orviksvcrc.xml' };
}

/** The absolute, cleaned form of a path ("." and ".." resolved) against a working directory. */
export function absolutePath(cwd: string, path: string): string {
  const p = path.trim();
  const full = p.startsWith('/') ? p : `${cwd.replace(/\/+$/, '')}/${p}`;
  const out: string[] = [];
  for (const part of full.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') out.pop();
    else out.push(part);
  }
  return `/${out.join('/')}`;
}

/** Folder and name of a "/"-separated path. */
export function splitPath(path: string): { dir: string; name: string } {
  const i = path.lastIndexOf('/');
  if (i < 0) return { dir: '.', name: path };
  return { dir: path.slice(0, i) || '/', name: path.slice(i + 1) };
}

/** Runs tasks strictly one after another; idle() resolves when all queued tasks are done. */
export class SerialQueue {
  private tail: Promise<void> = Promise.resolve();

  run<T>(task: () => Promise<T>): Promise<T> {
    const result = this.tail.then(task);
    this.tail = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  idle(): Promise<void> {
    return this.tail;
  }
}

/** Hands out tokens per key; only the newest token of a key is current. */
export class LatestTokens {
  private latest = new Map<string, number>();
  private seq = 0;

  next(key: string): number {
    const t = ++this.seq;
    this.latest.set(key, t);
    return t;
  }

  isCurrent(key: string, token: number): boolean {
    return this.latest.get(key) === token;
  }

  /** Makes every outstanding token stale (a reload or reset). */
  clear(): void {
    this.latest.clear();
  }
}
