// The page's entry: registers the screens and boots the shell.
import './styles/app.css';
import { boot } from './shell/boot';
import { startupPhase } from './shell/startup-mark';
import { registerScreen } from './shell/screens';
import { backendAccessScreen } from './screens/backend-access/index';
import { bundleSyncScreen } from './screens/bundlesync/index';
import { historyScreen } from './screens/history/index';
import { rcSettingScreen } from './screens/rc-setting/screen';
import { sanitizationScreen } from './screens/sanitization/index';
import { wizardScreen } from './screens/wizard/index';
import { localUpdateScreen } from './screens/local-update/index';
import { remoteUpdateScreen } from './screens/remote-update/index';

// Every module of the bundle has run by now.
startupPhase('script-ran');
registerScreen(backendAccessScreen);
registerScreen(bundleSyncScreen);
registerScreen(rcSettingScreen);
registerScreen(sanitizationScreen);
registerScreen(wizardScreen);
registerScreen(localUpdateScreen);
registerScreen(remoteUpdateScreen);
registerScreen(historyScreen);

const root = document.getElementById('app');
if (root) void boot(root);
