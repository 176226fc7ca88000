// The shared building blocks of the screens, in one import.
export { escapeAttr, escapeHtml } from './escape';
export { tooltip, type TooltipAlign, type TooltipPlacement } from './tooltip';
export { stepper, type StepItem } from './stepper';
export { pageFrame, pageHeader, homeControl, type PageFrameOptions, type HomeOptions } from './page';
export { confirmDialog, showHelp, showWideDialog, chooseHomeAction, openDialog, type ConfirmOptions } from './dialog';
export { passwordBox } from './password-box';
export { browseBox } from './browse-box';
export { spinner, busyText } from './spinner';
export { dropdown, closeAllDropdowns, type DropdownOption } from './dropdown';
export { liveOutputBox, captureFollow, restoreFollow, isAtEnd } from './live-output';
export { pickFile, pickAnyFile, pickRcFile, pickSaveFile, type PickFileOptions } from './file-picker';
export { errorCard, type ErrorCardOptions } from './error-card';
export { isBackendLoginMessage, backendLoginButton } from './backend-login';
export { call, errorText } from './facade';
export { icons } from './icons';
export type * from './types';
