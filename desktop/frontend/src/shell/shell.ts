// The page's frame: sidebar (brand, navigation, footer) and the main pane in which
// the current screen draws itself. One state object; every change redraws.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import { keyed } from 'lit-html/directives/keyed.js';
import { call } from '../ui/facade';
import { icons } from '../ui/icons';
import { tooltip } from '../ui/tooltip';
import type { AuthStateResponse } from '../ui/types';
import { markLoginPanelHighlight } from './auth';
import { EXTRA_NAV_ITEMS, NAV_ITEMS, NavigationLock, isTabId, type LockKind, type TabId } from './nav';
import { screenFor } from './screens';
import { tabOfRun, type ActiveOperation } from './active-runs';
import { startTour } from './tour';
import { themeSwitch } from './theme';

export const APP_VERSION = 'v2.1.0';

interface ShellState {
  tab: TabId;
  status: string;
  statusError: boolean;
  auth: AuthStateResponse | null;
  /** Runs that were in progress when the page loaded (see active-runs.ts). */
  runNotice: string;
  noticeRuns: ActiveOperation[];
}

const state: ShellState = { tab: 'wizard', status: '', statusError: false, auth: null, runNotice: '', noticeRuns: [] };
// Screens that can show a run they did not start, by tab (see showRun).
const runViewers = new Map<string, (run: ActiveOperation) => void>();
let root: HTMLElement | null = null;
const navLock = new NavigationLock(() => draw());

export function attachShell(el: HTMLElement): void {
  root = el;
}

export function currentTab(): TabId {
  return state.tab;
}

/** Footer status text that replaces the connection state (empty text clears it). */
export function setShellStatus(text: string, isError: boolean): void {
  state.status = text;
  state.statusError = isError;
}

/** Shows (or, with an empty text, removes) the notice of runs in progress above the screen. */
export function setRunNotice(text: string, runs: ActiveOperation[] = []): void {
  if (text === state.runNotice) return;
  state.runNotice = text;
  state.noticeRuns = runs;
  draw();
}

/** A screen that can show a run it did not start registers here when it mounts. */
export function registerRunViewer(tabId: string, show: (run: ActiveOperation) => void): void {
  runViewers.set(tabId, show);
}

/** "Show" on the notice: the run's screen, in its running state. */
function showRun(run: ActiveOperation): void {
  const tab = tabOfRun(run.key);
  if (!tab || !goToTab(tab)) return;
  runViewers.get(tab)?.(run);
}

/** Takes the navigation lock for tabId and returns its token. */
export function lockNavigation(tabId: string, kind: LockKind): number {
  return navLock.take(tabId, kind);
}

/** Releases the lock when token is the current one. */
export function unlockNavigation(token: number): void {
  navLock.release(token);
}

export function navigationLock() {
  return navLock.current;
}

/** Switches to tabId when allowed; answers whether it is now shown. */
export function goToTab(tabId: string): boolean {
  if (!isTabId(tabId) || !navLock.allows(tabId)) return false;
  if (tabId !== state.tab) {
    state.tab = tabId;
    draw();
    mountCurrent(true);
    void refreshFooter();
  }
  return true;
}

/** The login state, or null when it cannot be read (the footer then shows "Ready"). */
export async function readAuth(): Promise<AuthStateResponse | null> {
  try {
    const auth = await call<AuthStateResponse>('GetAuthState');
    return auth && typeof auth === 'object' ? auth : null;
  } catch {
    return null;
  }
}

/** Re-reads the login state and redraws the layout without remounting the screen. */
export async function refreshFooter(): Promise<void> {
  state.auth = await readAuth();
  draw();
}

/**
 * Reads the login state (or takes the reading already under way), draws the
 * layout and mounts the current screen.
 */
export async function renderShell(auth: Promise<AuthStateResponse | null> = readAuth()): Promise<void> {
  state.auth = await auth;
  draw();
  mountCurrent(true);
}

/**
 * Draws the shown screen again (its start-up load answered, a status changed).
 * Not a visit: the tour, which starts on visits to the Wizard, stays put.
 */
