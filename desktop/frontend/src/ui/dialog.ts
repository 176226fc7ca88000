// Modal dialogs: one frame (overlay, keys for the topmost, focus in and back) and
// the dialogs built on it. Dialog functions resolve with the user's answer and never
// reject.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import { focusableIn, pushLayer } from './layers';
import { parseHelpText } from './help-text';

export interface DialogFrameOptions {
  title: string;
  /** Body and buttons; called again by update(). */
  body: () => TemplateResult;
  /** A click beside the dialog (and, unless onKey handles it, Escape). */
  onDismiss: () => void;
  /** Keys while this dialog is the topmost layer; Escape runs onDismiss when absent. */
  onKey?: (e: KeyboardEvent) => void;
  /** Selector of the element that receives the focus on opening. */
  initialFocus?: string;
  className?: string;
  testId?: string;
  animate?: boolean;
  /** Shows a close button "×" in the header that runs onDismiss. */
  closeButton?: boolean;
}

export interface DialogHandle {
  readonly overlay: HTMLElement;
  readonly dialog: HTMLElement;
  update(): void;
  close(): void;
}

let dialogSeq = 0;

export function openDialog(opts: DialogFrameOptions): DialogHandle {
  const titleId = `dialog-title-${++dialogSeq}`;
  const returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const overlay = document.createElement('div');
  overlay.className = `overlay${opts.animate === false ? '' : ' is-animated'}`;
  document.body.appendChild(overlay);
  let closed = false;
  let downOnOverlay = false;
  overlay.addEventListener('mousedown', (e) => {
    downOnOverlay = e.target === overlay;
  });
  overlay.addEventListener('click', (e) => {
    if (e.target === overlay && downOnOverlay) opts.onDismiss();
    downOnOverlay = false;
  });

  const draw = () => {
    if (closed) return;
    render(
      html`<div class="dialog ${opts.className ?? ''}" role="dialog" aria-modal="true" aria-labelledby=${titleId}
        data-testid=${opts.testId ?? nothing}>
        <header class="dialog__header">
          <h2 class="dialog__title" id=${titleId}>${opts.title}</h2>
          ${opts.closeButton
            ? html`<button type="button" class="icon-btn dialog__close" aria-label="Close" data-testid="dialog-close"
                @click=${() => opts.onDismiss()}><span aria-hidden="true">×</span></button>`
            : nothing}
        </header>
        ${opts.body()}
      </div>`,
      overlay,
    );
  };
  draw();
  const dialog = overlay.firstElementChild as HTMLElement;
  // A question's message describes its dialog, so a screen reader reads it with the title.
  const message = dialog.querySelector<HTMLElement>('.dialog__message');
  if (message) {
    message.id ||= `${titleId}-message`;
    dialog.setAttribute('aria-describedby', message.id);
  }
  const popLayer = pushLayer({
    container: dialog,
    onKey: (e) => {
      if (opts.onKey) opts.onKey(e);
      else if (e.key === 'Escape') {
        e.preventDefault();
        opts.onDismiss();
      }
    },
  });
  const target =
    (opts.initialFocus ? dialog.querySelector<HTMLElement>(opts.initialFocus) : null) ?? focusableIn(dialog)[0] ?? dialog;
  if (target === dialog) dialog.tabIndex = -1;
  target.focus();

  return {
    overlay,
    dialog,
    update: draw,
    close() {
      if (closed) return;
      closed = true;
      popLayer();
      render(nothing, overlay);
      overlay.remove();
      if (returnFocus && returnFocus.isConnected) returnFocus.focus();
    },
  };
}

/** Enter on a focused button belongs to that button; elsewhere it is the dialog's default. */
function enterIsDefault(e: KeyboardEvent): boolean {
  if (e.key !== 'Enter' || e.isComposing) return false;
  const t = e.target;
  return !(t instanceof HTMLButtonElement || t instanceof HTMLAnchorElement || t instanceof HTMLTextAreaElement);
}

export interface ConfirmOptions {
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: 'default' | 'danger';
  animate?: boolean;
  /** The confirm button is enabled only once the user typed `expected` into a box labelled `label`. */
  typeToConfirm?: { label: string; expected: string };
}

/**
 * Asks a yes/no question; resolves true only when the user confirms. A danger
 * question cannot be confirmed by a stray key: the focus starts on Cancel and
 * Enter is no default answer (on a focused button it presses that button).
 */
