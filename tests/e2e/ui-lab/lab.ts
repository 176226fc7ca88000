// A page for end-to-end tests of the shared components: the real shell, with a
// "lab" screen on the Local Update tab whose buttons drive the components the
// finished screens will use. Bundled by build-lab.mjs, served by Playwright.
import { html, render, nothing } from 'lit-html';
import '../../../desktop/frontend/src/styles/app.css';
import './lab.css';
import { boot } from '../../../desktop/frontend/src/shell/boot';
import { NAV_ITEMS } from '../../../desktop/frontend/src/shell/nav';
import { registerScreen } from '../../../desktop/frontend/src/shell/screens';
import { lockNavigation, unlockNavigation } from '../../../desktop/frontend/src/shell/shell';
import { requireBackendLogin } from '../../../desktop/frontend/src/shell/backend-gate';
import { standInScreen } from './stand-in';
import {
  browseBox,
  busyText,
  confirmDialog,
  dropdown,
  errorCard,
  liveOutputBox,
  pageFrame,
  passwordBox,
  pickFile,
  showHelp,
  showWideDialog,
  stepper,
  type OperationError,
} from '../../../desktop/frontend/src/ui/index';
import type { PickerKind, PickerMode } from '../../../desktop/frontend/src/ui/picker-model';

interface LabState {
  output: string;
  result: string;
  tokens: number[];
  errors: OperationError[];
  raw: string;
  status: string;
  path: string;
  choice: string;
  info: boolean;
}

const s: LabState = { output: '', result: '', tokens: [], errors: [], raw: '', status: '', path: '', choice: 'b', info: false };

const FAILURES: Record<string, { errors: OperationError[]; raw: string }> = {
  a: {
    errors: [
      {
        programErrorCode: 'E1203',
        description: 'Firmware package rejected',
        message: 'The BMC refused the package <b>bmc.bin</b>.',
        instruction: 'Check the package and retry.',
        severity: 'error',
        httpStatus: 409,
        httpReason: 'Conflict',
      },
    ],
    raw: 'ridorivo: uploading bmc.bin\nHTTP code: 409 (Conflict)\n',
  },
  b: {
    errors: [{ message: 'Target 10.0.0.7 did not answer.', instruction: 'Check the network.', severity: 'error' }],
    raw: '',
  },
  login: {
    errors: [{ message: 'Not logged in to the backend.', instruction: 'Log in via Backend Access.', severity: 'error' }],
    raw: '',
  },
  http404: { errors: [{ httpStatus: 404 }], raw: '' },
  multi: {
    errors: [
      { programErrorCode: 'E7', description: 'Bad RC', message: 'RC file invalid', severity: 'error' },
      { message: 'Proxy slow', severity: 'warning', instruction: 'Retry later.' },
    ],
    raw: '',
  },
};

