// The frame the three list editors share: a modal dialog with an error line,
// Cancel and Save; Save is disabled while it runs, and a stray backdrop click or
// Escape asks before throwing typed rows away.
import { html, nothing, type TemplateResult } from 'lit-html';
import { confirmDialog, errorText, openDialog } from '../ui/index';
import '../styles/editors.css';

export interface EditorContext {
  /** Redraws the dialog. */
  update(): void;
  /** Focuses the first element matching the selector, after the next redraw. */
  focus(selector: string): void;
}

export interface EditorDef<R> {
  title: string;
  testId: string;
  body: (ctx: EditorContext) => TemplateResult;
  /** Whether the rows differ from what the dialog opened with. */
  dirty: () => boolean;
  /**
   * Saves; answers the result to close with, or a message for the error line,
   * or null to stay open silently (the user cancelled a question).
   */
  save: () => Promise<{ result: R } | { error: string } | null>;
}

/** Opens an editor; resolves with its result on save, undefined on cancel. */
export function runEditor<R>(def: EditorDef<R>): Promise<R | undefined> {
  return new Promise((resolve) => {
    let error = '';
    let saving = false;
    let asking = false;
    let closed = false;

    const close = (result: R | undefined) => {
      if (closed) return;
      closed = true;
      handle.close();
      resolve(result);
    };

    // Cancel is deliberate; the backdrop, Escape and "×" are easy to hit by
    // accident, so typed rows are only dropped after a question.
    const dismiss = async () => {
      if (saving || asking) return;
      if (!def.dirty()) return close(undefined);
      asking = true;
      const discard = await confirmDialog('The rows you entered have not been saved. Discard them?', {
        title: 'Discard changes',
        confirmLabel: 'Discard',
        cancelLabel: 'Keep editing',
        variant: 'danger',
      });
      asking = false;
      if (discard) close(undefined);
    };

    const save = async () => {
      if (saving) return;
      saving = true;
      error = '';
      handle.update();
      try {
        const answer = await def.save();
        if (answer && 'result' in answer) return close(answer.result);
        if (answer) error = answer.error;
      } catch (e) {
        error = errorText(e);
      } finally {
        saving = false;
      }
      if (!closed) handle.update();
    };

    const ctx: EditorContext = {
      update: () => handle.update(),
      focus: (selector) => {
        handle.update();
        handle.dialog.querySelector<HTMLElement>(selector)?.focus();
      },
    };

    const handle = openDialog({
      title: def.title,
      className: 'dialog--editor',
      testId: def.testId,
      closeButton: true,
      initialFocus: 'input',
      onDismiss: () => void dismiss(),
      onKey: (e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          void dismiss();
        } else if (e.key === 'Enter' && !e.isComposing && e.target instanceof HTMLInputElement) {
          e.preventDefault();
          void save();
        }
      },
      body: () => html`<div class="dialog__body editor">${def.body(ctx)}</div>
        <footer class="dialog__footer editor__footer">
          <p class="editor__error" role="alert" data-testid="editor-error">${error || nothing}</p>
          <button type="button" class="btn" data-testid="editor-cancel" @click=${() => close(undefined)}>Cancel</button>
          <button type="button" class="btn btn--primary" data-testid="editor-save" ?disabled=${saving}
            @click=${() => void save()}>Save</button>
        </footer>`,
    });
  });
}

export { saveAskingToReplace, type ListSaveAnswer } from '../ui/replace-file';

/** The last cell of an editable row: Remove, refused while it is the only row. */
export function removeRowCell<T>(rows: T[], row: T, ctx: EditorContext): TemplateResult {
  return html`<td class="editor__actions-col">
    <button type="button" class="btn btn--small btn--ghost" ?disabled=${rows.length <= 1}
      @click=${() => {
        rows.splice(rows.indexOf(row), 1);
        ctx.update();
      }}>Remove</button>
  </td>`;
}

/** Stable identities for rows, so that removing one keeps the others' inputs. */
let rowSeq = 0;
export function rowId(): number {
  return ++rowSeq;
}

/** The rows' values as text, to tell whether anything changed. */
export function snapshot(value: unknown): string {
  return JSON.stringify(value);
}
