// The sanitization screen's request, the records it sends, its texts per action
// and the rules of its preview (Run block, status light, plan rows).
import { previewLight, type Light } from '../../workflow/model';
import type { DiskListPlanEntry, PreviewResponse, RunConfirmation, RunWords } from '../../workflow/types';

export type SanitizeMode = 'erase' | 'decommission';

export type SanitizeReq = {
  isSingle: boolean;
  isEraseAction: boolean;
  sanitizeMode: SanitizeMode;
  enableBiosPwd: boolean;
  isOverwrite: boolean;
  bmcIp: string;
  bmcUsername: string;
  bmcPassword: string;
  systemList: string;
  biosPasswordFile: string;
  diskListFile: string;
  rcFile: string;
};

export const INITIAL: SanitizeReq = {
  isSingle: true,
  isEraseAction: false,
  sanitizeMode: 'erase',
  enableBiosPwd: false,
  isOverwrite: false,
  bmcIp: '',
  bmcUsername: '',
  bmcPassword: '',
  systemList: '',
  biosPasswordFile: '',
  diskListFile: './disk_list.json',
  rcFile: './orviksvcrc.xml',
};

export type Action = 'generate' | 'erase' | 'decommission';

export function actionOf(r: SanitizeReq): Action {
  if (r.isEraseAction !== true) return 'generate';
  return r.sanitizeMode === 'decommission' ? 'decommission' : 'erase';
}

const common = (r: SanitizeReq) => ({
  isSingle: r.isSingle,
  enableBiosPwd: r.enableBiosPwd,
  bmcIp: r.bmcIp,
  bmcUsername: r.bmcUsername,
  bmcPassword: r.bmcPassword,
  systemList: r.systemList,
  biosPasswordFile: r.biosPasswordFile,
  diskListFile: r.diskListFile,
  rcFile: r.rcFile,
});

/** The facade operation and record of a preview or run of this request. */
export function facadeCall(r: SanitizeReq, phase: 'preview' | 'run'): { op: string; request: Record<string, unknown> } {
  const action = actionOf(r);
  if (action === 'decommission') {
    return { op: phase === 'preview' ? 'BuildDecomServerPreview' : 'RunDecomServer', request: { ...common(r), isDecom: true } };
  }
  return {
    op: phase === 'preview' ? 'BuildSecureErasePreview' : 'RunSecureErase',
    // Overwriting belongs to generating; an erase never passes it.
    request: { ...common(r), isEraseAction: action === 'erase', isOverwrite: action === 'generate' && r.isOverwrite === true },
  };
}

const TEXTS: Record<Action, { run: string; confirm: string; running: string; message: string }> = {
  decommission: {
    run: 'Run Decommission',
    confirm: 'Run decommission on the selected systems now? This cannot be undone.',
    running: 'Running decommission',
    message: 'Decommissioning server via orviksvc…',
  },
  erase: {
    run: 'Run Secure Erase',
    confirm: 'Run secure erase on the selected systems now? This cannot be undone.',
    running: 'Running secure erase',
    message: 'Erasing disks via orviksvc…',
  },
  generate: {
    run: 'Generate Disk List',
    confirm: 'Generate disk-list files for the selected systems now?',
    running: 'Generating disk list',
    message: 'Listing disks via orviksvc…',
  },
};

export function texts(r: SanitizeReq) {
  return TEXTS[actionOf(r)];
}

/** The words of a disk-list generation, an erase or a decommission, never those of an update. */
const WORDS: Record<Action, RunWords> = {
  generate: {
    succeeded: 'Disk list generated',
    warnings: 'Disk list generated with warnings',
    failed: 'Disk list generation failed',
    retry: 'Retry disk-list generation',
    previous: 'Previous disk-list generation attempt',
    changed: 'Previous attempt — settings changed. Run the preview again before generating.',
    runTipChanged: 'Settings changed since the last disk-list generation. Run the preview again before generating.',
    retryTipChanged: 'Settings changed — run the preview again before retrying the disk-list generation.',
  },
  erase: {
    succeeded: 'Erase succeeded',
    warnings: 'Erase completed with warnings',
    failed: 'Erase failed',
    retry: 'Retry erase',
    previous: 'Previous erase attempt',
    changed: 'Previous attempt — settings changed. Run the preview again before erasing.',
    runTipChanged: 'Settings changed since the last erase attempt. Run the preview again before erasing.',
    retryTipChanged: 'Settings changed — run the preview again before retrying the erase.',
  },
  decommission: {
    succeeded: 'Decommission succeeded',
    warnings: 'Decommission completed with warnings',
    failed: 'Decommission failed',
    retry: 'Retry decommission',
    previous: 'Previous decommission attempt',
    changed: 'Previous attempt — settings changed. Run the preview again before decommissioning.',
    runTipChanged: 'Settings changed since the last decommission attempt. Run the preview again before decommissioning.',
    retryTipChanged: 'Settings changed — run the preview again before retrying the decommission.',
  },
};

