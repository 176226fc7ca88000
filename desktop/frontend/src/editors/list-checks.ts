// The page's own checks of firmware tasks and racks before a save. The
// application checks again; these catch the common mistakes without a round trip.

export interface FirmwareTask {
  firmwareType: string;
  firmwareIndex: string;
  productPartNumber: string;
  pcbRevision: string;
}

export interface RackNode {
  ip: string;
  username: string;
  password: string;
}

export interface Rack {
  rackName: string;
  computeTray: RackNode[];
  chassis: RackNode[];
}

export function emptyTask(): FirmwareTask {
  return { firmwareType: '', firmwareIndex: '', productPartNumber: '', pcbRevision: '' };
}

export function emptyNode(): RackNode {
  return { ip: '', username: '', password: '' };
}

export function emptyRack(): Rack {
  return { rackName: '', computeTray: [emptyNode()], chassis: [emptyNode()] };
}

/** The first problem of the tasks, or an empty text. */
export function checkFirmwareTasks(tasks: readonly FirmwareTask[]): string {
  if (tasks.length === 0) return 'Add at least one firmware task.';
  const blank = tasks.findIndex((t) => t.firmwareType.trim() === '');
  return blank >= 0 ? `Row ${blank + 1} requires FirmwareType.` : '';
}

const IPV4 = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/;

/** Four groups of one to three digits up to 255, or hexadecimal digits and colons with at least one colon. */
export function looksLikeIp(ip: string): boolean {
  const m = IPV4.exec(ip);
  if (m) return m.slice(1).every((g) => Number(g) <= 255);
  return ip.includes(':') && /^[0-9A-Fa-f:]+$/.test(ip);
}

const WHITESPACE = /\s/;

function checkNode(label: string, n: RackNode): string {
  if (!looksLikeIp(n.ip.trim())) return `${label} has an invalid IP.`;
  if (n.username.trim() === '') return `${label} requires Username.`;
  if (WHITESPACE.test(n.username)) return `${label} Username must not contain whitespace.`;
  if (n.password.trim() === '') return `${label} requires Password.`;
  if (WHITESPACE.test(n.password)) return `${label} Password must not contain whitespace.`;
  return '';
}

/** The first problem of the racks, in the order the user reads them, or an empty text. */
export function checkRacks(racks: readonly Rack[]): string {
  if (racks.length === 0) return 'Add at least one rack.';
  const seen = new Set<string>();
  for (const [i, rack] of racks.entries()) {
    const r = i + 1;
    const name = rack.rackName.trim();
    if (name === '') return `Rack ${r} requires RackName.`;
    if (seen.has(name)) return `Rack name ${name} is duplicated.`;
    seen.add(name);
    if (rack.computeTray.length === 0 && rack.chassis.length === 0) return `Rack ${r} needs a compute tray or chassis node.`;
    const groups: Array<[string, RackNode[]]> = [
      ['compute tray', rack.computeTray],
      ['chassis', rack.chassis],
    ];
    for (const [group, nodes] of groups) {
      for (const [j, node] of nodes.entries()) {
        const problem = checkNode(`Rack ${r} ${group} node ${j + 1}`, node);
        if (problem) return problem;
      }
    }
  }
  return '';
}
