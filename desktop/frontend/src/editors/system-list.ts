// The system list editor: a modal table of systems, one input per column. The
// page does not check the rows; the application's messages are shown as they come.
import { html, nothing } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { repeat } from 'lit-html/directives/repeat.js';
import { call, passwordBox, pickSaveFile } from '../ui/index';
import { removeRowCell, rowId, runEditor, saveAskingToReplace, snapshot, type ListSaveAnswer } from './editor-dialog';
import {
  columnInfo,
  columnsOrDefault,
  emptyRow,
  headerRows,
  normalizeRow,
  type SystemListColumn,
  type SystemListRow,
} from './system-list-model';

export interface SystemListEditorOptions {
  /** The file to edit; empty for a new list. */
  path?: string;
  columns?: readonly string[];
}

interface LoadAnswer {
  ok: boolean;
  path?: string;
  rows?: Partial<SystemListRow>[];
  error?: string;
}

/**
 * Opens the editor; resolves with the saved absolute path, or undefined when
 * cancelled. Rejects with the load's message when the file cannot be loaded.
 */
export async function editSystemList(o: SystemListEditorOptions = {}): Promise<string | undefined> {
  const columns = columnsOrDefault(o.columns);
  const given = (o.path ?? '').trim();
  let path = '';
  let loaded: SystemListRow[] = [];
  if (given) {
    const res = await call<LoadAnswer>('LoadSystemList', { path: given, fields: columns });
    if (!res?.ok) throw new Error(res?.error || 'Unable to load system list.');
    path = res.path || given;
    loaded = (res.rows ?? []).map(normalizeRow);
  }
  if (loaded.length === 0) loaded = [emptyRow()];

  const rows = loaded.map((values) => ({ id: rowId(), values: { ...values } }));
  const initial = snapshot(loaded);
  const values = () => rows.map((r) => r.values);

  const cell = (row: SystemListRow, c: SystemListColumn, i: number) => {
    const info = columnInfo(c);
    const label = `Row ${i + 1} ${info.label}`;
    const onInput = (v: string) => (row[c] = v);
    return info.password
      ? passwordBox({ id: `sl-${i}-${c}`, value: row[c], label, autocomplete: 'off', onInput })
      : html`<input class="input" type="text" spellcheck="false" autocomplete="off" aria-label=${label}
          data-col=${c} .value=${live(row[c])} @input=${(e: Event) => onInput((e.target as HTMLInputElement).value)} />`;
  };

  return runEditor<string>({
    title: path ? 'Edit system list' : 'New system list',
    testId: 'system-list-editor',
    dirty: () => snapshot(values()) !== initial,
    body: (ctx) => html`${path ? html`<p class="editor__path mono">${path}</p>` : nothing}
      <div class="editor__table-wrap">
        <table class="editor__table">
          <thead>
            ${headerRows(columns).map(
              (hr) => html`<tr>${hr.map((h) => html`<th colspan=${h.span}>${h.text}</th>`)}<th class="editor__actions-col"></th></tr>`,
            )}
          </thead>
          <tbody>
            ${repeat(
              rows,
              (r) => r.id,
              (r, i) => html`<tr data-testid="system-row">
                ${columns.map((c) => html`<td>${cell(r.values, c, i)}</td>`)}
                ${removeRowCell(rows, r, ctx)}
              </tr>`,
            )}
          </tbody>
        </table>
      </div>
      <button type="button" class="btn btn--small editor__add" data-testid="add-system"
        @click=${() => {
          rows.push({ id: rowId(), values: emptyRow() });
          ctx.focus('tbody tr:last-child input');
        }}>+ Add system</button>`,
    save: async () => {
      const target = path || (await pickSaveFile('systemListSave', ''));
      if (!target) return null;
      const send = (overwrite: boolean) =>
        call<ListSaveAnswer>('SaveSystemList', { path: target, rows: values(), overwrite, fields: columns });
      const res = await saveAskingToReplace(send, path !== '', 'Overwrite system list');
      if (!res) return null;
      if (!res.ok) return { error: res.error || 'Unable to save system list.' };
      return { result: res.path || target };
    },
  });
}
