// A page for end-to-end tests of the list-file editors: opens each editor with
// the path and columns typed here and shows what it returned. Bundled by
// build-lab.cjs with the page's real bridge, served by Playwright at the host's
// origin.
import { html, render } from 'lit-html';
import '../../../desktop/frontend/src/styles/app.css';
import { editFirmwareConfig, editRackConfig, editSystemList } from '../../../desktop/frontend/src/editors/index';

const root = document.getElementById('app')!;
let result = '';

async function run(open: () => Promise<unknown>): Promise<void> {
  result = 'open';
  draw();
  try {
    const r = await open();
    result = r === undefined ? 'cancelled' : `saved:${JSON.stringify(r)}`;
  } catch (e) {
    result = `failed:${e instanceof Error ? e.message : String(e)}`;
  }
  draw();
}

const value = (id: string) => (document.getElementById(id) as HTMLInputElement).value;

function draw(): void {
  render(
    html`<main style="padding: 24px; display: grid; gap: 12px; max-width: 720px">
      <label>Path <input class="input" id="lab-path" /></label>
      <label>Columns <input class="input" id="lab-columns" placeholder="bmcIp,username,password" /></label>
      <div style="display: flex; gap: 8px">
        <button class="btn" data-testid="open-system-list"
          @click=${() => run(() => editSystemList({ path: value('lab-path'), columns: value('lab-columns').split(',').filter(Boolean) }))}>System list</button>
        <button class="btn" data-testid="open-firmware-config" @click=${() => run(() => editFirmwareConfig(value('lab-path')))}>Firmware config</button>
        <button class="btn" data-testid="open-rack-config" @click=${() => run(() => editRackConfig(value('lab-path')))}>Rack config</button>
      </div>
      <output data-testid="lab-result">${result}</output>
    </main>`,
    root,
  );
}

draw();
