#!/usr/bin/env node
// Start-up of the desktop window against a bare WebKitGTK window of our own
// (build/bench/bare_webview: one web view, a small static page from memory),
// both measured in the same run, alternating, under Xvfb:
//   - time: from just before exec to the page's "shell drawn" signal, which the
//     window prints with its monotonic time when ORVIK_STARTUP_MARK is set (the
//     application's page sends it after the shell's first frame, the bare page
//     after its first frame); with it each page sends the times of its own steps
//     since its navigation started, printed as medians;
//   - memory once idle (IDLE seconds after the signal): the proportional set size
//     (Pss) and the resident set (VmRSS) summed over the process and all its
//     descendants (WebKitGTK's web and network processes).
// Each window keeps one home directory over its starts; the first start of
// each (a first start, with the page's tour) warms up and is not counted.
//
//   node bench/startup_bench.mjs [--rounds R] [--idle SECONDS] [--compare BINARY]
// --compare adds a fourth window, another build of the application (the build
// before a change, say), measured in the same rounds: on a loaded machine only a
// side-by-side run tells whether a change helped.
// Environment: ORVIK_DESKTOP_APP, ORVIK_BARE_WEBVIEW, ORVIK_SIM (default: build/
// in the repository). Without a display it re-runs itself under xvfb-run.
import { spawn, spawnSync } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const self = fileURLToPath(import.meta.url);
const repo = path.resolve(path.dirname(self), '..');

if (!process.env.DISPLAY) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x900x24', process.execPath, self, ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(r.status ?? 1);
}

const argAt = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const rounds = argAt('--rounds', 5);
const compareAt = process.argv.indexOf('--compare');
const compareBinary = compareAt > 0 ? path.resolve(process.argv[compareAt + 1]) : null;
const idleSeconds = argAt('--idle', 3);
const appBinary = process.env.ORVIK_DESKTOP_APP ?? path.join(repo, 'build/orvik-service-gui');
const bareBinary = process.env.ORVIK_BARE_WEBVIEW ?? path.join(repo, 'build/bench/bare_webview');
const simBinary = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Node's high-resolution clock is the monotonic clock that GLib's g_get_monotonic_time() reads.
const nowUs = () => Number(process.hrtime.bigint() / 1000n);

