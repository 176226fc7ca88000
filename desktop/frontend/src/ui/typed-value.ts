// The value of a text box the user types into. Like lit-html's live(), it sets the
// box to the model's value when the two differ; unlike live(), it leaves the box
// alone while it has the focus or holds typed text that no "change" has handed
// over yet. Otherwise a redraw caused by an earlier answer (a check, a save)
// arriving while the user types puts the old value back and the edit is lost.
import { noChange, nothing } from 'lit-html';
import { Directive, directive, PartType, type PartInfo, type PropertyPart } from 'lit-html/directive.js';
import { setCommittedValue } from 'lit-html/directive-helpers.js';

/** Boxes with typed text that no "change" event has handed over yet. */
const unsent = new WeakSet<HTMLInputElement>();
const watched = new WeakSet<HTMLInputElement>();

function watch(el: HTMLInputElement): void {
  if (watched.has(el)) return;
  watched.add(el);
  el.addEventListener('input', () => unsent.add(el));
  el.addEventListener('change', () => unsent.delete(el));
}

/** Whether a redraw may set the box's value now. */
export function mayReplaceValue(el: HTMLInputElement): boolean {
  return !unsent.has(el) && el.ownerDocument.activeElement !== el;
}

class TypedValue extends Directive {
  constructor(info: PartInfo) {
    super(info);
    if (info.type !== PartType.PROPERTY || info.name !== 'value') throw new Error('typedValue belongs on .value');
  }

  render(value: string): string {
    return value;
  }

  override update(part: PropertyPart, [value]: [unknown]): unknown {
    if (value === noChange || value === nothing) return value;
    const el = part.element as HTMLInputElement;
    watch(el);
    if (value === el.value || !mayReplaceValue(el)) return noChange;
    // The part's dirty check compares with the last value it set, not the box's.
    setCommittedValue(part);
    return value;
  }
}

/** `.value=${typedValue(v)}` on a text or password box. */
export const typedValue = directive(TypedValue);