export async function redrawShell(): Promise<void> {
  state.auth = await readAuth();
  draw();
  mountCurrent(false);
}

function mountCurrent(visit: boolean): void {
  const host = root?.querySelector<HTMLElement>('.screen-host');
  const screen = screenFor(state.tab);
  if (host && screen) screen.mount(host);
  if (visit && state.tab === 'wizard') window.setTimeout(() => startTour(false), 0);
}

function navButton(item: (typeof NAV_ITEMS)[number]): TemplateResult {
  const active = item.id === state.tab;
  const disabled = !navLock.allows(item.id);
  return html`<button type="button" class="nav__btn ${active ? 'is-active' : ''}" data-tab=${item.id}
    data-tour=${`nav-${item.id}`} data-testid=${`nav-${item.id}`} aria-current=${active ? 'page' : nothing}
    ?disabled=${disabled} @click=${() => goToTab(item.id)}>
    ${item.icon()}<span class="nav__label">${item.label}</span>
  </button>`;
}

function footerState(): TemplateResult {
  if (state.status) {
    return html`<p class="footer-status ${state.statusError ? 'is-error' : ''}" data-testid="footer-status"
      role=${state.statusError ? 'alert' : 'status'}>${state.status}</p>`;
  }
  const auth = state.auth;
  if (auth?.loggedIn) {
    const who = `${auth.username ?? ''} (${auth.role ?? ''})`;
    return html`<div class="connection is-connected" data-tour="connection" data-testid="connection"
        ${tooltip(`Connected to backend proxy server — signed in as ${who}`, 'top', 'start')}>
        <span class="connection__dot" aria-hidden="true"></span><span>Backend proxy server connected</span>
      </div>
      <p class="connection__user" data-testid="connection-user">${who}</p>`;
  }
  return html`<div class="connection is-idle" data-tour="connection" data-testid="connection"
    ${tooltip('Not connected to backend proxy server', 'top', 'start')}>
    <span class="connection__dot" aria-hidden="true"></span><span>Ready</span>
  </div>`;
}

function layout(): TemplateResult {
  return html`<div class="shell">
    <aside class="sidebar">
      <div class="brand">
        <span class="brand__mark">${icons.hexagon()}</span>
        <span class="brand__text">
          <span class="brand__title">Orvik Service GUI</span>
          <span class="brand__version" data-testid="version">${APP_VERSION}</span>
        </span>
      </div>
      <nav class="nav" aria-label="Screens">${NAV_ITEMS.map(navButton)}</nav>
      <div class="sidebar__footer">
        <nav class="nav nav--extra" aria-label="Records">${EXTRA_NAV_ITEMS.map(navButton)}</nav>
        <button type="button" class="btn btn--ghost btn--small tour-btn" data-testid="take-tour"
          @click=${() => startTour(true)}>Take a tour</button>
        ${themeSwitch()}
        ${footerState()}
      </div>
    </aside>
    <main class="main" id="main-pane">
      ${state.runNotice
        ? html`<div class="run-notice" role="status" data-testid="run-notice">${state.runNotice}
            ${state.noticeRuns
              .filter((r) => tabOfRun(r.key) !== '')
              .map(
                (r) => html`<button type="button" class="btn btn--small" data-testid="run-notice-show" data-run-key=${r.key}
                  @click=${() => showRun(r)}>Show</button>`,
              )}</div>`
        : nothing}
      ${keyed(state.tab, html`<div class="screen-host" data-screen=${state.tab}></div>`)}
    </main>
  </div>`;
}

function draw(): void {
  if (root) render(layout(), root);
}

let gotoInstalled = false;

/** Any element with data-goto-tab switches to that tab through goToTab. */
export function installGotoTabLinks(): void {
  if (gotoInstalled) return;
  gotoInstalled = true;
  document.addEventListener('click', (e) => {
    const link = e.target instanceof Element ? e.target.closest<HTMLElement>('[data-goto-tab]') : null;
    if (!link) return;
    e.preventDefault();
    const tab = link.dataset['gotoTab'] ?? '';
    if (tab === 'backend-access' && navLock.allows(tab)) markLoginPanelHighlight();
    goToTab(tab);
  });
}
