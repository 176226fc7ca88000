// The rack config editor: racks, each with its compute-tray and chassis nodes.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { repeat } from 'lit-html/directives/repeat.js';
import { call, passwordBox, pickSaveFile } from '../ui/index';
import { rowId, runEditor, saveAskingToReplace, snapshot, type EditorContext, type ListSaveAnswer } from './editor-dialog';
import { checkRacks, emptyNode, emptyRack, type Rack, type RackNode } from './list-checks';

export interface RackConfigResult {
  path: string;
  racks: Rack[];
}

interface LoadAnswer {
  ok: boolean;
  path?: string;
  racks?: Array<Partial<Rack>>;
  error?: string;
}

type Group = 'computeTray' | 'chassis';

interface NodeRow {
  id: number;
  node: RackNode;
}

interface RackRow {
  id: number;
  rackName: string;
  computeTray: NodeRow[];
  chassis: NodeRow[];
}

function nodeRows(nodes: Array<Partial<RackNode>> | undefined): NodeRow[] {
  return (nodes ?? []).map((n) => ({
    id: rowId(),
    node: { ip: String(n?.ip ?? ''), username: String(n?.username ?? ''), password: String(n?.password ?? '') },
  }));
}

function rackRow(r: Partial<Rack>): RackRow {
  return { id: rowId(), rackName: String(r.rackName ?? ''), computeTray: nodeRows(r.computeTray), chassis: nodeRows(r.chassis) };
}

function toRacks(rows: readonly RackRow[]): Rack[] {
  return rows.map((r) => ({
    rackName: r.rackName,
    computeTray: r.computeTray.map((n) => ({ ...n.node })),
    chassis: r.chassis.map((n) => ({ ...n.node })),
  }));
}

const GROUPS: Array<[Group, string, string]> = [
  ['computeTray', 'Compute tray', '+ Add compute tray node'],
  ['chassis', 'Chassis', '+ Add chassis node'],
];

function groupTable(ctx: EditorContext, rack: RackRow, r: number, group: Group, title: string, add: string): TemplateResult {
  const nodes = rack[group];
  return html`<div class="rack__group" data-testid=${`rack-${group}`}>
    <h4 class="rack__group-title">${title}</h4>
    ${nodes.length
      ? html`<table class="editor__table">
          <thead><tr><th>IP</th><th>Username</th><th>Password</th><th class="editor__actions-col"></th></tr></thead>
          <tbody>
            ${repeat(
              nodes,
              (n) => n.id,
              (n, j) => {
                const label = `Rack ${r + 1} ${title} node ${j + 1}`;
                return html`<tr data-testid="rack-node">
                  <td><input class="input" type="text" spellcheck="false" autocomplete="off" data-col="ip"
                    aria-label=${`${label} IP`} .value=${live(n.node.ip)}
                    @input=${(e: Event) => (n.node.ip = (e.target as HTMLInputElement).value)} /></td>
                  <td><input class="input" type="text" spellcheck="false" autocomplete="off" data-col="username"
                    aria-label=${`${label} Username`} .value=${live(n.node.username)}
                    @input=${(e: Event) => (n.node.username = (e.target as HTMLInputElement).value)} /></td>
                  <td>${passwordBox({
                    id: `rack-${rack.id}-${n.id}-password`,
                    value: n.node.password,
                    label: `${label} Password`,
                    autocomplete: 'off',
                    onInput: (v) => (n.node.password = v),
                  })}</td>
                  <td class="editor__actions-col">
                    <button type="button" class="btn btn--small btn--ghost"
                      @click=${() => {
                        nodes.splice(nodes.indexOf(n), 1);
                        ctx.update();
                      }}>Remove</button>
                  </td>
                </tr>`;
              },
            )}
          </tbody>
        </table>`
      : nothing}
    <button type="button" class="btn btn--small editor__add" data-testid=${`add-${group}`}
      @click=${() => {
        nodes.push({ id: rowId(), node: emptyNode() });
        ctx.focus(`[data-rack="${rack.id}"] [data-testid="rack-${group}"] tbody tr:last-child input`);
      }}>${add}</button>
  </div>`;
}

/**
 * Opens the editor; resolves with the saved path and racks, or undefined when
 * cancelled. Rejects with the load's message when the file cannot be loaded.
 */
export async function editRackConfig(filePath = ''): Promise<RackConfigResult | undefined> {
  const given = filePath.trim();
  let path = '';
  let loaded: Array<Partial<Rack>> = [];
  if (given) {
    const res = await call<LoadAnswer>('LoadRackConfig', given);
    if (!res?.ok) throw new Error(res?.error || 'Unable to load rack config.');
    path = res.path || given;
    loaded = res.racks ?? [];
  }
  if (loaded.length === 0) loaded = [emptyRack()];

  const racks = loaded.map(rackRow);
  const initial = snapshot(toRacks(racks));

  return runEditor<RackConfigResult>({
    title: path ? 'Edit rack config' : 'New rack config',
    testId: 'rack-config-editor',
    dirty: () => snapshot(toRacks(racks)) !== initial,
    body: (ctx) => html`${path ? html`<p class="editor__path mono">${path}</p>` : nothing}
      <div class="racks">
        ${repeat(
          racks,
          (rack) => rack.id,
          (rack, r) => html`<section class="rack" data-testid="rack" data-rack=${rack.id}>
            <div class="rack__head">
              <label class="rack__name">
                <span>Rack name</span>
                <input class="input" type="text" spellcheck="false" autocomplete="off" data-col="rackName"
                  .value=${live(rack.rackName)} @input=${(e: Event) => (rack.rackName = (e.target as HTMLInputElement).value)} />
              </label>
              <button type="button" class="btn btn--small btn--ghost" ?disabled=${racks.length <= 1}
                @click=${() => {
                  racks.splice(racks.indexOf(rack), 1);
                  ctx.update();
                }}>Remove rack</button>
            </div>
            ${GROUPS.map(([g, title, add]) => groupTable(ctx, rack, r, g, title, add))}
          </section>`,
        )}
      </div>
      <button type="button" class="btn btn--small editor__add" data-testid="add-rack"
        @click=${() => {
          racks.push(rackRow(emptyRack()));
          ctx.focus('.rack:last-child input[data-col="rackName"]');
        }}>+ Add rack</button>`,
    save: async () => {
      const sent = toRacks(racks);
      const problem = checkRacks(sent);
      if (problem) return { error: problem };
      const target = path || (await pickSaveFile('rackConfigSave', ''));
      if (!target) return null;
      const send = (overwrite: boolean) => call<ListSaveAnswer>('SaveRackConfig', { path: target, racks: sent, overwrite });
      const res = await saveAskingToReplace(send, path !== '', 'Overwrite rack config');
      if (!res) return null;
      if (!res.ok) return { error: res.error || 'Unable to save rack config.' };
      return { result: { path: res.path || target, racks: sent } };
    },
  });
}
