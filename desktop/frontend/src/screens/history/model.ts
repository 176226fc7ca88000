// What the History screen shows of the run history: the records as the facade
// answers them, the names of operations and results, and the report file names.

export interface RunTarget {
  targetId: string;
  severity: string;
  message?: string;
}

export interface RunDisk {
  target: string;
  diskName: string;
  serialNumber: string;
  result?: string;
}

export interface RunRecord {
  id: string;
  operation: string;
  startedAt: string;
  endedAt: string;
  result: string;
  severity: string;
  command?: string;
  toolVersion?: string;
  hostName?: string;
  appVersion?: string;
  toolPath?: string;
  eraseMethod?: string;
  /** SHA-256 of the record as stored; the facade adds it, the report prints it. */
  fingerprint?: string;
  logPaths?: string[];
  targets?: RunTarget[];
  errors?: string[];
  disks?: RunDisk[];
}

export interface RunHistoryResponse {
  ok: boolean;
  records?: RunRecord[];
  /** Matching runs, also those past the limit. */
  total?: number;
  error?: string;
}

/** What ListRunHistory searches by; blank members match every run. Days are UTC. */
export interface RunHistoryQuery {
  operation: string;
  result: string;
  from: string;
  to: string;
  system: string;
  serialNumber: string;
  limit?: number;
}

/** The runs the list shows at most; a search finds older ones. */
export const LIST_LIMIT = 200;

/** A disk whose serial number was searched for, with the run it belongs to. */
export interface FoundDisk {
  run: RunRecord;
  disk: RunDisk;
}

/** The disks of the found runs that carry the serial number (any case), newest run first. */
export function disksWithSerial(records: readonly RunRecord[], serial: string): FoundDisk[] {
  const want = serial.trim().toLowerCase();
  if (!want) return [];
  const out: FoundDisk[] = [];
  for (const run of records) {
    for (const disk of run.disks ?? []) {
      if ((disk.serialNumber ?? '').toLowerCase() === want) out.push({ run, disk });
    }
  }
  return out;
}

/** The UTC day before "2026-12-01" ("2026-11-30"); blank for anything that is not a day. */
export function dayBefore(day: string): string {
  if (!/^\d{4}-\d\d-\d\d$/.test(day)) return '';
  const t = Date.parse(`${day}T00:00:00Z`);
  if (Number.isNaN(t)) return '';
  return new Date(t - 86_400_000).toISOString().slice(0, 10);
}

export const OPERATIONS: readonly { id: string; label: string }[] = [
  { id: 'local-update', label: 'Local update' },
  { id: 'remote-update', label: 'Remote update' },
  { id: 'bundle-sync', label: 'Bundle sync' },
  { id: 'secure-erase', label: 'Secure erase' },
  { id: 'decommission', label: 'Decommission' },
  { id: 'disk-list', label: 'Disk-list generation' },
];

export const RESULTS: readonly { id: string; label: string }[] = [
  { id: 'ok', label: 'Succeeded' },
  { id: 'failed', label: 'Failed' },
  { id: 'cancelled', label: 'Cancelled' },
];

export function operationLabel(id: string): string {
  return OPERATIONS.find((o) => o.id === id)?.label ?? id;
}

export function resultLabel(id: string): string {
  return RESULTS.find((r) => r.id === id)?.label ?? id;
}

/** "2026-12-18T00:41:07Z" as "2026-12-18 00:41:07 UTC"; anything else unchanged. */
export function shownTime(iso: string): string {
  const m = /^(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)Z$/.exec(iso ?? '');
  return m ? `${m[1]} ${m[2]} UTC` : (iso ?? '');
}

export type ReportFormat = 'html' | 'json' | 'pdf';

/** The report of an erasure is its certificate; the file says so. */
const REPORT_NAMES: Record<string, string> = {
  'secure-erase': 'secure-erase-certificate',
  decommission: 'decommission-certificate',
  'disk-list': 'disk-list-report',
};

/** A file name for the report of a run: by its operation, start time, format. */
export function reportFileName(r: Pick<RunRecord, 'operation' | 'startedAt'>, format: ReportFormat): string {
  const stamp = (r.startedAt ?? '').replace(/[^0-9T]/g, '').replace(/T/, '-');
  const op = (r.operation ?? '').replace(/[^a-z0-9-]/gi, '');
  const name = REPORT_NAMES[op] ?? `${op || 'run'}-report`;
  return `${name}${stamp ? `-${stamp}` : ''}.${format}`;
}

/** Erase and decommission reports are certificates: they name who issued them. */
export function isErasure(operation: string | undefined): boolean {
  return operation === 'secure-erase' || operation === 'decommission';
}

/** The status light of a run: its severity, with a cancelled run as a warning. */
export function runLightKind(r: Pick<RunRecord, 'result' | 'severity'>): 'success' | 'warning' | 'error' {
  if (r.result === 'cancelled') return 'warning';
  const s = (r.severity ?? '').toLowerCase();
  if (s === 'success' || s === 'info') return r.result === 'ok' ? 'success' : 'error';
  if (s === 'warning') return 'warning';
  return 'error';
}
