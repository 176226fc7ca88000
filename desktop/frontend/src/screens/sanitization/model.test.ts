import { describe, expect, it } from 'vitest';
import { cleanRequest } from '../../workflow/model';
import { harness, settle } from '../../workflow/test-harness';
import type { Req, WorkflowConfig } from '../../workflow/types';
import { sanitizationConfig } from './index';
import { INITIAL, confirmMessage, facadeCall, planStatus, sanitizeLight, type SanitizeReq } from './model';

const req = (patch: Partial<SanitizeReq> = {}): SanitizeReq => ({ ...INITIAL, bmcIp: '10.0.0.5', bmcUsername: 'admin', bmcPassword: 'pw', ...patch });
const cfg = sanitizationConfig as unknown as WorkflowConfig;

describe('requests', () => {
  it.each<[string, Partial<SanitizeReq>, string, Record<string, unknown>]>([
    ['generate with overwrite', { isOverwrite: true }, 'BuildSecureErasePreview', { isEraseAction: false, isOverwrite: true }],
    ['erase', { isEraseAction: true }, 'BuildSecureErasePreview', { isEraseAction: true, isOverwrite: false }],
    // A ticked box left over from generating never reaches an erase.
    ['erase with a stale overwrite', { isEraseAction: true, isOverwrite: true }, 'BuildSecureErasePreview', { isEraseAction: true, isOverwrite: false }],
    ['decommission', { isEraseAction: true, sanitizeMode: 'decommission', isOverwrite: true }, 'BuildDecomServerPreview', { isDecom: true }],
  ])('%s', (_n, patch, op, expected) => {
    const c = facadeCall(req(patch), 'preview');
    expect(c.op).toBe(op);
    expect(c.request).toMatchObject({ ...expected, bmcIp: '10.0.0.5', diskListFile: './disk_list.json', rcFile: './orviksvcrc.xml' });
    if (op === 'BuildDecomServerPreview') expect(c.request).not.toHaveProperty('isOverwrite');
    expect(facadeCall(req(patch), 'run').op).toBe(op === 'BuildDecomServerPreview' ? 'RunDecomServer' : 'RunSecureErase');
  });

  it('hiding the overwrite box resets it; leaving erase resets the mode', () => {
    const r = req({ isEraseAction: true, sanitizeMode: 'decommission', isOverwrite: true }) as unknown as Req;
    cleanRequest(cfg, r);
    expect(r).toMatchObject({ isOverwrite: false, sanitizeMode: 'decommission' });
    r['isEraseAction'] = false;
    cleanRequest(cfg, r);
    expect(r['sanitizeMode']).toBe('erase');
  });

  it('switching the action back to generate resets the mode through the field change', async () => {
    const h = harness({ ...cfg, buildPreview: cfg.buildPreview, run: cfg.run });
    h.engine.setField('isEraseAction', true, { commit: true });
    h.engine.setField('sanitizeMode', 'decommission', { commit: true });
    h.engine.setField('isEraseAction', false, { commit: true });
    await settle();
    expect(h.engine.s.req['sanitizeMode']).toBe('erase');
  });
});

describe('confirmation', () => {
  it.each<[Partial<SanitizeReq>, string]>([
    [{}, 'Generate disk-list files for the selected systems now?'],
    [{ isEraseAction: true }, 'Run secure erase on the selected systems now? This cannot be undone.\n\nBMC address: 10.0.0.5'],
    [
      { isEraseAction: true, sanitizeMode: 'decommission', isSingle: false, systemList: ' lists/rack1.txt ' },
      'Run decommission on the selected systems now? This cannot be undone.\n\nSystem list: lists/rack1.txt',
    ],
  ])('%o', (patch, message) => {
    expect(confirmMessage(req(patch))).toBe(message);
  });
});

describe('preview light and plan', () => {
  const plan = [
    { target: '10.0.0.5', file: 'a.json', exists: true },
    { target: '10.0.0.6', file: 'b.json' },
  ];
  const disks = [{ target: '10.0.0.5', diskName: 'nvme0n1' }];
  it.each<[string, Partial<SanitizeReq>, Parameters<typeof sanitizeLight>[1], string, string]>([
    ['existing file, overwrite off', {}, { ok: true, diskListPlan: plan }, 'warning', 'Disk list files already exist'],
    ['existing file, overwrite on', { isOverwrite: true }, { ok: true, diskListPlan: plan }, 'success', 'Preview succeeded'],
    ['missing folder, overwrite on', { isOverwrite: true }, { ok: true, diskListPlan: [{ target: 'a', file: 'no/a.json', folderMissing: true }] }, 'warning', 'Disk list folder does not exist'],
    ['failed', {}, { ok: false, diskListPlan: plan }, 'error', 'Preview failed'],
    ['cancelled', {}, { ok: false, cancelled: true }, 'warning', 'Dry run cancelled'],
    ['error target', { isEraseAction: true }, { ok: true, disks, targets: [{ targetId: 'x', severity: 'error' }] }, 'error', 'Preview failed'],
    ['warning target', { isEraseAction: true }, { ok: true, disks, targets: [{ targetId: 'x', severity: 'warning' }] }, 'warning', 'Preview completed with warnings'],
    ['erase without disk rows', { isEraseAction: true }, { ok: true }, 'warning', 'No disk information available.'],
    ['erase with disk rows', { isEraseAction: true }, { ok: true, disks }, 'success', 'Preview succeeded'],
  ])('%s', (_n, patch, preview, kind, label) => {
    expect(sanitizeLight(req(patch), preview)).toEqual({ kind, label });
  });

  it('blocks Run for an existing planned file without overwrite, and for a missing folder', () => {
    const p = { ok: true, diskListPlan: plan };
    expect(cfg.disableRun!(req() as unknown as Req, p)).toBe(true);
    expect(cfg.disableRun!(req({ isOverwrite: true }) as unknown as Req, p)).toBe(false);
    expect(cfg.disableRun!(req({ isEraseAction: true }) as unknown as Req, p)).toBe(false);
    const missing = { ok: true, diskListPlan: [{ target: 'a', file: 'no/a.json', folderMissing: true }] };
    expect(cfg.disableRun!(req({ isOverwrite: true }) as unknown as Req, missing)).toBe(true);
  });

  it.each([
    [{ exists: false }, false, 'New file', false],
    [{ exists: true }, true, 'Already exists — overwrite enabled', false],
    [{ exists: true }, false, 'Already exists — Please enable overwrite option', true],
    [{ folderMissing: true }, true, 'Folder does not exist — create it or choose another path', true],
  ])('plan row %o, overwrite %s', (entry, overwrite, text, warning) => {
    expect(planStatus(entry, overwrite)).toEqual({ text, warning });
  });

  it('the operation keys follow the mode', () => {
    expect(cfg.operationKeys).toEqual(['secure-erase:preview', 'decom-server:preview']);
    const decom = req({ isEraseAction: true, sanitizeMode: 'decommission' }) as unknown as Req;
    const erase = req({ isEraseAction: true }) as unknown as Req;
    const key = cfg.previewOperationKey as (r: Req) => string;
    const event = cfg.runOutputEvent as (r: Req) => string;
    expect([key(decom), key(erase), event(decom), event(erase)]).toEqual([
      'decom-server:preview',
      'secure-erase:preview',
      'decom-server:run-output',
      'secure-erase:run-output',
    ]);
  });
});
