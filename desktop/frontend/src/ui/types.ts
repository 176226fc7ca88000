// Records that cross the bridge, with the JSON keys the facade uses.

/** One error card as the facade sends it; every member may be missing. */
export interface OperationError {
  exitCode?: string;
  programErrorCode?: string;
  description?: string;
  message?: string;
  instruction?: string;
  severity?: string;
  httpStatus?: number | string;
  httpReason?: string;
}

export interface PrereqResult {
  ok: boolean;
  message: string;
}

export interface AuthStateResponse {
  loggedIn: boolean;
  username?: string;
  role?: string;
  rcFile?: string;
  isAdmin: boolean;
}

export interface SessionStatusResponse {
  ok: boolean;
  error?: string;
  errors?: OperationError[];
  targetTab?: string;
}

export interface LoginResponse {
  ok: boolean;
  role?: string;
  message?: string;
  errors?: OperationError[];
}

export interface FilePickerRoot {
  label: string;
  path: string;
}

export interface FilePickerRootsResponse {
  ok: boolean;
  cwd?: string;
  home?: string;
  roots?: FilePickerRoot[];
  error?: string;
}

export interface DirEntry {
  name: string;
  path: string;
  isDir?: boolean;
  /** Why the entry cannot be chosen (a name that is not UTF-8 text); it has no path then. */
  unusable?: string;
}

export interface ListDirResponse {
  ok: boolean;
  path?: string;
  parent?: string;
  entries?: DirEntry[];
  error?: string;
}
