// The seven screens in sidebar order, and the navigation lock that keeps the user
// on a screen while its preview or run is in progress.
import type { TemplateResult } from 'lit-html';
import { icons } from '../ui/icons';

export type TabId =
  | 'wizard'
  | 'rc-setting'
  | 'backend-access'
  | 'bundlesync'
  | 'remote-update'
  | 'local-update'
  | 'secure-erase'
  | 'history';

export interface NavItem {
  id: TabId;
  label: string;
  icon: () => TemplateResult;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { id: 'wizard', label: 'Wizard', icon: icons.wand },
  { id: 'rc-setting', label: 'RC Setting', icon: icons.cog },
  { id: 'backend-access', label: 'Backend Access', icon: icons.servers },
  { id: 'bundlesync', label: 'BundleSync', icon: icons.sync },
  { id: 'remote-update', label: 'Remote Update', icon: icons.cloudDown },
  { id: 'local-update', label: 'Local Update', icon: icons.monitor },
  { id: 'secure-erase', label: 'System/Data Sanitization', icon: icons.shieldCheck },
];

/** Entries below the seven screens, apart from them in the sidebar. */
export const EXTRA_NAV_ITEMS: readonly NavItem[] = [{ id: 'history', label: 'History', icon: icons.clock }];

export function isTabId(v: string): v is TabId {
  return NAV_ITEMS.some((n) => n.id === v) || EXTRA_NAV_ITEMS.some((n) => n.id === v);
}

export type LockKind = 'preview' | 'run';

export interface NavLock {
  tabId: string;
  kind: LockKind;
  token: number;
}

/** Lock bookkeeping; the shell owns one and redraws the sidebar on every change. */
export class NavigationLock {
  private lock: NavLock | null = null;
  private nextToken = 1;

  constructor(private readonly onChange: () => void = () => {}) {}

  /** Takes the lock for tabId (replacing any) and returns its new token. */
  take(tabId: string, kind: LockKind): number {
    const token = this.nextToken++;
    this.lock = { tabId, kind, token };
    this.onChange();
    return token;
  }

  /** Releases the lock only when token is the current lock's. */
  release(token: number): void {
    if (this.lock && this.lock.token === token) this.lock = null;
    this.onChange();
  }

  get current(): NavLock | null {
    return this.lock;
  }

  /** Whether the user may switch to tabId now. */
  allows(tabId: string): boolean {
    return this.lock === null || this.lock.tabId === tabId;
  }
}
