// The lab's stand-in for the screens it does not test: the page frame with the
// screen's title, so the shell has a screen behind every tab.
import { html, render } from 'lit-html';
import { pageFrame } from '../../../desktop/frontend/src/ui/page';
import type { ScreenDef } from '../../../desktop/frontend/src/shell/screens';
import type { TabId } from '../../../desktop/frontend/src/shell/nav';

export function standInScreen(id: TabId, title: string): ScreenDef {
  return {
    id,
    title,
    mount(host) {
      render(
        pageFrame({
          title,
          description: 'A stand-in of the component lab.',
          helpText: `${title}:\n- A stand-in of the component lab.`,
          home: { onKeep: () => {}, onReset: () => {} },
          testId: `screen-${id}`,
          body: html`<p class="muted">${title}</p>`,
        }),
        host,
      );
    },
  };
}
