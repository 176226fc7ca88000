// The Wizard tab: guided firmware update and data sanitization.
import { render } from 'lit-html';
import { on } from '../../bridge';
import { editFirmwareConfig, editRackConfig, editSystemList } from '../../editors/index';
import { shakeLoginPanel } from '../../login/index';
import { currentTab, goToTab, lockNavigation, startTour, unlockNavigation, type ScreenDef } from '../../shell/index';
import { confirmDialog, showHelp } from '../../ui/dialog';
import { call } from '../../ui/facade';
import { pickAnyFile, pickRcFile, pickSaveFile } from '../../ui/file-picker';
import { FocusFollower } from '../../ui/focus';
import { captureFollow, restoreFollow } from '../../ui/live-output';
import { sharedInterfaceLists } from '../../update/interfaces';
import { Wizard } from './frame';
import { FirmwareFlow } from './fw-flow';
import { SanitizeFlow } from './sanitize-flow';
import { TITLE, wizardView } from './view';

const ID = 'wizard';
let host: HTMLElement | null = null;
const focus = new FocusFollower();

function draw(): void {
  const root = host;
  if (!root || !root.isConnected || currentTab() !== ID) return;
  const follow = captureFollow(root);
  const s = wizard.s;
  const key = `${s.task}:${s.task === 'sanitize' ? s.sanitizeStep : s.fwStep}:${s.previewInProgress || s.running ? 'busy' : 'idle'}`;
  focus.draw(root, key, () => render(wizardView(wizard, sanitize, firmware), root));
  restoreFollow(root, follow);
}

const wizard = new Wizard({
  call,
  on,
  confirm: (message, o) => confirmDialog(message, o),
  lockNavigation: (kind) => lockNavigation(ID, kind),
  unlockNavigation,
  goToTab: (tab) => void goToTab(tab),
  startTour: () => void startTour(true),
  store: {
    read: (key) => {
      try {
        return window.localStorage.getItem(key);
      } catch {
        return null;
      }
    },
    write: (key, value) => {
      try {
        window.localStorage.setItem(key, value);
      } catch {
        /* storage unavailable: nothing to remember */
      }
    },
    remove: (key) => {
      try {
        window.localStorage.removeItem(key);
      } catch {
        /* storage unavailable */
      }
    },
  },
  pickFile: (kind) => (kind === 'xml' ? pickRcFile() : pickAnyFile(kind)),
  editSystemList: (path, columns) => editSystemList({ path, columns }),
  editRackConfig: (path) => editRackConfig(path),
  editFirmwareConfig: (path) => editFirmwareConfig(path),
  pickReportFile: (name) => pickSaveFile('reportHtmlSave', name),
  notify: (message, o) => showHelp(message, o.title, o.closeLabel),
  shakeLogin: shakeLoginPanel,
  redraw: draw,
}, sharedInterfaceLists);
const sanitize = new SanitizeFlow(wizard);
wizard.addFlow(sanitize);
const firmware = new FirmwareFlow(wizard);
wizard.addFlow(firmware);

export const wizardScreen: ScreenDef = {
  id: ID,
  title: TITLE,
  loadName: 'Wizard',
  load: () => wizard.load(),
  mount(el) {
    host = el;
    void wizard.mount();
  },
};
