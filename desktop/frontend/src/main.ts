// Boot until the shell exists: ask whether the tool is present and, if not,
// show why in the footer. Replaced by the shell's own boot.
import { html, render } from 'lit-html';
import { App } from './bridge';

interface PrereqResult {
  ok: boolean;
  message: string;
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

async function boot(root: HTMLElement): Promise<void> {
  let prereq: PrereqResult;
  try {
    prereq = (await App.CheckPrerequisites()) as PrereqResult;
  } catch (e) {
    render(html`<p>Failed to start: ${errorText(e)}</p>`, root);
    return;
  }
  const status = prereq.ok ? 'Ready' : prereq.message;
  render(
    html`<main class="boot-main"></main>
      <footer class="boot-footer">
        <span class="boot-status ${prereq.ok ? '' : 'error'}" role="status">${status}</span>
      </footer>`,
    root,
  );
}

const root = document.getElementById('app');
if (root) void boot(root);
