// What an error card shows and how it is recognised across redraws: the pure part
// of the error card.
import type { OperationError } from './types';

export type CardVariant = 'error' | 'warning' | 'info';
export type RawPlacement = 'card' | 'external' | 'none';

/** A button of a card that lets the user act on the failure (try again, go where it can be fixed). */
export interface CardAction {
  id: string;
  label: string;
}

export interface ErrorCardOptions {
  title?: string;
  errors?: OperationError[] | null;
  /** Used as one error {message, severity "error"} when errors is empty. */
  message?: string;
  rawOutput?: string;
  rawPlacement?: RawPlacement;
  /** The caller already shows the raw output elsewhere. */
  outputVisible?: boolean;
  idPrefix?: string;
  testId?: string;
  variant?: CardVariant;
  expanded?: boolean;
  preamble?: string;
  /** Buttons below the card, open or closed; drawn only together with onAction. */
  actions?: CardAction[];
  onAction?: (id: string) => void;
}

const str = (v: unknown): string => (v === undefined || v === null ? '' : String(v).trim());

export function cardErrors(o: ErrorCardOptions): OperationError[] {
  if (o.errors && o.errors.length > 0) return o.errors;
  const message = str(o.message);
  return message ? [{ message, severity: 'error' }] : [];
}

/** The card's buttons: only with a handler, each identifier once, none without a label. */
export function cardActions(o: ErrorCardOptions): CardAction[] {
  if (!o.onAction) return [];
  const seen = new Set<string>();
  const out: CardAction[] = [];
  for (const a of o.actions ?? []) {
    const id = str(a.id);
    const label = str(a.label);
    if (!id || !label || seen.has(id)) continue;
    seen.add(id);
    out.push({ id, label });
  }
  return out;
}

export function cardKey(o: ErrorCardOptions): string {
  return `${o.idPrefix || 'app'}:${o.testId || 'card'}`;
}

export function cardVariant(o: ErrorCardOptions, errors: OperationError[]): CardVariant {
  if (o.variant) return o.variant;
  return errors.some((e) => str(e.severity).toLowerCase() === 'warning') ? 'warning' : 'error';
}

export function rawPlacement(o: ErrorCardOptions): RawPlacement {
  if (o.rawPlacement) return o.rawPlacement;
  if (o.outputVisible) return 'external';
  return str(o.rawOutput) ? 'card' : 'none';
}

/** "[code] description", "[code]", the description, or "". */
export function headline(e: OperationError): string {
  const code = str(e.programErrorCode);
  const desc = str(e.description);
  if (code && desc) return `[${code}] ${desc}`;
  if (code) return `[${code}]`;
  return desc;
}

export function titleText(e: OperationError): string {
  return str(e.message) || headline(e) || 'An unexpected error occurred.';
}

export function httpBadge(e: OperationError): string {
  const status = str(e.httpStatus);
  if (!status || status === '0') return '';
  const reason = str(e.httpReason);
  return reason ? `HTTP ${status} (${reason})` : `HTTP ${status}`;
}

/** A 32-bit string hash (h = h*31 + c, signed 32-bit), read as unsigned. */
export function hash32(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return h >>> 0;
}

export function fingerprint(
  variant: CardVariant,
  title: string,
  errors: OperationError[],
  details: string,
  showDetails: boolean,
): string {
  const text = JSON.stringify({
    variant,
    title,
    errors: errors.map((e) => [
      str(e.programErrorCode),
      str(e.message),
      str(e.description),
      str(e.instruction),
      str(e.severity),
      str(e.httpStatus),
      str(e.httpReason),
    ]),
    detailsLength: details.length,
    details: details.slice(0, 400),
    showDetails,
  });
  return `fp-${hash32(text).toString(36)}`;
}
