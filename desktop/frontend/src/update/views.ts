// The update forms' own pieces of markup: the bundle banner and availability box,
// the firmware config format guide and the table of a loaded config file.
import { html, nothing, type TemplateResult } from 'lit-html';
import { busyText } from '../ui/spinner';
import { errorCard } from '../ui/error-card';
import type { OperationError } from '../ui/types';
import type { Req } from '../workflow/types';
import type { FirmwareConfigRow } from './loads';

/** While bundles load: the query's phase when the screen follows one (`bundleLoadPhase`), else the general text. */
export function bundleBanner(req: Req): TemplateResult | typeof nothing {
  if (req['bundleLoadStatus'] !== 'loading') return nothing;
  const phase = typeof req['bundleLoadPhase'] === 'string' ? req['bundleLoadPhase'] : '';
  return html`<div class="upd-banner" role="status" data-testid="bundle-banner">
    ${busyText(phase || 'Loading available bundles…')}
    <small>Typically takes 5–10 seconds. You can configure the options below while waiting.</small>
  </div>`;
}

export interface AvailabilityOptions {
  idPrefix: string;
  retryId: string;
  /** The title of the card of a failed load. */
  title: string;
  busy: boolean;
  onRetry: () => void;
}

export function bundleAvailability(req: Req, o: AvailabilityOptions): TemplateResult | typeof nothing {
  const status = req['bundleLoadStatus'];
  const ids = Array.isArray(req['bundleIds']) ? (req['bundleIds'] as unknown[]).map(String) : [];
  if (status === 'error') {
    const errors = Array.isArray(req['bundleLoadErrors']) ? (req['bundleLoadErrors'] as OperationError[]) : [];
    return html`<div class="upd-availability upd-availability--error" data-testid="bundle-availability" data-state="error">
      ${errorCard({
        title: o.title,
        errors,
        message: String(req['bundleLoadError'] ?? ''),
        rawOutput: String(req['bundleLoadOutput'] ?? ''),
        rawPlacement: 'card',
        idPrefix: o.idPrefix,
        testId: 'bundle-load-error',
      })}
      <button type="button" class="btn" data-testid=${`wf-extra-${o.retryId}`} ?disabled=${o.busy}
        title="Retry loading bundle IDs for target selection." @click=${o.onRetry}>Retry</button>
    </div>`;
  }
  if (status !== 'loaded' || ids.length === 0) return nothing;
  const text =
    ids.length === 1
      ? `Only one bundle version is currently available: ${ids[0]}.`
      : `${ids.length} bundle versions are available.`;
  return html`<p class="upd-availability" data-testid="bundle-availability" data-state="loaded">${text}</p>`;
}

export function firmwareConfigGuide(): TemplateResult {
  const example = `{
  "TASK": [
    {
      "FirmwareType": "BIOS",
      "FirmwareIndex": "1",
      "ProductPartNumber": "PN-1234",
      "PcbRevision": "A01"
    }
  ]
}`;
  return html`<details class="upd-guide" data-testid="firmware-config-guide">
    <summary>Firmware config format</summary>
    <p>The file is a JSON object with a non-empty <code>TASK</code> array. Each task needs
      <code>FirmwareType</code> and may carry <code>FirmwareIndex</code>, <code>ProductPartNumber</code> and
      <code>PcbRevision</code>.</p>
    <pre class="mono upd-guide__example">${example}</pre>
  </details>`;
}

export interface ConfigPreviewOptions {
  busy: boolean;
  onEdit: () => void;
}

export function firmwareConfigPreview(req: Req, o: ConfigPreviewOptions): TemplateResult {
  const status = req['firmwareConfigLoadStatus'];
  const rows = Array.isArray(req['firmwareConfigRows']) ? (req['firmwareConfigRows'] as FirmwareConfigRow[]) : [];
  const hasFile = String(req['firmwareCfg'] ?? '').trim() !== '';
  const edit = html`<button type="button" class="btn btn--small" data-testid="firmware-config-edit" ?disabled=${o.busy}
    @click=${o.onEdit}>${hasFile ? 'Edit firmware config…' : 'New firmware config…'}</button>`;
  let body: TemplateResult | typeof nothing = nothing;
  if (status === 'loading') body = html`<p class="muted">Loading firmware config…</p>`;
  else if (status !== 'error') {
    body =
      rows.length === 0
        ? html`<p class="muted">No firmware tasks loaded.</p>`
        : html`<table class="wf-table" data-testid="firmware-config-table">
            <thead><tr><th>Firmware Type</th><th>Index</th><th>Product Part Number</th><th>PCB Revision</th></tr></thead>
            <tbody>
              ${rows.map(
                (r) => html`<tr><td>${r.firmwareType}</td><td>${r.firmwareIndex}</td>
                  <td class="mono">${r.productPartNumber}</td><td>${r.pcbRevision}</td></tr>`,
              )}
            </tbody>
          </table>`;
  }
  return html`<div class="upd-config-preview" data-testid="firmware-config-preview">
    ${body}
    <div class="upd-config-preview__actions">${edit}</div>
  </div>`;
}
