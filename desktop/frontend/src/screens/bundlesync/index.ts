// The BundleSync screen: upload or pull firmware bundle archives in four steps.
import { render } from 'lit-html';
import { on } from '../../bridge';
import {
  checkBackendSession,
  currentTab,
  lockNavigation,
  onLoginChanged,
  promptBackendLogin,
  requireBackendLogin,
  retryAfterBackendLogin,
  unlockNavigation,
  type ScreenDef,
} from '../../shell/index';
import { confirmDialog } from '../../ui/dialog';
import { call } from '../../ui/facade';
import { pickAnyFile, pickRcFile, pickSaveFile } from '../../ui/file-picker';
import { FocusFollower } from '../../ui/focus';
import { captureFollow, restoreFollow } from '../../ui/live-output';
import { BundleSync } from './controller';
import { TITLE, bundleSyncView } from './view';

const ID = 'bundlesync';
let host: HTMLElement | null = null;
const focus = new FocusFollower();

function draw(): void {
  const root = host;
  if (!root || !root.isConnected || currentTab() !== ID) return;
  const follow = captureFollow(root);
  const s = screen.state;
  focus.draw(root, `${s.step}:${s.running ? 'busy' : 'idle'}`, () => render(bundleSyncView(screen), root));
  restoreFollow(root, follow);
}

const screen = new BundleSync({
  call,
  on,
  confirmRun: (forced, mirror) =>
    forced
      ? confirmDialog(`Run BundleSync now? The bundles of ${mirror} are uploaded even where the server already holds them.`, {
          title: 'BundleSync',
          confirmLabel: 'Force upload',
          cancelLabel: 'Cancel',
          variant: 'danger',
        })
      : confirmDialog('Run BundleSync now?', { title: 'BundleSync', confirmLabel: 'Run', cancelLabel: 'Cancel' }),
  lockNavigation: () => lockNavigation(ID, 'run'),
  unlockNavigation,
  requireBackendLogin,
  checkBackendSession,
  promptBackendLogin,
  retryAfterBackendLogin,
  pickRcFile,
  pickMirrorToSave: (current) => pickSaveFile('mirrorSave', current),
  pickFile: (kind) => pickAnyFile(kind),
  pickReportFile: (name) => pickSaveFile('reportHtmlSave', name),
  redraw: draw,
  showLiveOutput: draw,
});

onLoginChanged(() => void screen.loginChanged());

export const bundleSyncScreen: ScreenDef = {
  id: ID,
  title: TITLE,
  loadName: 'BundleSync',
  // The action list is fixed in the page; the call tells at boot whether the facade answers.
  load: async () => {
    await call<string[]>('GetBundleSyncActions');
  },
  mount(el) {
    host = el;
    draw();
  },
};
