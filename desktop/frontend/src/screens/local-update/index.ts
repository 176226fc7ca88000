// The Local Update screen: firmware update of this machine, as one configuration
// of the workflow view.
import { html } from 'lit-html';
import { editFirmwareConfig } from '../../editors/index';
import type { ScreenDef } from '../../shell/screens';
import { checkBackendSession, requireBackendLogin } from '../../shell/backend-gate';
import { call, errorText } from '../../ui/facade';
import {
  applyFirmwareConfigRows,
  bundleBanner,
  bundleLoadBlocksNext,
  bundleLoadInProgress,
  firmwareStepFields,
  targetSelectionFields,
  updateCheckFields,
  updateOptionState,
} from '../../update/index';
import { mountWorkflowView, selectedOptions, type WorkflowConfig } from '../../workflow/index';
import type { PreviewResponse, Req, RunResponse, ViewApi } from '../../workflow/types';
import {
  HELP_LINES,
  INITIAL,
  bundleLoad,
  configSource,
  displayLabel,
  errorCardTitle,
  firmwareFetch,
  isRedfish,
  lists,
  localUpdateRequest,
  normalizeLocalUpdate,
  onFieldChange,
  onFormStepEnter,
  onFormStepNext,
  recoverPreviewFailure,
  skipFormStepIds,
  successAction,
  summaryOptions,
  validateStep,
  type Deps,
} from './model';

/** The view handle of the mounted view, for the buttons drawn inside fields. */
let view: ViewApi | null = null;
/** The firmware config editor is open. */
let editorOpen = false;

const opts = (r: Req) => updateOptionState(r);
const labelled = (values: string[]) => values.map((v) => ({ value: v, label: displayLabel(v) }));

async function editConfig(): Promise<void> {
  const v = view;
  if (!v || editorOpen) return;
  editorOpen = true;
  try {
    const result = await editFirmwareConfig(String(v.req['firmwareCfg'] ?? ''));
    if (result) applyFirmwareConfigRows(v, result.path, result.rows);
  } catch (e) {
    v.setStatus(errorText(e), true);
  } finally {
    editorOpen = false;
    v.rerender();
  }
}

/** The screen's configuration with the facade and the gates it uses. */
export function makeLocalUpdateConfig(deps: Deps): WorkflowConfig<Req> {
  return {
    rootId: 'lu',
    tabId: 'local-update',
    title: 'Local Update',
    description: 'Firmware update via in-band method.',
    helpText: HELP_LINES.join('\n'),
    previewOperationKey: 'local-update:preview',
    firmwareOperationKey: 'local-update:firmware',
    previewOutputEvent: 'local-update:preview-output',
    runOutputEvent: 'local-update:run-output',
    formSteps: [
      { id: 'action', label: 'Action Selection', hint: 'Pick interface and action, then confirm the RC file path.' },
      { id: 'login', label: 'Login Information', hint: 'BMC credentials are required for Redfish Host Interface.' },
      {
        id: 'option',
        label: 'Option',
        hint: 'Pick the update type, then set the options available for that type. Bundles load in the background.',
      },
      {
        id: 'firmware',
        label: 'Firmware',
        hint: 'Select individual firmware components. Use Fetch Firmware List if the list looks stale.',
      },
    ],
    skipFormStepIds,
    fields: [
      { id: 'localInterface', label: 'Interface', kind: 'select', formStep: 'action', rerender: true, options: () => labelled(lists.interfaces) },
      { id: 'action', label: 'Action', kind: 'select', formStep: 'action', options: () => labelled(lists.actions) },
      { id: 'rcFile', label: 'RC file', kind: 'file', fileKind: 'xml', formStep: 'action' },
      { id: 'bmcUsername', label: 'BMC username', formStep: 'login', visible: isRedfish, required: true },
      { id: 'bmcPassword', label: 'BMC password', kind: 'password', formStep: 'login', visible: isRedfish, required: true },
      {
        id: 'updateType',
        label: 'Select the type of the firmware update.',
        kind: 'select',
        formStep: 'option',
        group: 'Update scope',
        rerender: true,
        keepsLoad: true,
        options: [
          { value: 'bundle', label: 'Bundle' },
          { value: 'individual', label: 'Individual' },
        ],
      },
      ...updateCheckFields(),
      ...targetSelectionFields({
        idPrefix: 'lu',
        retryId: 'lu-retry-bundles',
        onRetry: () => {
          if (view) void bundleLoad(view, deps, true);
        },
      }),
      ...firmwareStepFields({ editorOpen: () => editorOpen, onEdit: () => void editConfig() }),
    ],
    initial: INITIAL,
    normalizeReq: normalizeLocalUpdate,
    formBanner: bundleBanner,
    lockFormNext: (r, stepId) => stepId === 'option' && bundleLoadBlocksNext(opts(r)),
    loadInProgress: (r, stepId) => stepId === 'option' && bundleLoadInProgress(opts(r)),
    validateFormStep: validateStep,
    errorCardTitle,
    onFieldChange: (id, v) => onFieldChange(id, v, deps),
    onFormStepNext: (id, v) => onFormStepNext(id, v, deps),
    onFormStepEnter: (id, v) => onFormStepEnter(id, v, deps),
    onMount: (v) => {
      view = v;
    },
    buildPreview: (r) => deps.call<PreviewResponse>('BuildLocalUpdatePreview', localUpdateRequest(r)),
    recoverPreviewFailure,
    run: (r) => deps.call<RunResponse>('RunLocalUpdate', localUpdateRequest(r)),
    summarizeReq: (r) => html`${selectedOptions(summaryOptions(r))}`,
    successAction: (r, run) => successAction(r, run),
    extraActions: [
      {
        id: 'lu-retry-bundles',
        label: 'Retry',
        hint: 'Retry loading bundle IDs for target selection.',
        formStep: 'option',
        inline: true,
        run: (_r, v) => bundleLoad(v, deps, true),
      },
      {
        id: 'lu-fetch-fw',
        label: 'Fetch Firmware List',
        formStep: 'firmware',
        visible: (r) => !configSource(r),
        run: (_r, v) => firmwareFetch(v, deps, true),
      },
    ],
  };
}

export const localUpdateConfig = makeLocalUpdateConfig({ call, checkBackendSession, requireBackendLogin });

export const localUpdateScreen: ScreenDef = {
  id: 'local-update',
  title: 'Local Update',
  loadName: 'LocalUpdate',
  load: async () => {
    const [interfaces, actions] = await Promise.all([
      call<string[]>('GetLocalUpdateInterfaces'),
      call<string[]>('GetLocalUpdateActions'),
    ]);
    if (Array.isArray(interfaces) && interfaces.length > 0) lists.interfaces = interfaces.map(String);
    if (Array.isArray(actions) && actions.length > 0) lists.actions = actions.map(String);
  },
  mount(host) {
    mountWorkflowView(host, localUpdateConfig);
  },
};