export function sanitizeWords(action: Action): RunWords {
  return WORDS[action];
}

/** The confirmation; a destructive one names what it acts on. */
export function confirmMessage(r: SanitizeReq): string {
  const t = texts(r).confirm;
  if (actionOf(r) === 'generate') return t;
  const target = r.isSingle ? `BMC address: ${r.bmcIp.trim()}` : `System list: ${r.systemList.trim()}`;
  return `${t}\n\n${target}`;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/**
 * The confirmation of an erase or decommission names what it acts on in numbers
 * and names the action on its button; with more than one system the user types
 * their number first. Nothing for a disk-list generation.
 */
export function destructiveConfirmation(r: SanitizeReq, p: PreviewResponse): RunConfirmation | undefined {
  const action = actionOf(r);
  if (action === 'generate') return undefined;
  const disks = (p.disks ?? []).length;
  const systems = (p.runTargets ?? []).length || new Set((p.disks ?? []).map((d) => d.target ?? '')).size;
  const target = r.isSingle ? `BMC address: ${r.bmcIp.trim()}` : `System list: ${r.systemList.trim()}`;
  const question =
    action === 'erase'
      ? `Erase ${plural(disks, 'disk', 'disks')} on ${plural(systems, 'system', 'systems')}?`
      : `Decommission ${plural(systems, 'system', 'systems')} and erase ${systems === 1 ? 'its' : 'their'} ${plural(disks, 'disk', 'disks')}?`;
  return {
    message: `${question} This cannot be undone.\n\n${target}\nDisk list: ${r.diskListFile.trim()}`,
    confirmLabel: action === 'erase' ? 'Erase disks' : `Decommission ${plural(systems, 'system', 'systems')}`,
    ...(systems > 1 ? { typeToConfirm: { label: `Type ${systems} (the number of systems) to confirm`, expected: String(systems) } } : {}),
  };
}

export function existingPlannedFile(r: SanitizeReq, p: PreviewResponse): boolean {
  return actionOf(r) === 'generate' && r.isOverwrite !== true && (p.diskListPlan ?? []).some((e) => e.exists === true);
}

/** A planned disk-list file whose folder does not exist: the tool could not write it. */
export function plannedFolderMissing(r: SanitizeReq, p: PreviewResponse): boolean {
  return actionOf(r) === 'generate' && (p.diskListPlan ?? []).some((e) => e.folderMissing === true);
}

/** Run waits until every planned file can be written. */
export function planBlocksRun(r: SanitizeReq, p: PreviewResponse): boolean {
  return plannedFolderMissing(r, p) || existingPlannedFile(r, p);
}

export const LIGHT_FOLDER_MISSING = 'Disk list folder does not exist';
export const PLAN_FOLDER_MISSING = 'Folder does not exist — create it or choose another path';
export const LIGHT_FILES_EXIST = 'Disk list files already exist';
export const LIGHT_NO_DISKS = 'No disk information available.';

/** Failure first, then warnings (targets, existing files, missing disk rows), success last. */
export function sanitizeLight(r: SanitizeReq, p: PreviewResponse): Light {
  const base = previewLight(p);
  if (p.cancelled) return base;
  if (base.kind === 'error') return { kind: 'error', label: 'Preview failed' };
  if (plannedFolderMissing(r, p)) return { kind: 'warning', label: LIGHT_FOLDER_MISSING };
  if (existingPlannedFile(r, p)) return { kind: 'warning', label: LIGHT_FILES_EXIST };
  if (actionOf(r) !== 'generate' && (p.disks ?? []).length === 0) return { kind: 'warning', label: LIGHT_NO_DISKS };
  if (base.kind === 'warning') return { kind: 'warning', label: 'Preview completed with warnings' };
  return { kind: 'success', label: 'Preview succeeded' };
}

export function planStatus(e: DiskListPlanEntry, overwrite: boolean): { text: string; warning: boolean } {
  if (e.folderMissing) return { text: PLAN_FOLDER_MISSING, warning: true };
  if (!e.exists) return { text: 'New file', warning: false };
  if (overwrite) return { text: 'Already exists — overwrite enabled', warning: false };
  return { text: 'Already exists — Please enable overwrite option', warning: true };
}
