// The picker presets of the screens, as plain option records.
import { defaultsFromCurrentPath, type PickerKind, type PickerMode } from './picker-model';

export type SavePreset =
  | 'rcSave'
  | 'mirrorSave'
  | 'rackConfigSave'
  | 'firmwareConfigSave'
  | 'systemListSave'
  | 'reportHtmlSave'
  | 'reportJsonSave'
  | 'reportPdfSave';

export interface PresetOptions {
  mode: PickerMode;
  kind: PickerKind;
  title: string;
  startDir?: string;
  defaultName?: string;
}

const SAVE_PRESETS: Record<SavePreset, { kind: PickerKind; title: string; empty: string; name: string }> = {
  rcSave: { kind: 'xml', title: 'Save RC XML file', empty: './orviksvcrc.xml', name: 'orviksvcrc.xml' },
  mirrorSave: { kind: 'zip', title: 'Save mirror file', empty: 'mirror.zip', name: 'mirror.zip' },
  rackConfigSave: { kind: 'json', title: 'Save rack config', empty: '', name: 'rackCfg.json' },
  firmwareConfigSave: { kind: 'json', title: 'Save firmware config', empty: '', name: 'fwCfg.json' },
  systemListSave: { kind: 'txt', title: 'Save system list', empty: '', name: 'system_list.txt' },
  reportHtmlSave: { kind: 'html', title: 'Save run report (HTML)', empty: '', name: 'run-report.html' },
  reportJsonSave: { kind: 'json', title: 'Save run report (JSON)', empty: '', name: 'run-report.json' },
  reportPdfSave: { kind: 'pdf', title: 'Save run report (PDF)', empty: '', name: 'run-report.pdf' },
};

/** Options of a save preset for the current value of its path box. */
export function presetDefaults(preset: SavePreset, current: string): PresetOptions {
  const p = SAVE_PRESETS[preset];
  const value = String(current ?? '').trim() || p.empty;
  const d = defaultsFromCurrentPath(value, p.name);
  return { mode: 'save', kind: p.kind, title: p.title, ...d };
}
