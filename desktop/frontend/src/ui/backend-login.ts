import { html, type TemplateResult } from 'lit-html';

/** Whether a message tells the user to log in to the backend first. */
export function isBackendLoginMessage(message: string): boolean {
  const text = String(message ?? '').toLowerCase();
  if (text.includes('not logged in') || text.includes('login required')) return true;
  if (!text.includes('backend access') && !text.includes('backendaccess')) return false;
  return text.includes('login') || text.includes('logged in') || text.includes('session');
}

/** The recovery button; the shell's data-goto-tab handler does the switching. */
export function backendLoginButton(): TemplateResult {
  return html`<button type="button" class="btn btn--primary btn--small" data-goto-tab="backend-access"
    data-testid="go-backend-access">Go to Backend Access</button>`;
}
