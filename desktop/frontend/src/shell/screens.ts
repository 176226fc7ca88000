// Screens register here; the shell mounts the current one and runs their start-up
// loads at boot.
import type { TabId } from './nav';

export interface ScreenDef {
  id: TabId;
  title: string;
  /** Draws the screen into host (called on every shell rendering; screens keep their own state). */
  mount(host: HTMLElement): void;
  /** Start-up load run once at boot. */
  load?: () => Promise<void>;
  /** Name under which a failed load is reported ("BundleSync", "LocalUpdate", ...). */
  loadName?: string;
}

const screens = new Map<TabId, ScreenDef>();

/** Registers (or replaces) the screen of a tab. */
export function registerScreen(def: ScreenDef): void {
  screens.set(def.id, def);
}

export function screenFor(id: TabId): ScreenDef | undefined {
  return screens.get(id);
}

export function allScreens(): ScreenDef[] {
  return Array.from(screens.values());
}
