// The Remote Update screen: firmware updates of managed systems over the network,
// as one configuration of the workflow view.
import { html, type TemplateResult } from 'lit-html';
import { on } from '../../bridge';
import { editFirmwareConfig, editRackConfig, editSystemList } from '../../editors/index';
import { checkBackendSession, requireBackendLogin } from '../../shell/backend-gate';
import type { ScreenDef } from '../../shell/screens';
import { call, errorText } from '../../ui/facade';
import {
  BLADE_RETRY_HINT,
  TARGET_CMM,
  TARGET_NON_CMM,
  applyFirmwareConfigRows,
  bundleBanner,
  bundleLoadBlocksNext,
  bundleLoadInProgress,
  firmwareStepFields,
  interfacesFor,
  loadInterfaceLists,
  needsBladeList,
  needsBmcAddress,
  needsBmcCredentials,
  needsOsCredentials,
  needsSystemList,
  systemListColumns,
  targetSelectionFields,
  updateCheckFields,
} from '../../update/index';
import { mountWorkflowView, selectedOptions, type WorkflowConfig } from '../../workflow/index';
import type { PreviewResponse, Req, RunResponse, ViewApi } from '../../workflow/types';
import {
  HELP_LINES,
  INITIAL,
  RemoteSession,
  configSource,
  errorCardTitle,
  iface,
  isBlade,
  labels,
  listRun,
  liveSystems,
  normalizeRemoteUpdate,
  retryFailedSystems,
  optionState,
  rackAllowed,
  recoverPreviewFailure,
  remoteUpdateRequest,
  skipFormStepIds,
  summaryOptions,
  validateStep,
  type Deps,
} from './model';

type ListField = 'systemList' | 'bladeList' | 'rackCfg';

/** The button beside a list file that opens its editor (new or the named file). */
function editButton(r: Req, field: ListField, what: string, open: (field: ListField) => void, busy: boolean): TemplateResult {
  const has = String(r[field] ?? '').trim() !== '';
  return html`<div class="ru-edit">
    <button type="button" class="btn btn--small" data-testid=${`ru-edit-${field}`} ?disabled=${busy}
      @click=${() => open(field)}>${has ? `Edit ${what}…` : `New ${what}…`}</button>
  </div>`;
}

