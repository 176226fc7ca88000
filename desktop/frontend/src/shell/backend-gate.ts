// Gate helpers for screens whose operation needs a backend session first.
import { confirmDialog } from '../ui/dialog';
import { isBackendLoginMessage } from '../ui/backend-login';
import { call, errorText } from '../ui/facade';
import type { AuthStateResponse, OperationError, SessionStatusResponse } from '../ui/types';
import { markLoginPanelHighlight, notifyAuthChanged } from './auth';
import { goToTab } from './shell';

export type StatusSetter = (text: string, isError: boolean) => void;
export type ErrorCardSetter = (errors: OperationError[]) => void;

export const LOGIN_FIRST_MESSAGE = 'Please login via Backend Access tab before using the On-Prem repository.';

/** Asks EnsureBackendSession for rcPath; on refusal shows why and, when useful, offers the login. */
export async function checkBackendSession(
  rcPath: string,
  setStatus: StatusSetter,
  setErrors: ErrorCardSetter,
): Promise<boolean> {
  try {
    const res = await call<SessionStatusResponse>('EnsureBackendSession', rcPath);
    if (res?.ok) return true;
    const message = res?.error || 'Backend session check failed';
    setErrors(res?.errors ?? []);
    setStatus(message, true);
    if (res?.targetTab === 'Backend Access') {
      notifyAuthChanged();
      void promptBackendLogin(message);
    }
    return false;
  } catch (e) {
    setStatus(errorText(e), true);
    return false;
  }
}

/** Like checkBackendSession, but first requires a login at all. */
export async function requireBackendLogin(
  rcPath: string,
  setStatus: StatusSetter,
  setErrors: ErrorCardSetter,
): Promise<boolean> {
  let auth: AuthStateResponse | null = null;
  try {
    auth = await call<AuthStateResponse>('GetAuthState');
  } catch (e) {
    setStatus(errorText(e), true);
    return false;
  }
  if (auth?.loggedIn) return checkBackendSession(rcPath, setStatus, setErrors);
  setStatus(LOGIN_FIRST_MESSAGE, true);
  void promptBackendLogin(LOGIN_FIRST_MESSAGE);
  return false;
}

/** Offers to go to the Backend Access screen; answers whether the user went. */
export async function promptBackendLogin(message: string): Promise<boolean> {
  const go = await confirmDialog(message, {
    title: 'Backend login required',
    confirmLabel: 'Go to Backend Access',
    cancelLabel: 'Stay on this page',
  });
  if (!go) return false;
  notifyAuthChanged();
  markLoginPanelHighlight();
  return goToTab('backend-access');
}

/** After a login change: when statusText is a login message and the session now passes, clears it. */
export async function retryAfterBackendLogin(rcPath: string, statusText: string, clear: () => void): Promise<boolean> {
  if (!statusText || !isBackendLoginMessage(statusText)) return false;
  try {
    const res = await call<SessionStatusResponse>('EnsureBackendSession', rcPath);
    if (!res?.ok) return false;
    clear();
    return true;
  } catch {
    return false;
  }
}
