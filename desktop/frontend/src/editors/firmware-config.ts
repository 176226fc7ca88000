// The firmware config editor: a modal table of firmware tasks.
import { html, nothing } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { repeat } from 'lit-html/directives/repeat.js';
import { call, pickSaveFile } from '../ui/index';
import { removeRowCell, rowId, runEditor, saveAskingToReplace, snapshot, type ListSaveAnswer } from './editor-dialog';
import { checkFirmwareTasks, emptyTask, type FirmwareTask } from './list-checks';

export interface FirmwareConfigResult {
  path: string;
  rows: FirmwareTask[];
}

interface LoadAnswer {
  ok: boolean;
  path?: string;
  rows?: Partial<FirmwareTask>[];
  error?: string;
}

const COLUMNS: Array<[keyof FirmwareTask, string]> = [
  ['firmwareType', 'Firmware Type'],
  ['firmwareIndex', 'Index'],
  ['productPartNumber', 'Part Number'],
  ['pcbRevision', 'PCB Revision'],
];

function normalizeTask(t: Partial<FirmwareTask> | undefined): FirmwareTask {
  const task = emptyTask();
  for (const [k] of COLUMNS) task[k] = String(t?.[k] ?? '');
  return task;
}

/**
 * Opens the editor; resolves with the saved path and rows, or undefined when
 * cancelled. Rejects with the load's message when the file cannot be loaded.
 */
export async function editFirmwareConfig(filePath = ''): Promise<FirmwareConfigResult | undefined> {
  const given = filePath.trim();
  let path = '';
  let loaded: FirmwareTask[] = [];
  if (given) {
    const res = await call<LoadAnswer>('LoadFirmwareConfig', given);
    if (!res?.ok) throw new Error(res?.error || 'Unable to load firmware config.');
    path = res.path || given;
    loaded = (res.rows ?? []).map(normalizeTask);
  }
  if (loaded.length === 0) loaded = [emptyTask()];

  const rows = loaded.map((t) => ({ id: rowId(), task: { ...t } }));
  const initial = snapshot(loaded);
  const tasks = () => rows.map((r) => ({ ...r.task }));

  return runEditor<FirmwareConfigResult>({
    title: path ? 'Edit firmware config' : 'New firmware config',
    testId: 'firmware-config-editor',
    dirty: () => snapshot(tasks()) !== initial,
    body: (ctx) => html`${path ? html`<p class="editor__path mono">${path}</p>` : nothing}
      <div class="editor__table-wrap">
        <table class="editor__table">
          <thead><tr>${COLUMNS.map(([, label]) => html`<th>${label}</th>`)}<th class="editor__actions-col"></th></tr></thead>
          <tbody>
            ${repeat(
              rows,
              (r) => r.id,
              (r, i) => html`<tr data-testid="firmware-row">
                ${COLUMNS.map(
                  ([k, label]) => html`<td><input class="input" type="text" spellcheck="false" autocomplete="off"
                    aria-label=${`Row ${i + 1} ${label}`} data-col=${k} .value=${live(r.task[k])}
                    @input=${(e: Event) => (r.task[k] = (e.target as HTMLInputElement).value)} /></td>`,
                )}
                ${removeRowCell(rows, r, ctx)}
              </tr>`,
            )}
          </tbody>
        </table>
      </div>
      <button type="button" class="btn btn--small editor__add" data-testid="add-task"
        @click=${() => {
          rows.push({ id: rowId(), task: emptyTask() });
          ctx.focus('tbody tr:last-child input[data-col="firmwareType"]');
        }}>+ Add task</button>`,
    save: async () => {
      const sent = tasks();
      const problem = checkFirmwareTasks(sent);
      if (problem) return { error: problem };
      const target = path || (await pickSaveFile('firmwareConfigSave', ''));
      if (!target) return null;
      const send = (overwrite: boolean) => call<ListSaveAnswer>('SaveFirmwareConfig', { path: target, rows: sent, overwrite });
      const res = await saveAskingToReplace(send, path !== '', 'Overwrite firmware config');
      if (!res) return null;
      if (!res.ok) return { error: res.error || 'Unable to save firmware config.' };
      return { result: { path: res.path || target, rows: sent } };
    },
  });
}
