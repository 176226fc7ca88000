// The form fields both update screens draw the same way: the update checks, the
// bundle availability box, the rollback and update-target choices, and the
// Firmware step. A screen adds its own fields around them; the rules behind each
// field live in options.ts, so the screens and the wizard agree on them.
import type { FieldDef, Req } from '../workflow/types';
import {
  bundleChoices,
  bundlesUnavailable,
  forwardDisabled,
  rollbackDisabled,
  skipDependCheckDisabled,
  updateOptionState,
  updateTargetDisabled,
} from './options';
import { bundleAvailability, firmwareConfigGuide, firmwareConfigPreview } from './views';

const opts = (r: Req) => updateOptionState(r);
const individual = (r: Req) => r['updateType'] === 'individual';
const bundle = (r: Req) => !individual(r);
const configSource = (r: Req) => r['firmwareSource'] === 'config';

/** "Reboot after update" and the bundle and dependency checks of the Option step. */
export function updateCheckFields(): FieldDef[] {
  return [
    { id: 'reboot', label: 'Reboot after update', kind: 'checkbox', formStep: 'option', group: 'Update checks' },
    {
      id: 'forward',
      label: 'Forward update',
      kind: 'checkbox',
      formStep: 'option',
      group: 'Update checks',
      visible: bundle,
      disabled: (r) => forwardDisabled(opts(r)),
      rerender: true,
      keepsLoad: true,
    },
    { id: 'skipCurpkgCheck', label: 'Skip current package check', kind: 'checkbox', formStep: 'option', group: 'Update checks', visible: bundle },
    {
      id: 'skipDependCheck',
      label: 'Skip dependency check',
      kind: 'checkbox',
      formStep: 'option',
      group: 'Update checks',
      visible: individual,
      disabled: (r) => skipDependCheckDisabled(opts(r)),
      rerender: true,
      keepsLoad: true,
    },
  ];
}

export interface TargetSelectionOptions {
  /** The screen's prefix of the availability box's ids; its Retry button is `retryId`. */
  idPrefix: string;
  retryId: string;
  onRetry(): void;
  /** When rollback is offered at all (always unless given). */
  rollbackVisible?: (r: Req) => boolean;
}

/** The bundle availability box, rollback and update target of the Option step. */
export function targetSelectionFields(o: TargetSelectionOptions): FieldDef[] {
  const rollbackVisible = o.rollbackVisible;
  return [
    {
      id: 'bundleAvailability',
      kind: 'html',
      formStep: 'option',
      group: 'Target selection',
      html: (r) =>
        bundleAvailability(r, { idPrefix: o.idPrefix, retryId: o.retryId, title: 'Update could not continue', busy: false, onRetry: o.onRetry }),
    },
    {
      id: 'enableRollback',
      label: 'Rollback',
      kind: 'checkbox',
      formStep: 'option',
      group: 'Target selection',
      ...(rollbackVisible ? { visible: rollbackVisible } : {}),
      disabled: (r) => rollbackDisabled(opts(r)),
      rerender: true,
      keepsLoad: true,
    },
    {
      id: 'rollbackVersion',
      label: 'Rollback to bundle',
      kind: 'select',
      formStep: 'option',
      group: 'Target selection',
      ...(rollbackVisible ? { visible: rollbackVisible } : {}),
      options: bundleChoices,
      disabled: (r) => bundlesUnavailable(opts(r)) || r['enableRollback'] !== true,
    },
    {
      id: 'enableUpdateTarget',
      label: 'Update target',
      kind: 'checkbox',
      formStep: 'option',
      group: 'Target selection',
      visible: individual,
      disabled: (r) => updateTargetDisabled(opts(r)),
      rerender: true,
      keepsLoad: true,
    },
    {
      id: 'updateTargetVersion',
      label: 'Update to bundle',
      kind: 'select',
      formStep: 'option',
      group: 'Target selection',
      visible: individual,
      options: bundleChoices,
      hint: 'Leave empty to use the latest bundle.',
      disabled: (r) => bundlesUnavailable(opts(r)) || r['enableUpdateTarget'] !== true,
    },
  ];
}

export interface FirmwareStepOptions {
  /** The firmware config editor is open (its button waits). */
  editorOpen(): boolean;
  onEdit(): void;
}

/** The Firmware step of an individual update: the fetched list, or a firmware config file with its guide and table. */
export function firmwareStepFields(o: FirmwareStepOptions): FieldDef[] {
  const fromFile = (r: Req) => individual(r) && configSource(r);
  return [
    {
      id: 'firmwareSource',
      kind: 'radio',
      variant: 'segmented',
      formStep: 'firmware',
      visible: individual,
      rerender: true,
      options: [
        { value: 'fetch', label: 'Fetch firmware' },
        { value: 'config', label: 'Load from file' },
      ],
    },
    {
      id: 'firmwareCfg',
      label: 'Firmware config file',
      kind: 'file',
      fileKind: 'json',
      formStep: 'firmware',
      visible: fromFile,
      placeholder: '/path/to/firmware_cfg.json',
    },
    { id: 'firmwareConfigGuide', kind: 'html', formStep: 'firmware', visible: fromFile, html: () => firmwareConfigGuide() },
    {
      id: 'firmwareConfigPreview',
      kind: 'html',
      formStep: 'firmware',
      visible: fromFile,
      html: (r) => firmwareConfigPreview(r, { busy: o.editorOpen(), onEdit: o.onEdit }),
    },
    { id: 'firmwareList', label: 'Firmware to update', kind: 'firmware-list', formStep: 'firmware', visible: (r) => individual(r) && !configSource(r) },
  ];
}
