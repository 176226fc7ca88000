// The update forms' background loads: the bundle identifiers on the Option step,
// the firmware list on the Firmware step and the firmware config file. Each takes
// an operation token of its view, so an answer for an older request is dropped.
import type { OperationError } from '../ui/types';
import type { Req, ViewApi } from '../workflow/types';
import { facadeRequest, firmwareListFromTypes } from './options';

export type Caller = <T>(op: string, ...args: unknown[]) => Promise<T>;

export interface FirmwareListAnswer {
  ok: boolean;
  cancelled?: boolean;
  operationId?: number;
  error?: string;
  errors?: OperationError[];
  output?: string;
  ppm?: string;
  firmwareTypes?: string[];
  bundleIds?: string[];
}

export interface FirmwareConfigRow {
  firmwareType: string;
  firmwareIndex: string;
  productPartNumber: string;
  pcbRevision: string;
}

interface FirmwareConfigAnswer {
  ok: boolean;
  path?: string;
  rows?: Partial<FirmwareConfigRow>[];
  error?: string;
}

export const BUNDLE_LOAD_CANCELLED = 'Bundle load was cancelled.';

/** Per view: the token of the newest bundle load and the query it was made for. */
interface BundleTrack {
  token: number;
  queryKey: string;
}
const tracks = new WeakMap<object, BundleTrack>();

function trackOf(view: ViewApi): BundleTrack {
  let t = tracks.get(view);
  if (!t) {
    t = { token: 0, queryKey: '' };
    tracks.set(view, t);
  }
  return t;
}

function errText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === 'string' ? e : String(e);
}

export interface FirmwareInfoOptions {
  call: Caller;
  forced: boolean;
  /** Bundle mode loads in the background; fetch mode holds the form. */
  bundleMode: boolean;
  /** The facade operation; the local one unless the screen has its own. */
  op?: string;
  request?: (req: Req) => unknown;
  /** The fields that go into the query, as one text; a change of it restarts a running load. */
  queryKey?: (req: Req) => string;
  /**
   * Bundle mode whose answer carries only bundle identifiers: a success stores
   * them and clears the status, the firmware list stays as it is.
   */
  bundleIdsOnly?: boolean;
}

/** Stores a firmware list answer in the form (the bundle load and the fetch share it). */
export function applyFirmwareListResult(view: ViewApi, res: FirmwareListAnswer): void {
  if (res.cancelled) {
    view.setStatus('', false);
    return;
  }
  if (!res.ok) {
    view.updateReq({ firmwareListErrors: res.errors ?? [], firmwareListOutput: res.output ?? '' });
    view.setStatus(res.error || 'Fetch failed', true);
    return;
  }
  const types = res.firmwareTypes ?? [];
  const ids = res.bundleIds ?? [];
  view.updateReq({
    firmwareList: firmwareListFromTypes(types, view.req['firmwareList']),
    bundleIds: [...ids],
    firmwareListErrors: [],
    firmwareListOutput: '',
  });
  view.setStatus(`PPM: ${res.ppm ?? ''} | ${types.length} firmware type(s), ${ids.length} bundle ID(s)`, false);
}

/** The bundle load (bundle mode) or the firmware fetch. */
export async function loadFirmwareInfo(view: ViewApi, o: FirmwareInfoOptions): Promise<void> {
  const req = view.req;
  if (!o.forced) {
    if (o.bundleMode && ['loading', 'loaded', 'error'].includes(String(req['bundleLoadStatus']))) return;
    if (!o.bundleMode) {
      const list = req['firmwareList'];
      if (list && typeof list === 'object' && Object.keys(list).length > 0) return;
    }
  }
  const token = view.beginOperation();
  const track = trackOf(view);
  if (o.bundleMode) {
    track.token = token;
    track.queryKey = o.queryKey?.(req) ?? '';
    view.updateReq({ bundleLoadStatus: 'loading', bundleLoadError: '', bundleLoadErrors: [], bundleLoadOutput: '' });
    view.setStatus('', false);
  } else {
    view.setFormBusy(true);
    view.setStatus('Fetching firmware info…', false);
  }
  const fail = (message: string, errors: OperationError[] = [], output = '') => {
    if (o.bundleMode) {
      view.updateReq({
        bundleLoadStatus: 'error',
        bundleLoadError: message || 'Failed to load bundle IDs.',
        bundleLoadErrors: errors,
        bundleLoadOutput: output,
      });
      view.rerender();
    } else {
      applyFirmwareListResult(view, { ok: false, error: message || 'Fetch failed', errors, output });
    }
  };
  try {
    const res = await o.call<FirmwareListAnswer>(o.op ?? 'GetLocalUpdateFirmwareList', (o.request ?? facadeRequest)(req));
    if (!view.isActiveOperation(token)) return;
    if (!res || typeof res !== 'object') {
      fail('');
    } else if (res.cancelled) {
      if (o.bundleMode) view.updateReq({ bundleLoadStatus: 'error', bundleLoadError: BUNDLE_LOAD_CANCELLED });
      view.setStatus('', false);
    } else if (!res.ok) {
      fail(res.error ?? '', res.errors ?? [], res.output ?? '');
    } else if (o.bundleMode && o.bundleIdsOnly) {
      view.updateReq({ bundleLoadStatus: 'loaded', bundleIds: [...(res.bundleIds ?? [])] });
      view.setStatus('', false);
    } else {
      view.updateReq({ bundleLoadStatus: 'loaded' });
      applyFirmwareListResult(view, res);
    }
  } catch (e) {
    if (view.isActiveOperation(token)) fail(errText(e));
  } finally {
    if (!o.bundleMode && view.isActiveOperation(token)) view.setFormBusy(false);
    if (o.bundleMode) {
      if (!view.isActiveOperation(token) && track.token === token) {
        // Cancelled or overtaken by another operation of the view: Retry starts it again.
        view.updateReq({ bundleLoadStatus: 'error', bundleLoadError: BUNDLE_LOAD_CANCELLED });
        view.rerender();
      }
      if (track.token === token) track.token = 0;
    }
  }
}

