// The System/Data Sanitization screen: disk lists, secure erase and server
// decommission, as one configuration of the workflow view.
import { html, nothing, type TemplateResult } from 'lit-html';
import type { ScreenDef } from '../../shell/screens';
import { call } from '../../ui/facade';
import { diskTable, mountWorkflowView, type WorkflowConfig } from '../../workflow/index';
import type { PreviewResponse, RunResponse } from '../../workflow/types';
import {
  INITIAL,
  actionOf,
  confirmMessage,
  destructiveConfirmation,
  planBlocksRun,
  facadeCall,
  planStatus,
  sanitizeWords,
  sanitizeLight,
  texts,
  type SanitizeReq,
} from './model';

const HELP = `Target type:
- Single target: enter the BMC IP address, the BMC user name and the BMC password.
- Multi target: choose a system-list file with one system per line.

Action:
- Generate disk list inspects the disks of the targets and writes the disk-list file.
- Secure erase erases the disks named in the disk-list file. Switch the sanitization mode to Decommission Server to erase and retire the servers.

System information:
- The disk-list file is always required.
- Enable the BIOS password file when the targets need their current BIOS password.

Preview:
- Generate disk list shows the plan: which disk-list file each target writes and whether it exists.
- While a planned file exists and overwrite is off, Run stays disabled until you enable overwrite or change the path.`;

const single = (r: SanitizeReq) => r.isSingle === true;

/** "Disk list generation plan": per planned file its target and whether it exists. */
export function planTable(r: SanitizeReq, p: PreviewResponse): TemplateResult {
  return html`<section class="wf-section" data-testid="disk-plan">
    <h3 class="wf-subheading">Disk list generation plan</h3>
    <table class="wf-table">
      <thead><tr><th>Target system</th><th>Generated disk-list file</th><th>Status</th></tr></thead>
      <tbody>
        ${(p.diskListPlan ?? []).map((e) => {
          const st = planStatus(e, r.isOverwrite === true);
          return html`<tr><td class="mono">${e.target ?? ''}</td><td class="mono">${e.file ?? ''}</td>
            <td class=${st.warning ? 'wf-warn-text' : ''} data-testid="plan-status">${st.text}</td></tr>`;
        })}
      </tbody>
    </table>
  </section>`;
}

function summary(r: SanitizeReq, p: PreviewResponse): TemplateResult | typeof nothing {
  if (p.cancelled) return nothing;
  return planOrDisks(r, p);
}

function planOrDisks(r: SanitizeReq, p: PreviewResponse): TemplateResult | typeof nothing {
  if (actionOf(r) !== 'generate') {
    return html`<section class="wf-section" data-testid="disks-to-erase">
      <h3 class="wf-subheading">Disks to erase</h3>
      ${diskTable(p.disks)}
    </section>`;
  }
  return p.diskListPlan && p.diskListPlan.length > 0 ? planTable(r, p) : nothing;
}