/** The process and all its descendants, by the parent links in /proc. */
async function processTree(root) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(name), ppid);
    } catch {
      // ended meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

async function memoryKiB(root) {
  let pss = 0;
  let rss = 0;
  const parts = [];
  const pids = await processTree(root);
  for (const pid of pids) {
    try {
      const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
      const name = (await readFile(`/proc/${pid}/comm`, 'utf8')).trim();
      const p = Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      pss += p;
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      parts.push(`${pid === root ? 'main' : name} ${(p / 1024).toFixed(0)}`);
    } catch {
      // ended meanwhile
    }
  }
  return { pss, rss, processes: pids.length, parts: parts.join(', ') };
}

/** Starts `binary` in `cwd`, waits for its mark, measures its idle memory, ends it. */
async function measure(binary, args, cwd, home) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    ORVIK_STARTUP_MARK: '1',
  };
  const t0 = nowUs();
  const child = spawn(binary, args, { cwd, env, stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    // The page's own steps follow the mark on the next line.
    const phases = {};
    const drawnAt = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${path.basename(binary)} sent no start-up mark within 60 s`)), 60_000);
      child.once('exit', (code) => reject(new Error(`${path.basename(binary)} exited with ${code} before its mark`)));
      createInterface({ input: child.stderr }).on('line', (line) => {
        const m = /^orvik-startup: shell drawn at (\d+)$/.exec(line);
        if (m) {
          clearTimeout(timer);
          resolve(Number(m[1]));
        }
        const p = /^orvik-startup: page (.*)$/.exec(line);
        if (p) {
          for (const [, name, ms] of p[1].matchAll(/([\w-]+)=([\d.]+)/g)) phases[name] = Number(ms);
        }
      });
    });
    await sleep(idleSeconds * 1000);
    const memory = await memoryKiB(child.pid);
    return { ms: (drawnAt - t0) / 1000, phases, ...memory };
  } finally {
    const tree = await processTree(child.pid);
    child.kill('SIGTERM');
    await Promise.race([new Promise((r) => child.once('exit', r)), sleep(5000)]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    // WebKit's helper processes end after their parent; wait for them (they may
    // still write their caches) before the next start is measured.
    const alive = (pid) => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    for (let i = 0; i < 50 && tree.some(alive); i++) await sleep(100);
  }
}

async function main() {
  const workspace = await mkdtemp(path.join(os.tmpdir(), 'orvik-startup-bench-'));
  try {
    await copyFile(simBinary, path.join(workspace, 'ridorivo'));
    await mkdir(path.join(workspace, 'bare'));
    const windows = [
      { key: 'bare', label: 'bare WebKitGTK window', binary: bareBinary, args: [], cwd: path.join(workspace, 'bare') },
      { key: 'plain', label: 'bare window, no compositing', binary: bareBinary, args: ['--no-compositing'], cwd: path.join(workspace, 'bare') },
      { key: 'app', label: 'the application', binary: appBinary, args: [], cwd: workspace },
    ];
    if (compareBinary) {
      await mkdir(path.join(workspace, 'compare'));
      await copyFile(simBinary, path.join(workspace, 'compare', 'ridorivo'));
      windows.push({ key: 'compare', label: 'the compared build', binary: compareBinary, args: [], cwd: path.join(workspace, 'compare') });
    }
    const seen = {};
    for (const w of windows) {
      w.home = path.join(workspace, `home-${w.key}`);
      await mkdir(w.home);
      seen[w.key] = [];
    }
    // One start of each first, not counted: it is the first start in its home
    // (the page's first-run tour, WebKit's new caches), and the system's caches
    // (fonts, shared libraries) warm up for all.
    for (let r = 0; r <= rounds; r++) {
      const line = [];
      for (const w of windows) {
        const m = await measure(w.binary, w.args, w.cwd, w.home);
        if (r > 0) seen[w.key].push(m);
        line.push(`${w.key} ${m.ms.toFixed(1)} ms, Pss ${(m.pss / 1024).toFixed(1)} MiB (${m.parts}), RSS ${(m.rss / 1024).toFixed(1)} MiB`);
      }
      if (r > 0) console.log(`round ${r}: ${line.join('; ')}`);
    }
    const med = (key, k) => median(seen[key].map((x) => x[k]));
    for (const w of windows) {
      console.log(`${w.label.padEnd(30)} exec to first drawn page ${med(w.key, 'ms').toFixed(1).padStart(8)} ms, ` +
        `idle Pss ${(med(w.key, 'pss') / 1024).toFixed(1)} MiB, RSS ${(med(w.key, 'rss') / 1024).toFixed(1)} MiB`);
    }
    // The targets: the first frame within 1.2 times the bare window drawn the same
    // way (no compositing), and idle memory at most the default bare window's. The
    // memory target is on RSS: Pss divides shared pages among every process that
    // maps them, so other WebKit processes on the machine move it from run to run.
    const targets = { 'time plain': 1.2, 'RSS bare': 1.0 };
    const ratioLine = (label, value, target) =>
      console.log(`ratio ${label}:`.padEnd(64) + (target === undefined ? value.toFixed(2)
        : `${value.toFixed(3)} (target ${target.toFixed(2)}: ${value <= target ? 'yes' : 'no'})`));
    for (const base of ['bare', 'plain']) {
      const name = base === 'bare' ? 'bare window' : 'bare window, no compositing';
      ratioLine(`time application / ${name}`, med('app', 'ms') / med(base, 'ms'), targets[`time ${base}`]);
      ratioLine(`memory (Pss) application / ${name}`, med('app', 'pss') / med(base, 'pss'));
      ratioLine(`memory (RSS) application / ${name}`, med('app', 'rss') / med(base, 'rss'), targets[`RSS ${base}`]);
    }
    // Where the page's time goes: its steps in ms since its navigation started
    // (the page's clock, rounded by the browser), medians over the counted rounds.
    for (const w of windows) {
      const names = [...new Set(seen[w.key].flatMap((x) => Object.keys(x.phases)))];
      if (names.length === 0) continue;
      const steps = names.map((n) => `${n} ${median(seen[w.key].map((x) => x.phases[n] ?? NaN).filter((v) => !Number.isNaN(v))).toFixed(0)}`);
      console.log(`${w.label.padEnd(30)} page steps (ms from navigation start): ${steps.join(', ')}`);
    }
    if (compareBinary) {
      console.log(`ratio time compared build / bare window, no compositing:`.padEnd(64) + (med('compare', 'ms') / med('plain', 'ms')).toFixed(2));
    }
  } finally {
    await rm(workspace, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
