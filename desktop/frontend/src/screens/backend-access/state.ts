// The Backend Access screen's state and the rules that move its view with the
// login state. No DOM here.
import type { AuthStateResponse, OperationError } from '../../ui/types';

export type View = 'login' | 'users' | 'change-password';
export type Busy = '' | 'login' | 'logout' | 'change' | 'list' | 'register' | 'delete';

export interface UserDTO {
  username: string;
  email: string;
  role: string;
}

export interface UsersResponse {
  ok: boolean;
  users?: UserDTO[];
  error?: string;
}

export interface ActionResponse {
  ok: boolean;
  error?: string;
  errors?: OperationError[];
}

export interface RegisterForm {
  open: boolean;
  username: string;
  email: string;
  password: string;
  confirm: string;
  role: 'user' | 'admin';
}

export interface BackendAccessState {
  view: View;
  username: string;
  password: string;
  rcFile: string;
  auth: AuthStateResponse | null;
  users: UserDTO[];
  status: string;
  statusError: boolean;
  errors: OperationError[];
  register: RegisterForm;
  oldPassword: string;
  newPassword: string;
  /** The account call in flight; every account button waits for it. */
  busy: Busy;
  /** The login panel shows the highlighted style. */
  highlighted: boolean;
}

export const DEFAULT_RC = './orviksvcrc.xml';

export function emptyRegister(): RegisterForm {
  return { open: false, username: '', email: '', password: '', confirm: '', role: 'user' };
}

export function initialState(): BackendAccessState {
  return {
    view: 'login',
    username: '',
    password: '',
    rcFile: DEFAULT_RC,
    auth: null,
    users: [],
    status: '',
    statusError: false,
    errors: [],
    register: emptyRegister(),
    oldPassword: '',
    newPassword: '',
    busy: '',
    highlighted: false,
  };
}

/**
 * Applies a login-state answer: administrators land in the user list, other
 * users on the login view (except while changing the password), and a session
 * that is gone returns to the login view with the register form and list emptied.
 */
export function applyAuth(s: BackendAccessState, auth: AuthStateResponse): void {
  s.auth = auth;
  if (auth.loggedIn) {
    if (auth.isAdmin && s.view === 'login') s.view = 'users';
    else if (!auth.isAdmin && s.view !== 'change-password') s.view = 'login';
    return;
  }
  s.view = 'login';
  s.register = emptyRegister();
  s.users = [];
}

export function setStatus(s: BackendAccessState, text: string, isError = false, errors: OperationError[] = []): void {
  s.status = text;
  s.statusError = isError;
  s.errors = errors;
}
