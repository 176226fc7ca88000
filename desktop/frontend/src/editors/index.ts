// The list-file editors, opened by the screens and the wizard.
export { editSystemList, type SystemListEditorOptions } from './system-list';
export { editFirmwareConfig, type FirmwareConfigResult } from './firmware-config';
export { editRackConfig, type RackConfigResult } from './rack-config';
export { DEFAULT_COLUMNS, type SystemListColumn, type SystemListRow } from './system-list-model';
export type { FirmwareTask, Rack, RackNode } from './list-checks';
