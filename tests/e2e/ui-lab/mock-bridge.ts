// A stand-in for the application, for screenshots without a host: a small fixed
// file tree and a login state chosen by the page URL (?auth=1, ?tool=0).
type Listener = (...args: unknown[]) => void;

const params = new URLSearchParams(window.location.search);
const tree: Record<string, Array<{ name: string; isDir?: boolean }>> = {
  '/': [{ name: 'home', isDir: true }, { name: 'srv', isDir: true }, { name: 'tmp', isDir: true }],
  '/home': [{ name: 'operator', isDir: true }],
  '/home/operator': [{ name: 'Downloads', isDir: true }, { name: 'orvik', isDir: true }, { name: 'notes.txt' }],
  '/home/operator/orvik': [
    { name: 'configs', isDir: true },
    { name: 'logs', isDir: true },
    { name: 'mirror.zip' },
    { name: 'orviksvcrc.xml' },
    { name: 'rackCfg.json' },
    { name: 'ridorivo' },
    { name: 'site-b.XML' },
    { name: 'system_list.txt' },
  ],
  '/home/operator/orvik/configs': [{ name: 'fwCfg.json' }, { name: 'lab.xml' }],
  '/home/operator/orvik/logs': [],
  '/home/operator/Downloads': [{ name: 'bundle-2026.zip' }],
  '/srv': [],
  '/tmp': [],
};

function clean(p: string): string {
  const abs = p.startsWith('/') ? p : `/home/operator/orvik/${p}`;
  const out: string[] = [];
  for (const seg of abs.split('/')) {
    if (seg === '' || seg === '.') continue;
    if (seg === '..') out.pop();
    else out.push(seg);
  }
  return `/${out.join('/')}`;
}

const App: Record<string, (...args: unknown[]) => Promise<unknown>> = {
  CheckPrerequisites: async () =>
    params.get('tool') === '0'
      ? { ok: false, message: 'Please make sure ./ridorivo exists in the working directory.' }
      : { ok: true, message: '' },
  GetAuthState: async () =>
    params.get('auth') === '1'
      ? { loggedIn: true, username: 'operator', role: 'admin', isAdmin: true }
      : { loggedIn: false, isAdmin: false },
  EnsureBackendSession: async () => ({ ok: true }),
  GetFilePickerRoots: async () => ({
    ok: true,
    cwd: '/home/operator/orvik',
    home: '/home/operator',
    roots: [
      { label: 'Working directory', path: '/home/operator/orvik' },
      { label: 'Home', path: '/home/operator' },
      { label: 'Downloads', path: '/home/operator/Downloads' },
      { label: 'Root /', path: '/' },
    ],
  }),
  ListDirectory: async (p: unknown) => {
    const path = clean(String(p ?? '').trim() || '.');
    const entries = tree[path];
    if (!entries) return { ok: false, error: `stat ${path}: no such file or directory` };
    const parent = path === '/' ? '' : path.slice(0, path.lastIndexOf('/')) || '/';
    return {
      ok: true,
      path,
      parent,
      entries: entries.map((e) => ({ name: e.name, path: path === '/' ? `/${e.name}` : `${path}/${e.name}`, isDir: !!e.isDir })),
    };
  },
};

const listeners = new Map<string, Set<Listener>>();
(window as unknown as { guiapp: unknown }).guiapp = {
  App: new Proxy(App, {
    get: (t, op: string) => t[op] ?? (async () => { throw new Error(`${op} is not available in the mock`); }),
  }),
  on: (name: string, cb: Listener) => { (listeners.get(name) ?? listeners.set(name, new Set()).get(name)!).add(cb); },
  off: (name: string, cb: Listener) => { listeners.get(name)?.delete(cb); },
};
