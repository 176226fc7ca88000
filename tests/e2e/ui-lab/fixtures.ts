// Fixtures of the page tests: a browser host over a temporary workspace (with or
// without the simulator as ./ridorivo), and the component lab served at the
// host's own origin so that it talks to the real facade.
import { test as base, expect, type Page } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { copyFile, mkdtemp, mkdir, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
// eslint-disable-next-line @typescript-eslint/no-require-imports
const { buildLab, LAB_HTML } = require('./build-lab.cjs') as {
  buildLab(outdir: string, opts?: { mock?: boolean }): Promise<void>;
  LAB_HTML: string;
};

const repo = path.resolve(__dirname, '../../..');

function firstExisting(candidates: Array<string | undefined>): string {
  for (const c of candidates) if (c && existsSync(c)) return c;
  throw new Error(`none of these exists: ${candidates.filter(Boolean).join(', ')}`);
}

export const hostBinary = () =>
  firstExisting([process.env['ORVIK_WEB_HOST'], path.join(repo, 'build/orvik-service-gui-web')]);
export const simulatorBinary = () =>
  firstExisting([process.env['ORVIK_SIM'], path.join(repo, 'build/sim/ridorivo')]);

export interface HostRun {
  url: string;
  origin: string;
  token: string;
  workspace: string;
  stop(): Promise<void>;
}

/** Starts the browser host in a fresh workspace; resolves once it printed its URL. */
export async function startHost(opts: { withTool: boolean }): Promise<HostRun> {
  const workspace = await mkdtemp(path.join(os.tmpdir(), 'orvik-ui-'));
  const home = path.join(workspace, 'home');
  await mkdir(home);
  if (opts.withTool) await copyFile(simulatorBinary(), path.join(workspace, 'ridorivo'));
  const child: ChildProcess = spawn(hostBinary(), [], {
    cwd: workspace,
    // The run history and the runs in progress go to the workspace, never to the user's folders.
    env: { ...process.env, HOME: home, APPDATA: home, XDG_STATE_HOME: path.join(workspace, 'state'), XDG_RUNTIME_DIR: path.join(workspace, 'runtime') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('browser host printed no URL')), 15000);
    child.once('exit', (code) => reject(new Error(`browser host exited with ${code}`)));
    createInterface({ input: child.stdout! }).once('line', (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
  });
  const parsed = new URL(url);
  return {
    url,
    origin: parsed.origin,
    token: parsed.searchParams.get('token') ?? '',
    workspace,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGINT');
        await Promise.race([exited, new Promise((r) => setTimeout(r, 3000))]);
        if (child.exitCode === null) child.kill('SIGKILL');
      }
      await rm(workspace, { recursive: true, force: true });
    },
  };
}

let labDir: Promise<string> | null = null;
function labBuild(): Promise<string> {
  labDir ??= (async () => {
    const dir = await mkdtemp(path.join(os.tmpdir(), 'orvik-ui-lab-'));
    await buildLab(dir);
    return dir;
  })();
  return labDir;
}

/** Opens the component lab at the host's origin (served by Playwright, not by the host). */
export async function openLab(page: Page, host: HostRun, query = ''): Promise<void> {
  const dir = await labBuild();
  await page.route(`${host.origin}/ui-lab/**`, async (route) => {
    const name = new URL(route.request().url()).pathname.replace(/^\/ui-lab\//, '') || 'index.html';
    if (name === 'index.html') return route.fulfill({ contentType: 'text/html', body: LAB_HTML });
    const type = name.endsWith('.js') ? 'text/javascript' : name.endsWith('.css') ? 'text/css' : 'font/woff2';
    try {
      return await route.fulfill({ contentType: type, body: await readFile(path.join(dir, name)) });
    } catch {
      return route.fulfill({ status: 404, body: '' });
    }
  });
  await page.goto(`${host.origin}/ui-lab/index.html?token=${encodeURIComponent(host.token)}${query}`);
}

/** Calls a facade operation from the page, as a screen does, and answers its result. */
export async function facade<T>(page: Page, op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([name, a]) => {
      const app = (window as unknown as { guiapp: { App: Record<string, (...x: unknown[]) => Promise<unknown>> } }).guiapp.App;
      return app[name as string]!(...(a as unknown[]));
    },
    [op, args] as const,
  ) as Promise<T>;
}

/** The tour is marked complete before the page loads, for tests that are not about it. */
export async function skipTour(page: Page): Promise<void> {
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
}

/**
 * Holds the page's bridge calls of `op` until `release` is called; `answered`
 * settles once the held call's answer has reached the page's side of the wire.
 */
export async function holdBridgeCall(page: Page, op: string): Promise<{ release: () => void; answered: Promise<unknown> }> {
  let release!: () => void;
  const held = new Promise<void>((r) => (release = r));
  const isOp = (body: unknown) => (body as { op?: string } | null)?.op === op;
  await page.route('**/bridge/call', async (route) => {
    if (isOp(route.request().postDataJSON())) await held;
    await route.continue();
  });
  const answered = page.waitForResponse((r) => r.url().endsWith('/bridge/call') && isOp(r.request().postDataJSON()), { timeout: 0 });
  return { release, answered };
}

/**
 * Lets the call `op` reach the facade at once but holds its answer back until
 * `release()`: the operation runs (and announces itself) while the page still
 * waits for it.
 */
export async function holdBridgeAnswer(page: Page, op: string): Promise<{ release: () => void; answered: Promise<unknown> }> {
  let release!: () => void;
  const held = new Promise<void>((r) => (release = r));
  const isOp = (body: unknown) => (body as { op?: string } | null)?.op === op;
  await page.route('**/bridge/call', async (route) => {
    if (!isOp(route.request().postDataJSON())) return route.fallback();
    const response = await route.fetch();
    await held;
    await route.fulfill({ response });
  });
  const answered = page.waitForResponse((r) => r.url().endsWith('/bridge/call') && isOp(r.request().postDataJSON()), { timeout: 0 });
  return { release, answered };
}

export const test = base.extend<{ pageErrors: string[] }, { host: HostRun }>({
  host: [
    async ({}, use) => {
      const host = await startHost({ withTool: true });
      await use(host);
      await host.stop();
    },
    { scope: 'worker' },
  ],
  // Every page test also fails on an uncaught error in the page.
  pageErrors: [
    async ({ page }, use) => {
      const errors: string[] = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await use(errors);
      expect(errors, 'uncaught errors in the page').toEqual([]);
    },
    { auto: true },
  ],
});

export { expect };
