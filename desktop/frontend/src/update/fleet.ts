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

const NONE_FAILED = 'None of the failed systems';

/** Said beside "Retry failed systems (N)" of a blade run, before the user presses it. */
export const BLADE_RETRY_HINT =
  'With a blade list the retry holds only the failed blades, unless a chassis module failed: then the whole blade list stays in, since it does not say which chassis each blade is in.';

/**
 * Writes, beside the lists of the run, lists of just the failed systems (their
 * rows as they stand) and answers the request's new lists. A blade run's lists
 * are chassis modules (the system list) and blades: with no failed module the
 * retry leaves the module list out and holds only the failed blades; with one,
 * it holds the failed modules and the whole blade list, because the blade list
 * does not say which chassis each blade is in and a module may need all of its
 * blades with it. A plain list that holds none of the failed systems is an error.
 */
export async function writeRetryLists(call: Caller, lists: UpdateList[], failed: string[]): Promise<RetryListAnswer> {
  const write = (l: UpdateList) => call<RetryAnswer>('WriteRetryList', { path: l.path, targets: failed, fields: l.fields });
  const modules = lists.find((l) => l.key === 'systemList');
  const blades = lists.find((l) => l.key === 'bladeList');
  const patch: Record<string, unknown> = {};
  const written: string[] = [];
  const notes: string[] = [];
  let systems = 0;
  let what = 'failed systems';
  const take = (l: UpdateList, res: RetryAnswer | undefined): string => {
    if (res?.ok && res.path) {
      patch[l.key] = res.path;
      written.push(res.path);
      systems += res.systems ?? 0;
      return '';
    }
    if (String(res?.error ?? '').startsWith(NONE_FAILED)) return NONE_FAILED;
    return res?.error || 'Unable to write the retry list.';
  };
  if (modules && blades) {
    const m = take(modules, await write(modules));
    if (m && m !== NONE_FAILED) return { error: m };
    if (m === NONE_FAILED) {
      const b = take(blades, await write(blades));
      if (b) return { error: b === NONE_FAILED ? 'None of the failed systems is in the lists of the run.' : b };
      patch[modules.key] = '';
      notes.push(`The chassis list ${modules.path} is left out: none of its modules failed.`);
    } else {
      what = 'failed chassis modules';
      notes.push(`The blade list ${blades.path} stays whole: it does not say which chassis each blade is in, so its blades are checked and updated again.`);
    }
  } else {
    for (const l of lists) {
      const e = take(l, await write(l));
      if (e && e !== NONE_FAILED) return { error: e };
    }
    if (written.length === 0) return { error: 'None of the failed systems is in the list of the run.' };
  }
  return {
    patch,
    message: [`Retry list of the ${systems} ${what}: ${written.join(', ')}.`, ...notes, 'Its dry run comes first.'].join(' '),
  };
}