function draw(host: HTMLElement): void {
  render(
    pageFrame({
      title: 'Component lab',
      description: 'Drives the shared components for end-to-end tests.',
      helpText: 'Lab:\n- Lock and unlock navigation\n- Open pickers and dialogs',
      home: { onKeep: () => setResult('home:keep', host), onReset: () => setResult('home:reset', host) },
      stepper: stepper(
        [
          { id: 'one', label: 'Options' },
          { id: 'preview', label: 'Preview' },
          { id: 'result', label: 'Result' },
        ],
        'preview',
      ),
      body: html`
        <div class="lab-row">
          <button class="btn" data-testid="lock-run" @click=${() => { s.tokens.push(lockNavigation('local-update', 'run')); }}>Lock (run)</button>
          <button class="btn" data-testid="unlock-first" @click=${() => unlockNavigation(s.tokens[0] ?? 0)}>Unlock first token</button>
          <button class="btn" data-testid="unlock-last" @click=${() => unlockNavigation(s.tokens[s.tokens.length - 1] ?? 0)}>Unlock last token</button>
          <a href="#" class="btn" data-goto-tab="backend-access" data-testid="goto-backend">Go to Backend Access</a>
        </div>
        <div class="lab-row">
          ${(['xml', 'dir', 'json', 'any', 'path'] as PickerKind[]).flatMap((kind) =>
            (['open', 'save'] as PickerMode[]).map(
              (mode) => html`<button class="btn btn--small" data-testid=${`pick-${mode}-${kind}`}
                @click=${async () => setResult(`picked:${(await pickFile({ mode, kind, startDir: s.path || undefined })) ?? '(none)'}`, host)}>${mode} ${kind}</button>`,
            ),
          )}
        </div>
        <div class="lab-row">
          <button class="btn" data-testid="confirm" @click=${async () => setResult(`confirm:${await confirmDialog('Run Local Update now?', { title: 'Local Update', variant: 'danger' })}`, host)}>Confirm</button>
          <button class="btn" data-testid="help" @click=${async () => { await showHelp('Steps:\n- Choose a file\n- Press <b>Run</b>\n\nDone.'); setResult('help:closed', host); }}>Help</button>
          <button class="btn" data-testid="wide" @click=${async () => {
            await showWideDialog(html`<pre class="mono">${'line\n'.repeat(5)}</pre>`, 'Log Details — 10.0.0.7', { label: 'View log', testId: 'view-log', action: () => setResult('wide:secondary', host) });
          }}>Wide</button>
          <button class="btn" data-testid="require-login" @click=${async () => setResult(`gate:${await requireBackendLogin('', (t, e) => { s.status = `${e ? 'error' : 'ok'}:${t}`; draw(host); }, () => {})}`, host)}>Require login</button>
        </div>
        <div class="lab-row">
          ${Object.keys(FAILURES).map((k) => html`<button class="btn btn--small" data-testid=${`fail-${k}`} @click=${() => { s.errors = structuredClone(FAILURES[k]!.errors); s.raw = FAILURES[k]!.raw; draw(host); }}>fail ${k}</button>`)}
          <button class="btn btn--small" data-testid="show-info" @click=${() => { s.info = true; draw(host); }}>info</button>
          <button class="btn btn--small" data-testid="fail-clear" @click=${() => { s.errors = []; s.raw = ''; draw(host); }}>clear</button>
        </div>
        <div class="lab-cards">${errorCard({ title: 'Operation failed', errors: s.errors, rawOutput: s.raw, idPrefix: 'lab', testId: 'lab-card' })}
          ${s.info
            ? errorCard({
                title: 'Update process information',
                variant: 'info',
                expanded: true,
                idPrefix: 'lab',
                testId: 'lab-info',
                errors: [{ programErrorCode: 'I1', description: 'Pending reboot', message: 'The BMC restarts after the update.', severity: 'info', instruction: 'Wait five minutes.' }],
              })
            : nothing}</div>
        <div class="lab-grid">
          <label>Password ${passwordBox({ id: 'lab-password', value: '' })}</label>
          <label>RC file ${browseBox({ id: 'lab-rc', value: s.path, placeholder: './orviksvcrc.xml', onBrowse: async () => { const p = await pickFile({ kind: 'xml' }); if (p) { s.path = p; draw(host); } } })}</label>
          <label>Interface ${dropdown({ id: 'lab-choice', value: s.choice, options: [{ value: 'a', label: 'Remote-INB' }, { value: 'b', label: 'Remote-RHI' }, 'Local'], onChange: (v) => { s.choice = v; setResult(`choice:${v}`, host); } })}</label>
        </div>
        ${busyText('Running dry-run (no firmware update)…')}
        <div class="lab-row">
          <button class="btn" data-testid="stream-output" ?disabled=${streaming} @click=${() => void streamOutput(host)}>Stream output</button>
        </div>
        ${liveOutputBox('lab-output', s.output, 'Lab output')}
      `,
      status: s.status ? html`<span data-testid="lab-status">${s.status}</span>` : nothing,
      footer: html`<output data-testid="lab-result">${s.result}</output>`,
    }),
    host,
  );
}

// Runs a bundle sync whose tool output (the simulator's scenario) streams into
// the lab's output box; window.__labOutput holds when the first event arrived.
let streaming = false;
async function streamOutput(host: HTMLElement): Promise<void> {
  const w = window as unknown as {
    guiapp: {
      App: Record<string, (...a: unknown[]) => Promise<unknown>>;
      on(n: string, cb: (t: unknown) => void): void;
      off(n: string, cb: (t: unknown) => void): void;
    };
    __labOutput?: { first: number; second: number; last: number; events: number; drawing: number };
  };
  streaming = true;
  s.output = '';
  w.__labOutput = { first: 0, second: 0, last: 0, events: 0, drawing: 0 };
  const stats = w.__labOutput;
  const listener = (t: unknown): void => {
    const t0 = performance.now();
    if (stats.events++ === 0) stats.first = t0;
    if (stats.events === 2) stats.second = t0;
    s.output = Array.isArray(t) ? String(t[0]) : String(t);
    draw(host);
    stats.last = performance.now();
    stats.drawing += stats.last - t0;
  };
  w.guiapp.on('bundlesync:output', listener);
  try {
    const actions = (await w.guiapp.App['GetBundleSyncActions']!()) as string[];
    const answer = (await w.guiapp.App['RunBundleSync']!({ action: actions[0] ?? '' })) as { ok: boolean };
    setResult(`stream:${answer.ok ? 'ok' : 'failed'}`, host);
  } catch (e) {
    setResult(`stream:error ${String(e)}`, host);
  } finally {
    w.guiapp.off('bundlesync:output', listener);
    streaming = false;
    draw(host);
  }
}

function setResult(text: string, host: HTMLElement): void {
  s.result = text;
  if (host.isConnected) draw(host);
}

for (const item of NAV_ITEMS) registerScreen(standInScreen(item.id, item.label));
const failLoads = new URLSearchParams(window.location.search).getAll('failload');
registerScreen({
  id: 'local-update',
  title: 'Local Update',
  mount: draw,
  loadName: 'LocalUpdate',
  load: async () => {
    if (failLoads.includes('LocalUpdate')) throw new Error('interfaces unavailable');
  },
});
registerScreen({
  ...standInScreen('remote-update', 'Remote Update'),
  loadName: 'RemoteUpdate',
  load: async () => {
    if (failLoads.includes('RemoteUpdate')) throw new Error('no lists');
  },
});

const root = document.getElementById('app');
if (root) void boot(root);
