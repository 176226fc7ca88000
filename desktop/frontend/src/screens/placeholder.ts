// Screens that are not built yet: the page frame with the screen's title.
import { html, render } from 'lit-html';
import { pageFrame } from '../ui/page';
import type { ScreenDef } from '../shell/screens';
import type { TabId } from '../shell/nav';

export function placeholderScreen(id: TabId, title: string): ScreenDef {
  return {
    id,
    title,
    mount(host) {
      render(
        pageFrame({
          title,
          description: 'This screen is not available in this build yet.',
          helpText: `${title}:\n- This screen is not available in this build yet.\n- Use Take a tour in the sidebar for an overview of the application.`,
          home: { onKeep: () => {}, onReset: () => {} },
          testId: `screen-${id}`,
          body: html`<div class="placeholder" data-testid="placeholder">
            <p class="muted">${title} will appear here.</p>
          </div>`,
        }),
        host,
      );
    },
  };
}
