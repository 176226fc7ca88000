// Logging in with a check of the RC file first; shared by the Backend Access
// screen and the wizard's login step.
import { call, errorText } from '../ui/facade';
import type { LoginResponse, OperationError } from '../ui/types';

export type LoginOutcome =
  | { ok: true; message: string; role: string }
  | { ok: false; message: string; errors: OperationError[] };

type Call = <T>(op: string, ...args: unknown[]) => Promise<T>;

/** Checks the RC path, then logs in; never rejects. `via` replaces the facade in tests. */
export async function loginWithRcCheck(
  username: string,
  password: string,
  rcPath: string,
  via: Call = call,
): Promise<LoginOutcome> {
  try {
    const rcMessage = await via<string>('ValidateRcFileSelection', 'open', rcPath);
    if (rcMessage) return { ok: false, message: String(rcMessage), errors: [] };
    const res = await via<LoginResponse>('Login', { username, password, rcFile: rcPath });
    if (res?.ok) return { ok: true, message: res.message || 'Login successful.', role: res.role ?? '' };
    return { ok: false, message: res?.message || 'Login failed', errors: res?.errors ?? [] };
  } catch (e) {
    return { ok: false, message: errorText(e), errors: [] };
  }
}

/** "Signed in as NAME (ROLE)" when signed in, else the prompt to fill the form. */
export function loginHint(loggedIn: boolean, username = '', role = ''): string {
  return loggedIn ? `Signed in as ${username} (${role})` : 'Enter credentials and RC file path.';
}