export function confirmDialog(message: string, o: ConfirmOptions = {}): Promise<boolean> {
  const danger = o.variant === 'danger';
  let typed = '';
  const armed = () => !o.typeToConfirm || typed.trim() === o.typeToConfirm.expected;
  return new Promise((resolve) => {
    const done = (answer: boolean) => {
      if (answer && !armed()) return;
      handle.close();
      resolve(answer);
    };
    const handle = openDialog({
      title: o.title ?? 'Confirm',
      className: 'dialog--confirm',
      testId: 'confirm-dialog',
      animate: o.animate,
      initialFocus: danger ? '[data-role="cancel"]' : '[data-role="confirm"]',
      onDismiss: () => done(false),
      onKey: (e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          done(false);
        } else if (enterIsDefault(e)) {
          e.preventDefault();
          if (!danger) done(true);
        }
      },
      body: () => html`<div class="dialog__body"><p class="dialog__message">${message}</p>
          ${o.typeToConfirm
            ? html`<label class="wf-field__label" for="confirm-typed">${o.typeToConfirm.label}</label>
                <input id="confirm-typed" class="input" data-testid="confirm-typed" autocomplete="off" spellcheck="false"
                  .value=${typed} @input=${(e: Event) => {
                    typed = (e.target as HTMLInputElement).value;
                    handle.update();
                  }} />`
            : nothing}</div>
        <footer class="dialog__footer">
          <button type="button" class="btn" data-role="cancel" @click=${() => done(false)}>${o.cancelLabel ?? 'Cancel'}</button>
          <button type="button" class="btn ${danger ? 'btn--danger' : 'btn--primary'}" data-role="confirm"
            ?disabled=${!armed()} @click=${() => done(true)}>${o.confirmLabel ?? 'Run'}</button>
        </footer>`,
    });
  });
}

export type HomeChoice = 'keep' | 'reset' | 'cancel';

/** The Home control's question: keep the entered data or reset it. */
export function chooseHomeAction(pageTitle: string): Promise<HomeChoice> {
  return new Promise((resolve) => {
    const done = (answer: HomeChoice) => {
      handle.close();
      resolve(answer);
    };
    const handle = openDialog({
      title: `${pageTitle}: Return to First Step`,
      className: 'dialog--confirm',
      testId: 'home-dialog',
      initialFocus: '[data-role="keep"]',
      onDismiss: () => done('cancel'),
      body: () => html`<div class="dialog__body">
          <p class="dialog__message">Choose whether to keep the data you have entered.</p>
        </div>
        <footer class="dialog__footer">
          <button type="button" class="btn" data-role="cancel" @click=${() => done('cancel')}>Cancel</button>
          <button type="button" class="btn btn--danger-outline" data-role="reset" @click=${() => done('reset')}>Reset and return</button>
          <button type="button" class="btn btn--primary" data-role="keep" @click=${() => done('keep')}>Keep data and return</button>
        </footer>`,
    });
  });
}

/** Shows a help text (paragraphs, lists, headings) until the user closes it. */
export function showHelp(text: string, title = 'Help', closeLabel = 'Close'): Promise<void> {
  const blocks = parseHelpText(text);
  return new Promise((resolve) => {
    const done = () => {
      handle.close();
      resolve();
    };
    const handle = openDialog({
      title,
      className: 'dialog--help',
      testId: 'help-dialog',
      initialFocus: '[data-role="close"]',
      onDismiss: done,
      onKey: (e) => {
        if (e.key === 'Escape' || enterIsDefault(e)) {
          e.preventDefault();
          done();
        }
      },
      body: () => html`<div class="dialog__body help">
          ${blocks.map((b) =>
            b.kind === 'heading'
              ? html`<h3 class="help__heading">${b.text}</h3>`
              : b.kind === 'list'
                ? html`<ul class="help__list">${b.items.map((item) => html`<li>${item}</li>`)}</ul>`
                : html`<p>${b.text}</p>`,
          )}
        </div>
        <footer class="dialog__footer">
          <button type="button" class="btn btn--primary" data-role="close" @click=${done}>${closeLabel}</button>
        </footer>`,
    });
  });
}

export interface SecondaryButton {
  label: string;
  testId?: string;
  /** Close the dialog before running the action (default true). */
  closeFirst?: boolean;
  action: () => void | Promise<void>;
}

/** A larger dialog for tables and logs, with "Close" and an optional second button. */
export function showWideDialog(
  content: TemplateResult,
  title: string,
  secondary?: SecondaryButton,
  styleClass = '',
): Promise<void> {
  return new Promise((resolve) => {
    let open = true;
    const done = () => {
      if (!open) return;
      open = false;
      handle.close();
      resolve();
    };
    const runSecondary = async () => {
      if (!secondary) return;
      if (secondary.closeFirst !== false) done();
      try {
        await secondary.action();
      } catch {
        /* the action reports its own failures */
      }
    };
    const handle = openDialog({
      title,
      className: `dialog--wide ${styleClass}`,
      testId: 'wide-dialog',
      initialFocus: '[data-role="close"]',
      onDismiss: done,
      onKey: (e) => {
        if (e.key === 'Escape' || enterIsDefault(e)) {
          e.preventDefault();
          done();
        }
      },
      body: () => html`<div class="dialog__body">${content}</div>
        <footer class="dialog__footer">
          ${secondary
            ? html`<button type="button" class="btn" data-testid=${secondary.testId ?? nothing} @click=${runSecondary}>${secondary.label}</button>`
            : nothing}
          <button type="button" class="btn btn--primary" data-role="close" @click=${done}>Close</button>
        </footer>`,
    });
  });
}
