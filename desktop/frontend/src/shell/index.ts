// What the shell offers to the screens, in one import.
export { registerScreen, type ScreenDef } from './screens';
export { goToTab, lockNavigation, unlockNavigation, currentTab } from './shell';
export { notifyAuthChanged, onLoginChanged, consumeLoginPanelHighlight } from './auth';
export {
  checkBackendSession,
  requireBackendLogin,
  promptBackendLogin,
  retryAfterBackendLogin,
  LOGIN_FIRST_MESSAGE,
  type StatusSetter,
  type ErrorCardSetter,
} from './backend-gate';
export { startTour } from './tour';
export type { TabId, LockKind } from './nav';
export { listActiveOperations, runsOnly, type ActiveOperation } from './active-runs';