/** The screen's configuration with the facade, the events and the gates it uses. */
export function makeRemoteUpdateConfig(deps: Deps): WorkflowConfig<Req> {
  const session = new RemoteSession(deps);
  let view: ViewApi | null = null;
  let editorOpen = false;

  /** Runs one editor at a time; what it saved goes into the form like a typed path. */
  const withEditor = async (edit: (v: ViewApi) => Promise<void>) => {
    const v = view;
    if (!v || editorOpen) return;
    editorOpen = true;
    v.rerender();
    try {
      await edit(v);
    } catch (e) {
      v.setStatus(errorText(e), true);
    } finally {
      editorOpen = false;
      v.rerender();
    }
  };
  const openListEditor = (field: ListField) =>
    void withEditor(async (v) => {
      const current = String(v.req[field] ?? '');
      // A system list gets the columns of the chosen interface, as in the wizard.
      const columns = field === 'systemList' ? systemListColumns(iface(v.req)) : undefined;
      const path = field === 'rackCfg' ? (await editRackConfig(current))?.path : await editSystemList({ path: current, columns });
      if (path === undefined) return;
      v.updateReq({ [field]: path });
      session.onFieldChange(field, v);
    });
  const editConfig = () =>
    void withEditor(async (v) => {
      const result = await editFirmwareConfig(String(v.req['firmwareCfg'] ?? ''));
      if (result) applyFirmwareConfigRows(v, result.path, result.rows);
    });

  const opts = optionState;
  const notBlade = (r: Req) => !isBlade(r);

  return {
    rootId: 'ru',
    tabId: 'remote-update',
    title: 'Remote Update',
    description: 'Firmware update via out-of-band or remote-in-band method.',
    helpText: HELP_LINES.join('\n'),
    previewOperationKey: 'remote-update:preview',
    firmwareOperationKey: 'remote-update:firmware',
    previewOutputEvent: 'remote-update:preview-output',
    runOutputEvent: 'remote-update:run-output',
    formSteps: [
      { id: 'interface', label: 'Interface Selection', hint: 'Select target type and remote interface for this update.' },
      { id: 'login', label: 'Login Information', hint: 'Enter credentials and target lists required by the selected interface.' },
      {
        id: 'option',
        label: 'Option',
        hint: 'Configure update type and flags. Bundle IDs load in the background for bundle updates.',
      },
      { id: 'firmware', label: 'Firmware', hint: 'Select individual firmware components. Use Refresh if the list looks stale.' },
    ],
    skipFormStepIds,
    fields: [
      {
        id: 'targetType',
        label: 'Target type',
        kind: 'select',
        formStep: 'interface',
        rerender: true,
        options: [TARGET_NON_CMM, TARGET_CMM],
      },
      {
        id: 'remoteInterface',
        label: 'Interface',
        kind: 'select',
        formStep: 'interface',
        rerender: true,
        options: (r) => interfacesFor(String(r['targetType'] ?? '')),
      },
      { id: 'rcFile', label: 'RC file', kind: 'file', fileKind: 'xml', formStep: 'interface', rerender: true },
      {
        id: 'bmcIp',
        label: (r) => labels(r).address,
        formStep: 'login',
        placeholder: '192.168.1.100',
        visible: (r) => needsBmcAddress(iface(r)),
        required: true,
      },
      { id: 'bmcUsername', label: (r) => labels(r).user, formStep: 'login', visible: (r) => needsBmcCredentials(iface(r)), required: true },
      {
        id: 'bmcPassword',
        label: (r) => labels(r).password,
        kind: 'password',
        formStep: 'login',
        visible: (r) => needsBmcCredentials(iface(r)),
        required: true,
      },
      { id: 'osIp', label: 'OS IP', formStep: 'login', placeholder: '192.168.1.101', visible: (r) => needsOsCredentials(iface(r)), required: true },
      { id: 'osUsername', label: 'OS username', formStep: 'login', visible: (r) => needsOsCredentials(iface(r)), required: true },
      { id: 'osPassword', label: 'OS password', kind: 'password', formStep: 'login', visible: (r) => needsOsCredentials(iface(r)), required: true },
      {
        id: 'systemList',
        label: 'System list file',
        kind: 'file',
        fileKind: 'any',
        formStep: 'login',
        placeholder: '/path/to/system_list.txt',
        visible: (r) => needsSystemList(iface(r)),
        required: true,
      },
      {
        id: 'systemListEdit',
        kind: 'html',
        formStep: 'login',
        visible: (r) => needsSystemList(iface(r)),
        html: (r) => editButton(r, 'systemList', 'system list', openListEditor, editorOpen),
      },
      {
        id: 'bladeList',
        label: 'Blade list file',
        kind: 'file',
        fileKind: 'any',
        formStep: 'login',
        placeholder: '/path/to/blade_list.txt',
        visible: (r) => needsBladeList(iface(r)),
        required: true,
      },
      {
        id: 'bladeListEdit',
        kind: 'html',
        formStep: 'login',
        visible: (r) => needsBladeList(iface(r)),
        html: (r) => editButton(r, 'bladeList', 'blade list', openListEditor, editorOpen),
      },
      {
        id: 'updateType',
        label: 'Select the type of the firmware update.',
        kind: 'select',
        formStep: 'option',
        group: 'Update scope',
        rerender: true,
        keepsLoad: true,
        options: (r) =>
          isBlade(r)
            ? [{ value: 'bundle', label: 'Bundle' }]
            : [
                { value: 'bundle', label: 'Bundle' },
                { value: 'individual', label: 'Individual' },
              ],
      },
      {
        id: 'bladeIndividualHint',
        kind: 'html',
        formStep: 'option',
        group: 'Update scope',
        visible: isBlade,
        html: () => html`<p class="muted" data-testid="ru-blade-hint">Individual updates are unavailable with Blade list interfaces.</p>`,
      },
      ...updateCheckFields(),
      { id: 'powerOnCheck', label: 'Acknowledge to power on system', kind: 'checkbox', formStep: 'option', group: 'Update checks' },
      ...targetSelectionFields({
        idPrefix: 'ru',
        retryId: 'ru-retry-bundle',
        onRetry: () => {
          if (view) void session.bundleLoad(view, true);
        },
        rollbackVisible: notBlade,
      }),
      {
        id: 'rackCfg',
        label: 'Rack config file',
        kind: 'file',
        fileKind: 'any',
        formStep: 'option',
        group: 'Advanced',
        visible: rackAllowed,
        hint: 'Optional. Only for Non-CMM OOB and (Multi) OOB.',
      },
      {
        id: 'rackCfgEdit',
        kind: 'html',
        formStep: 'option',
        group: 'Advanced',
        visible: rackAllowed,
        html: (r) => editButton(r, 'rackCfg', 'rack config', openListEditor, editorOpen),
      },
      ...firmwareStepFields({ editorOpen: () => editorOpen, onEdit: editConfig }),
    ],
    initial: INITIAL,
    normalizeReq: (r) => normalizeRemoteUpdate(r),
    formBanner: bundleBanner,
    lockFormNext: (r, stepId) => stepId === 'option' && bundleLoadBlocksNext(opts(r)),
    loadInProgress: (r, stepId) => stepId === 'option' && bundleLoadInProgress(opts(r)),
    validateFormStep: validateStep,
    errorCardTitle,
    onFieldChange: (id, v) => session.onFieldChange(id, v),
    onFormStepNext: (id, v) => session.onFormStepNext(id, v),
    onFormStepEnter: (id, v) => session.onFormStepEnter(id, v),
    onMount: (v) => {
      view = v;
      session.onMount(v);
    },
    buildPreview: (r) => deps.call<PreviewResponse>('BuildRemoteUpdatePreview', remoteUpdateRequest(r)),
    recoverPreviewFailure,
    run: (r) => deps.call<RunResponse>('RunRemoteUpdate', remoteUpdateRequest(r)),
    summarizeReq: (r) => html`${selectedOptions(summaryOptions(r))}`,
    listRun,
    retryFailedSystems: (r, failed) => retryFailedSystems(deps.call, r, failed),
    retryFailedHint: (r) => (isBlade(r) ? BLADE_RETRY_HINT : ''),
    liveSystems,
    extraActions: [
      {
        id: 'ru-retry-bundle',
        label: 'Retry',
        hint: 'Retry loading bundle IDs for target selection.',
        formStep: 'option',
        // Hidden while the query runs: a second press would only displace it.
        visible: (r) => r['bundleLoadStatus'] !== 'loading',
        run: (_r, v) => session.bundleLoad(v, true),
      },
      {
        id: 'ru-fetch-fw',
        label: 'Refresh',
        hint: 'Re-query target for firmware types and bundle IDs.',
        formStep: 'firmware',
        visible: (r) => !configSource(r),
        run: (_r, v) => session.firmwareFetch(v, true),
      },
    ],
  };
}

export const remoteUpdateConfig = makeRemoteUpdateConfig({ call, on, checkBackendSession, requireBackendLogin });

export const remoteUpdateScreen: ScreenDef = {
  id: 'remote-update',
  title: 'Remote Update',
  loadName: 'RemoteUpdate',
  load: () => loadInterfaceLists((op) => call(op)),
  mount(host) {
    mountWorkflowView(host, remoteUpdateConfig);
  },
};
