// What the update screens and the wizard do with the lists of a list update: read
// each list as the list editor reads it before a dry run, and write the list of
// the systems that failed for a retry of just those.
import type { RetryListAnswer } from '../workflow/types';
import type { Caller } from './loads';

/** The list editor's columns for the system list of a remote interface. */
export function systemListColumns(iface: string): string[] {
  switch (iface) {
    case '(Multi) Remote-INB':
      return ['osIp', 'osUsername', 'osPassword'];
    case '(Multi) Remote-RHI':
      return ['osIp', 'osUsername', 'osPassword', 'username', 'password'];
    case '(Multi) No specific interface':
    case '(Multi) No specific interface with Blade':
      return ['bmcIp', 'username', 'password', 'osIp', 'osUsername', 'osPassword'];
    default:
      return ['bmcIp', 'username', 'password'];
  }
}

export interface UpdateList {
  /** The request key that names the list ("systemList", "bladeList"). */
  key: string;
  /** "System list file", "Blade list file". */
  label: string;
  path: string;
  /** The reader's columns; empty for the reader's default. */
  fields: string[];
}

interface CheckAnswer {
  ok: boolean;
  error?: string;
}

/** The first list that cannot be read as its editor reads it, as "<label>: <why>"; '' when all are fine. */
export async function checkUpdateLists(call: Caller, lists: UpdateList[]): Promise<string> {
  for (const l of lists) {
    const res = await call<CheckAnswer>('CheckUpdateList', { path: l.path, fields: l.fields });
    if (!res?.ok) return `${l.label}: ${res?.error || 'Unable to read the list.'}`;
  }
  return '';
}

interface RetryAnswer {
  ok: boolean;
  path?: string;
  systems?: number;
  error?: string;
}

/**
 * Writes, beside each list that holds failed systems, a list of just those; a
 * list that holds none of them stays as it is.
 */
export async function writeRetryLists(call: Caller, lists: UpdateList[], failed: string[]): Promise<RetryListAnswer> {
  const patch: Record<string, unknown> = {};
  const written: string[] = [];
  let systems = 0;
  for (const l of lists) {
    const res = await call<RetryAnswer>('WriteRetryList', { path: l.path, targets: failed });
    if (res?.ok && res.path) {
      patch[l.key] = res.path;
      written.push(res.path);
      systems += res.systems ?? 0;
    } else if (!String(res?.error ?? '').startsWith('None of the failed systems')) {
      return { error: res?.error || 'Unable to write the retry list.' };
    }
  }
  if (written.length === 0) return { error: 'None of the failed systems is in the list of the run.' };
  return {
    patch,
    message: `Retry list of the ${systems} failed systems: ${written.join(', ')}. Its dry run comes first.`,
  };
}
