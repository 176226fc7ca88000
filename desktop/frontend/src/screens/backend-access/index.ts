// The Backend Access screen: login with the RC check, user management for
// administrators, password change and logout.
import { render } from 'lit-html';
import { consumeLoginPanelHighlight, currentTab, notifyAuthChanged, onLoginChanged, type ScreenDef } from '../../shell/index';
import { confirmDialog } from '../../ui/dialog';
import { call } from '../../ui/facade';
import { FocusFollower } from '../../ui/focus';
import { pickRcFile } from '../../ui/file-picker';
import { shakeLoginPanel } from '../../login/login-panel';
import { BackendAccess } from './controller';
import { TITLE, backendAccessView } from './view';

const ID = 'backend-access';
let host: HTMLElement | null = null;
const focus = new FocusFollower();
/** A highlight asked for by the gate or a "Go to Backend Access" link, not yet shown. */
let highlightPending = false;

const screen = new BackendAccess({
  call,
  confirmDelete: (name, own) =>
    own
      ? confirmDialog(`Delete your own account ${name}? You are signed in with it and will be signed out at once.`, {
          title: 'Delete your own account',
          confirmLabel: 'Delete my account',
          variant: 'danger',
        })
      : confirmDialog(`Delete user ${name}?`, { title: 'Delete user', confirmLabel: 'Delete', variant: 'danger' }),
  pickRcFile,
  shake: shakeLoginPanel,
  notifyAuthChanged,
  redraw: draw,
});

function draw(): void {
  if (!host || !host.isConnected || currentTab() !== ID) return;
  const root = host;
  focus.draw(root, screen.state.view, () => render(backendAccessView(screen), root));
}

/** After the first fresh login state: highlight the panel and focus the user name when nobody is signed in. */
function showPendingHighlight(): void {
  if (!highlightPending) return;
  highlightPending = false;
  const s = screen.state;
  if (s.view !== 'login' || s.auth?.loggedIn || currentTab() !== ID) return;
  s.highlighted = true;
  draw();
  host?.querySelector<HTMLInputElement>('#ba-username')?.focus();
}

onLoginChanged(() => {
  if (currentTab() === ID) void screen.refresh();
});

export const backendAccessScreen: ScreenDef = {
  id: ID,
  title: TITLE,
  loadName: 'BackendAccess',
  load: () => screen.refresh(),
  mount(el) {
    host = el;
    if (consumeLoginPanelHighlight()) highlightPending = true;
    void screen.render().then(showPendingHighlight);
  },
};
