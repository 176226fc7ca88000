// Saving into a file that exists: the facade refuses without `overwrite`, the page
// asks in the danger style and sends the save again. One way for every save that
// must not replace a file silently (the list editors, the run reports).
import { confirmDialog } from './dialog';

/** A save answer that can say the target exists. */
export interface ListSaveAnswer {
  ok: boolean;
  path?: string;
  exists?: boolean;
  error?: string;
}

/** The danger-style question before a file is replaced. */
export function askToReplace(title: string, path?: string): Promise<boolean> {
  const message = path ? `${path} already exists. Replace it?` : 'This file already exists. Replace it?';
  return confirmDialog(message, { title, confirmLabel: 'Overwrite', variant: 'danger' });
}

/**
 * Sends a save; when the target exists and was not to be replaced, asks and
 * sends it again with overwrite. Answers null when the user declined.
 */
export async function saveAskingToReplace<A extends ListSaveAnswer>(
  send: (overwrite: boolean) => Promise<A>,
  overwrite: boolean,
  title: string,
  ask: (title: string, path?: string) => Promise<boolean> = askToReplace,
  path?: string,
): Promise<A | null> {
  const first = await send(overwrite);
  if (first?.ok || !first?.exists) return first;
  if (!(await ask(title, path))) return null;
  return send(true);
}
