// The values the wizard remembers between sessions: paths and choices, never a
// password. The stored object is replaced as a whole on every write.
import type { WizardState } from './state';

export const RECENT_KEY = 'orvik-gui-wizard-recent-v1';

export interface Recent {
  fwWizardMode?: string;
  fwRcFile?: string;
  localRcFile?: string;
  bundleSyncRcFile?: string;
  sanitizeRcFile?: string;
  sanitizeIsSingle?: boolean;
  sanitizeDiskListFile?: string;
}

export interface RecentStore {
  read(key: string): string | null;
  write(key: string, value: string): void;
  remove(key: string): void;
}

const TEXT_KEYS = ['fwWizardMode', 'fwRcFile', 'localRcFile', 'bundleSyncRcFile', 'sanitizeRcFile', 'sanitizeDiskListFile'] as const;

/** The stored values; a missing, unreadable or malformed entry counts as empty, and so does a value of the wrong type. */
export function readRecent(store: RecentStore): Recent {
  let parsed: unknown;
  try {
    parsed = JSON.parse(store.read(RECENT_KEY) ?? '');
  } catch {
    return {};
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
  const raw = parsed as Record<string, unknown>;
  const out: Recent = {};
  for (const k of TEXT_KEYS) if (typeof raw[k] === 'string') out[k] = raw[k] as string;
  if (typeof raw['sanitizeIsSingle'] === 'boolean') out.sanitizeIsSingle = raw['sanitizeIsSingle'];
  return out;
}

/** What is remembered of the current state: exactly the documented keys. */
export function recentOf(s: WizardState): Required<Recent> {
  return {
    fwWizardMode: s.updateMode,
    fwRcFile: s.remote.rcFile,
    localRcFile: s.local.rcFile,
    bundleSyncRcFile: s.remote.rcFile,
    sanitizeRcFile: s.sanitize.rcFile,
    sanitizeIsSingle: s.sanitize.isSingle,
    sanitizeDiskListFile: s.sanitize.diskListFile,
  };
}

export function writeRecent(store: RecentStore, s: WizardState): void {
  store.write(RECENT_KEY, JSON.stringify(recentOf(s)));
}

export function removeRecent(store: RecentStore): void {
  store.remove(RECENT_KEY);
}

const blank = (v: string) => v.trim() === '';

/**
 * Applies remembered values: the update mode only over the initial "OOB", each
 * path only into a blank field, the scope whenever it was stored.
 */
export function applyRecent(s: WizardState, r: Recent): void {
  if (r.fwWizardMode && s.updateMode === 'OOB') s.updateMode = r.fwWizardMode;
  if (r.fwRcFile && blank(s.remote.rcFile)) s.remote.rcFile = r.fwRcFile;
  if (r.localRcFile && blank(s.local.rcFile)) s.local.rcFile = r.localRcFile;
  if (r.sanitizeRcFile && blank(s.sanitize.rcFile)) s.sanitize.rcFile = r.sanitizeRcFile;
  if (r.sanitizeDiskListFile && blank(s.sanitize.diskListFile)) s.sanitize.diskListFile = r.sanitizeDiskListFile;
  if (r.sanitizeIsSingle !== undefined) s.sanitize.isSingle = r.sanitizeIsSingle;
}
