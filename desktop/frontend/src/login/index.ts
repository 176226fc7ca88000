// The backend login components, shared by the Backend Access screen and the wizard.
export { loginWithRcCheck, loginHint, type LoginOutcome } from './login';
export { loginPanel, shakeLoginPanel, ON_PREM_NOTE, type LoginPanelOptions, type LoginField } from './login-panel';
