// The wizard's Components step: the firmware choice of the active request, fetched
// from the tool or loaded from a firmware config file.
import { errorText } from '../../ui/facade';
import type { FirmwareConfigRow, FirmwareListAnswer } from '../../update/loads';
import type { Wizard } from './frame';
import { activeRequest, updateRequest } from './fw-request';
import type { FirmwareSource } from './fw-state';

export class FwComponents {
  /** The token of the newest firmware fetch and config load: an overtaken one still ends its busy state. */
  private latest = { fetch: 0, config: 0 };

  constructor(private readonly w: Wizard) {}

  private get s() {
    return this.w.s;
  }

  /** The firmware choice in the shape the shared checks read. */
  firmwareReq(): Record<string, unknown> {
    const r = activeRequest(this.s);
    const fw = this.s.fw;
    return {
      firmwareSource: fw.firmwareSource,
      firmwareCfg: r.firmwareCfg,
      firmwareConfigLoadStatus: fw.firmwareConfigStatus,
      firmwareConfigError: fw.firmwareConfigError,
      firmwareConfigRows: fw.firmwareConfigRows,
      firmwareList: r.firmwareList,
    };
  }

  setFirmwareSource(source: FirmwareSource): void {
    this.s.fw.firmwareSource = source;
    this.w.setStatus('');
    this.w.redraw();
  }

  toggleFirmware(type: string, on: boolean): void {
    const r = activeRequest(this.s);
    r.firmwareList = { ...r.firmwareList, [type]: on };
    this.w.redraw();
  }

  async fetchFirmware(): Promise<void> {
    const w = this.w;
    const s = this.s;
    if (s.fw.fetching) return;
    const token = w.beginOperation();
    this.latest.fetch = token;
    s.fw.fetching = true;
    w.setStatus('Fetching firmware list…');
    w.redraw();
    const call = updateRequest(s, w.interfaceLists);
    try {
      const res = await w.deps.call<FirmwareListAnswer>(call.local ? 'GetLocalUpdateFirmwareList' : 'GetRemoteUpdateFirmwareList', call.request);
      if (!w.isCurrent(token)) return;
      if (res?.cancelled) w.setStatus('');
      else if (!res?.ok) w.setStatus(res?.error || 'Fetch failed', true);
      else {
        s.fw.bundleIds = [...(res.bundleIds ?? [])];
        const list: Record<string, boolean> = {};
        for (const t of res.firmwareTypes ?? []) list[t] = true;
        const r = activeRequest(s);
        r.firmwareList = list;
        r.isBundle = false;
        w.setStatus('');
      }
    } catch (e) {
      if (w.isCurrent(token)) w.setStatus(errorText(e) || 'Fetch failed', true);
    } finally {
      if (this.latest.fetch === token) s.fw.fetching = false;
      if (w.isCurrent(token)) {
        s.activeOperationId = 0;
        s.cancelPending = false;
      }
      w.redraw();
    }
  }

  setFirmwareConfigPath(path: string): void {
    activeRequest(this.s).firmwareCfg = path;
    void this.loadFirmwareConfig();
  }

  private takeConfigRows(path: string, rows: Partial<FirmwareConfigRow>[]): void {
    const fw = this.s.fw;
    activeRequest(this.s).firmwareCfg = path;
    activeRequest(this.s).firmwareList = {};
    fw.firmwareConfigRows = rows.map((r) => ({
      firmwareType: String(r.firmwareType ?? ''),
      firmwareIndex: String(r.firmwareIndex ?? ''),
      productPartNumber: String(r.productPartNumber ?? ''),
      pcbRevision: String(r.pcbRevision ?? ''),
    }));
    fw.firmwareConfigStatus = 'loaded';
    fw.firmwareConfigError = '';
  }

  async loadFirmwareConfig(): Promise<void> {
    const w = this.w;
    const fw = this.s.fw;
    const path = activeRequest(this.s).firmwareCfg.trim();
    if (!path) {
      w.setStatus('Select a firmware config file.', true);
      w.redraw();
      return;
    }
    const token = w.beginOperation();
    this.latest.config = token;
    fw.firmwareConfigStatus = 'loading';
    fw.firmwareConfigRows = [];
    w.setStatus('Loading firmware config…');
    w.redraw();
    let res: { ok: boolean; path?: string; rows?: Partial<FirmwareConfigRow>[]; error?: string };
    try {
      res = await w.deps.call('LoadFirmwareConfig', path);
    } catch (e) {
      res = { ok: false, error: errorText(e) };
    }
    if (!w.isCurrent(token) || activeRequest(this.s).firmwareCfg.trim() !== path) {
      if (this.latest.config === token) fw.firmwareConfigStatus = 'idle';
      w.redraw();
      return;
    }
    if (!res?.ok) {
      const error = res?.error || 'Failed to load firmware config.';
      fw.firmwareConfigStatus = 'error';
      fw.firmwareConfigError = error;
      fw.firmwareConfigRows = [];
      w.setStatus(error, true);
    } else {
      this.takeConfigRows(res.path || path, res.rows ?? []);
      w.setStatus(`Loaded ${fw.firmwareConfigRows.length} firmware task(s) from config.`);
    }
    w.redraw();
  }

  async browseFirmwareConfig(): Promise<void> {
    await this.w.fileAction(
      () => this.w.deps.pickFile('json'),
      (path) => this.setFirmwareConfigPath(path),
    );
  }

  async editFirmwareConfig(): Promise<void> {
    const edit = this.w.deps.editFirmwareConfig;
    if (!edit) return;
    await this.w.fileAction(
      async () => {
        const res = await edit(activeRequest(this.s).firmwareCfg);
        if (!res) return undefined;
        this.w.invalidate();
        this.takeConfigRows(res.path, res.rows);
        this.w.setStatus(`Saved ${res.rows.length} firmware task(s).`);
        return undefined;
      },
      () => {},
    );
  }
}