export const sanitizationConfig: WorkflowConfig<SanitizeReq> = {
  rootId: 'se',
  tabId: 'secure-erase',
  title: 'System/Data Sanitization',
  description: 'List disks information and perform secure erase or system decommission.',
  helpText: HELP,
  errorCardTitle: 'Secure erase preview failed',
  formSteps: [
    { id: 'action', label: 'Action Selection', hint: 'Choose the target type, the action, and the RC file.' },
    { id: 'system', label: 'System Information', hint: 'Provide BMC credentials or a system list, plus disk list path.' },
  ],
  fields: [
    {
      id: 'isSingle',
      label: 'Select the type of secure erase target',
      kind: 'radio',
      formStep: 'action',
      rerender: true,
      options: [
        { value: 'true', label: 'Single target' },
        { value: 'false', label: 'Multi target (system list)' },
      ],
    },
    {
      id: 'isEraseAction',
      label: 'Select the action',
      kind: 'radio',
      formStep: 'action',
      rerender: true,
      options: [
        { value: 'false', label: 'Generate disk list' },
        { value: 'true', label: 'System decommission and secure erase by disk list' },
      ],
    },
    {
      id: 'sanitizeMode',
      label: 'Sanitization mode',
      kind: 'radio',
      variant: 'segmented',
      formStep: 'action',
      rerender: true,
      visible: (r) => r.isEraseAction === true,
      options: [
        { value: 'erase', label: 'Secure Erase' },
        { value: 'decommission', label: 'Decommission Server' },
      ],
    },
    { id: 'rcFile', label: 'RC file', kind: 'file', fileKind: 'xml', formStep: 'action' },
    { id: 'bmcIp', label: 'BMC IP', formStep: 'system', visible: single, required: single, placeholder: '192.168.1.100' },
    { id: 'bmcUsername', label: 'BMC username', formStep: 'system', visible: single, required: single },
    { id: 'bmcPassword', label: 'BMC password', kind: 'password', formStep: 'system', visible: single, required: single },
    {
      id: 'systemList',
      label: 'System list file',
      kind: 'file',
      fileKind: 'any',
      formStep: 'system',
      visible: (r) => !single(r),
      required: (r) => !single(r),
      placeholder: '/path/to/system_list.txt',
    },
    {
      id: 'diskListFile',
      label: 'Disk list file',
      kind: 'file',
      fileKind: 'path',
      formStep: 'system',
      required: true,
      placeholder: '/path/to/disk_list.json',
    },
    { id: 'isOverwrite', label: 'Overwrite disk list file', kind: 'checkbox', formStep: 'system', visible: (r) => r.isEraseAction !== true },
    { id: 'enableBiosPwd', label: 'Enable BIOS password file', kind: 'checkbox', formStep: 'system', rerender: true },
    {
      id: 'biosPasswordFile',
      label: 'BIOS password file',
      kind: 'file',
      fileKind: 'txt',
      formStep: 'system',
      visible: (r) => r.enableBiosPwd === true,
      required: (r) => r.enableBiosPwd === true,
      placeholder: '/path/to/bios_password.txt',
    },
  ],
  initial: INITIAL,
  runLabel: (r) => texts(r).run,
  runConfirmMessage: confirmMessage,
  runConfirm: destructiveConfirmation,
  runConfirmVariant: (r) => (r.isEraseAction === true ? 'danger' : 'default'),
  runningTitle: (r) => texts(r).running,
  runWords: (r) => sanitizeWords(actionOf(r)),
  runKind: (r) => actionOf(r),
  runningMessage: (r) => texts(r).message,
  runNoun: (r) => ({ decommission: 'Decommission', erase: 'Erase', generate: 'Disk list' })[actionOf(r)],
  runningOutputLabel: 'Command output',
  hideInstruction: true,
  operationKeys: ['secure-erase:preview', 'decom-server:preview'],
  previewOperationKey: (r) => (actionOf(r) === 'decommission' ? 'decom-server:preview' : 'secure-erase:preview'),
  runOutputEvent: (r) => (actionOf(r) === 'decommission' ? 'decom-server:run-output' : 'secure-erase:run-output'),
  buildPreview: (r) => {
    const c = facadeCall(r, 'preview');
    return call<PreviewResponse>(c.op, c.request);
  },
  run: (r) => {
    const c = facadeCall(r, 'run');
    return call<RunResponse>(c.op, c.request);
  },
  disableRun: planBlocksRun,
  previewStatusLight: (r, p) => sanitizeLight(r, p),
  summarizeReq: summary,
  onFieldChange: (id, view) => {
    if (id === 'isEraseAction' && view.req.isEraseAction !== true && view.req.sanitizeMode !== 'erase') {
      view.updateReq({ sanitizeMode: 'erase' });
      view.rerender();
    }
  },
};

export const sanitizationScreen: ScreenDef = {
  id: 'secure-erase',
  title: 'System/Data Sanitization',
  mount(host) {
    mountWorkflowView(host, sanitizationConfig);
  },
};
