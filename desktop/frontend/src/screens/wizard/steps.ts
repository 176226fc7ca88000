// The wizard's tasks and the steps of its two flows: the vocabulary that the state,
// the step order and the flows share, kept apart so that none of them imports the
// others in a circle.
export type Task = '' | 'fw' | 'sanitize';
export type FwStep = 'mode' | 'target' | 'config' | 'backend-login' | 'options' | 'components' | 'confirm' | 'result';
export type SanitizeStep = 'scope' | 'target' | 'action' | 'confirm' | 'result';
export type SanitizeBranch = '' | 'disk-list' | 'server-sanitize';
export type EraseItem = '' | 'erase' | 'decommission';