/** Whether a running bundle load was made for other query fields than the form holds now. */
export function bundleQueryChanged(view: ViewApi, queryKey: (req: Req) => string): boolean {
  const track = trackOf(view);
  return view.req['bundleLoadStatus'] === 'loading' && track.token !== 0 && track.queryKey !== queryKey(view.req);
}

/**
 * Leaving the Option step or resetting the form: forget a running load, its answer
 * changes nothing (the form may already hold a fresh state).
 */
export function dropBundleLoad(view: ViewApi): void {
  trackOf(view).token = 0;
  if (view.req['bundleLoadStatus'] === 'loading') view.updateReq({ bundleLoadStatus: 'idle', bundleLoadError: '' });
}

function row(r: Partial<FirmwareConfigRow> | undefined): FirmwareConfigRow {
  return {
    firmwareType: String(r?.firmwareType ?? ''),
    firmwareIndex: String(r?.firmwareIndex ?? ''),
    productPartNumber: String(r?.productPartNumber ?? ''),
    pcbRevision: String(r?.pcbRevision ?? ''),
  };
}

/** Puts rows that came from the editor into the form as a loaded file. */
export function applyFirmwareConfigRows(view: ViewApi, path: string, rows: Partial<FirmwareConfigRow>[]): void {
  view.invalidateOperations();
  view.updateReq({
    firmwareCfg: path,
    firmwareConfigRows: rows.map(row),
    firmwareConfigLoadStatus: 'loaded',
    firmwareConfigError: '',
    firmwareList: {},
  });
  view.setStatus(`Loaded ${rows.length} firmware task(s) from config.`, false);
}

/**
 * Reads the firmware config file the form names. The answer is used only while it
 * is the view's newest operation and the form still names that file as its source.
 */
export async function loadFirmwareConfigFile(view: ViewApi, call: Caller): Promise<void> {
  const path = String(view.req['firmwareCfg'] ?? '').trim();
  if (!path) {
    view.setStatus('Select a firmware config file.', true);
    return;
  }
  const token = view.beginOperation();
  const current = () =>
    view.isActiveOperation(token) &&
    view.req['firmwareSource'] === 'config' &&
    String(view.req['firmwareCfg'] ?? '').trim() === path;
  view.updateReq({ firmwareConfigLoadStatus: 'loading', firmwareConfigError: '', firmwareConfigRows: [] });
  view.setFormBusy(true);
  view.setStatus('Loading firmware config…', false);
  const fail = (message: string) => {
    const error = message || 'Failed to load firmware config.';
    view.updateReq({ firmwareConfigLoadStatus: 'error', firmwareConfigError: error, firmwareConfigRows: [] });
    view.setStatus(error, true);
  };
  try {
    const res = await call<FirmwareConfigAnswer>('LoadFirmwareConfig', path);
    if (!current()) {
      // The form moved on to another file or source; that one loads on its own.
      if (view.isActiveOperation(token)) view.updateReq({ firmwareConfigLoadStatus: 'idle' });
      return;
    }
    if (!res?.ok) {
      fail(res?.error ?? '');
      return;
    }
    const rows = (res.rows ?? []).map(row);
    view.updateReq({
      firmwareCfg: res.path || path,
      firmwareConfigRows: rows,
      firmwareConfigLoadStatus: 'loaded',
      firmwareConfigError: '',
      firmwareList: {},
    });
    view.setStatus(`Loaded ${rows.length} firmware task(s) from config.`, false);
  } catch (e) {
    if (current()) fail(errText(e));
  } finally {
    if (view.isActiveOperation(token)) view.setFormBusy(false);
  }
}
