// Columns of a system list and the editor's header rows.

export type SystemListColumn = 'bmcIp' | 'username' | 'password' | 'osIp' | 'osUsername' | 'osPassword';

export type SystemListRow = Record<SystemListColumn, string>;

export const DEFAULT_COLUMNS: readonly SystemListColumn[] = ['bmcIp', 'username', 'password'];

interface ColumnInfo {
  label: string;
  short: string;
  group: 'BMC' | 'OS';
  password: boolean;
}

const COLUMNS: Record<SystemListColumn, ColumnInfo> = {
  bmcIp: { label: 'BMC IP', short: 'IP', group: 'BMC', password: false },
  username: { label: 'BMC username', short: 'Username', group: 'BMC', password: false },
  password: { label: 'BMC password', short: 'Password', group: 'BMC', password: true },
  osIp: { label: 'OS IP', short: 'IP', group: 'OS', password: false },
  osUsername: { label: 'OS username', short: 'Username', group: 'OS', password: false },
  osPassword: { label: 'OS password', short: 'Password', group: 'OS', password: true },
};

export function columnInfo(c: SystemListColumn): ColumnInfo {
  return COLUMNS[c];
}

/** The columns asked for, else the default three; unknown names are left out. */
export function columnsOrDefault(columns: readonly string[] | undefined): SystemListColumn[] {
  const known = (columns ?? []).filter((c): c is SystemListColumn => c in COLUMNS);
  return known.length ? known : [...DEFAULT_COLUMNS];
}

export function emptyRow(): SystemListRow {
  return { bmcIp: '', username: '', password: '', osIp: '', osUsername: '', osPassword: '' };
}

/** A row as the facade answered it, with every field present. */
export function normalizeRow(r: Partial<SystemListRow> | undefined): SystemListRow {
  const row = emptyRow();
  for (const k of Object.keys(row) as SystemListColumn[]) row[k] = String(r?.[k] ?? '');
  return row;
}

export interface HeaderCell {
  text: string;
  span: number;
}

/**
 * The header: one row of full labels when all columns share a group; otherwise
 * the group names over their consecutive columns, then the short labels.
 */
export function headerRows(columns: readonly SystemListColumn[]): HeaderCell[][] {
  const groups = new Set(columns.map((c) => COLUMNS[c].group));
  if (groups.size <= 1) return [columns.map((c) => ({ text: COLUMNS[c].label, span: 1 }))];
  const top: HeaderCell[] = [];
  for (const c of columns) {
    const g = COLUMNS[c].group;
    const last = top[top.length - 1];
    if (last && last.text === g) last.span++;
    else top.push({ text: g, span: 1 });
  }
  return [top, columns.map((c) => ({ text: COLUMNS[c].short, span: 1 }))];
}
