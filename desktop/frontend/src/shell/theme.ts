// The colour theme: the system's preference unless the user picked one in the
// sidebar. The choice is remembered in local storage (it is no secret). The page's
// colours are custom properties (styles/tokens.css) keyed on the root element's
// data-theme, which always names the theme in effect, so the style sheets hold one
// set of light tokens instead of a copy for the media query and one for the switch.
// In the desktop window the engine answers prefers-color-scheme from the GTK
// theme (its dark preference, a "-dark" theme name, or GTK_THEME=…:dark).
import { html, type TemplateResult } from 'lit-html';
import { readLocal, writeLocal } from '../ui/storage';

export type ThemeChoice = 'system' | 'light' | 'dark';
export type Theme = 'light' | 'dark';

export const THEME_KEY = 'orvik-gui-theme';
export const THEME_CHOICES: readonly { value: ThemeChoice; label: string }[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

/** The stored choice; anything unknown (or nothing) follows the system. */
export function parseThemeChoice(stored: string | null): ThemeChoice {
  return stored === 'light' || stored === 'dark' ? stored : 'system';
}

export function resolveTheme(choice: ThemeChoice, systemPrefersDark: boolean): Theme {
  if (choice !== 'system') return choice;
  return systemPrefersDark ? 'dark' : 'light';
}

let choice: ThemeChoice = 'system';
let query: MediaQueryList | null = null;

function apply(): void {
  const theme = resolveTheme(choice, query?.matches ?? true);
  document.documentElement.dataset['theme'] = theme;
}

/** Reads the stored choice, applies it and follows the system's preference from now on. */
export function installTheme(): void {
  choice = parseThemeChoice(readLocal(THEME_KEY));
  if (!query && typeof window.matchMedia === 'function') {
    query = window.matchMedia('(prefers-color-scheme: dark)');
    query.addEventListener('change', apply);
  }
  apply();
}

export function setThemeChoice(next: ThemeChoice): void {
  choice = next;
  writeLocal(THEME_KEY, next);
  apply();
}

/** The sidebar's switch: System, Light, Dark. */
export function themeSwitch(): TemplateResult {
  return html`<fieldset class="wf-radio wf-radio--segmented theme-switch" data-testid="theme-switch">
    <legend>Theme</legend>
    <div class="wf-radio__choices">
      ${THEME_CHOICES.map(
        (c) => html`<label class="wf-radio__choice" data-testid=${`theme-${c.value}`}><input type="radio" name="theme"
          value=${c.value} .checked=${choice === c.value}
          @change=${() => setThemeChoice(c.value)} /><span>${c.label}</span></label>`,
      )}
    </div>
  </fieldset>`;
}
