#!/usr/bin/env node
// How long the page waits for the application, in the browser host from
// Debian's Chromium (the browser users run) and in the desktop window
// (WebKitGTK, driven through WebKitWebDriver under Xvfb), after the page has
// loaded:
//   - calls: the facade call GetAuthState as the page makes it
//     (window.guiapp.App), one after another; in the browser host against a GET
//     of a small static asset of the same host (index.html) and against the least
//     a request costs on this machine now (a Node.js server answering "ok" to a
//     page of its own in the same browser), measured in the same rounds;
//   - events on an idle stream: the simulator prints five lines a second, each
//     stamped with the wall-clock time of its write; the page records when each
//     line arrives in the page (the browser host: a chunk of the event stream
//     handed to the page's script; the desktop window: the host's call of the
//     bridge's receive function) and when it reaches a listener registered with
//     window.guiapp.on (the bridge hands a text over at once after a quiet spell,
//     and coalesces those close behind it into the next animation frame). The write is the tool's, so
//     the figure holds the host's reading of the pipe as well as its event; the
//     least an event costs on this machine is a Node.js server writing stamped
//     messages to a page of its own;
//   - output at a steady rate (100 and 10,000 lines a second): from each line's
//     write to the frame that draws it in a live-output box (the screens'
//     component, mounted by the probe and fed by window.guiapp.on): the end of
//     the frame in which the box holds the line. Target: p95 within one frame
//     (16.7 ms) plus the output sink's coalescing interval (50 ms);
//   - a large output (`runner-large`, --mib MiB of 64-byte lines) in the same box:
//     from the first output event to the end of the frame that draws its last
//     line, in both hosts, from the first message's arrival in the page; against
//     the browser's own floor for the same event-stream bytes (read by fetch() and
//     dropped, from a Node.js server) in Chromium and in WebKitGTK (its
//     MiniBrowser under WebKitWebDriver: the desktop window's page reaches only
//     its host), taking turns; target: within 2x of the floor;
//   - a long run (`runner-large`, --long MiB, default 200) in the desktop window
//     into the box inside a "Console output" section: the web process's memory
//     growth (/proc, every 50 ms) against the output's size (target 1.5x) and,
//     every 200 ms during the stream, a click that opens or closes the section,
//     from when it was due to the end of its frame (target p95 within 100 ms).
//
//   node bench/latency_bench.mjs [--calls N] [--rounds R] [--lines N] [--seconds S] [--mib N]
//                                [--long MiB] [--long-rounds N] [--large-only] [--compare BINARY] [--no-desktop]
// --long-rounds (default 3): runs of the long run whose clicks are pooled and whose
// largest growth counts.
// --large-only runs only the large output, its floors and the long run.
// --compare adds another build of the browser host (the build before a change,
// say), measured in the same rounds: on a loaded machine only a side-by-side run
// tells whether a change helped. --no-desktop leaves the desktop window out.
// Environment: ORVIK_WEB_HOST, ORVIK_DESKTOP_APP, ORVIK_SIM (default: build/ in
// the repository), ORVIK_CHROMIUM (default /usr/bin/chromium), ORVIK_WEBDRIVER
// (default /usr/bin/WebKitWebDriver), ORVIK_MINIBROWSER (default Debian's
// WebKitGTK MiniBrowser). --long 0 leaves the long run out. Without a display it re-runs itself under
// xvfb-run.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import http from 'node:http';
import { readdirSync, readFileSync } from 'node:fs';
import { copyFile, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { bytesIntoPage, sendWire, wireMessages } from './output-wire.mjs';

const self = fileURLToPath(import.meta.url);
const repo = path.resolve(path.dirname(self), '..');
const withDesktop = !process.argv.includes('--no-desktop');
if (withDesktop && !process.env.DISPLAY) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x900x24', process.execPath, self, ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(r.status ?? 1);
}

const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { chromium } = require('playwright-core');
const esbuild = require('esbuild');

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const calls = arg('--calls', 60);
const rounds = arg('--rounds', 3);
const idleLines = arg('--lines', 40);
const pacedSeconds = arg('--seconds', 3);
const mib = arg('--mib', 20);
const longMib = arg('--long', 200);
const longRounds = arg('--long-rounds', 3);
// Only the large output, in both hosts: what a change of the output's way is measured with.
const largeOnly = process.argv.includes('--large-only');
const compareAt = process.argv.indexOf('--compare');
const compareBinary = compareAt > 0 ? path.resolve(process.argv[compareAt + 1]) : null;
const hostBinary = process.env.ORVIK_WEB_HOST ?? path.join(repo, 'build/orvik-service-gui-web');
const appBinary = process.env.ORVIK_DESKTOP_APP ?? path.join(repo, 'build/orvik-service-gui');
const simBinary = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');
const driverBinary = process.env.ORVIK_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
const miniBrowser = process.env.ORVIK_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const FRAME_MS = 1000 / 60;
const SINK_MS = 50;  // OutputSink's coalescing interval
const RATES = [100, 10000];

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const ms = (x) => `${x.toFixed(2)} ms`;
const yes = (ok) => (ok ? 'yes' : 'no');
const spread = (xs, q) => `p50 ${ms(quantile(xs, 0.5))}, p${Math.round(q * 100)} ${ms(quantile(xs, q))}, max ${ms(Math.max(...xs))}`;
const sleep = (t) => new Promise((r) => setTimeout(r, t));

// Runs in the page. Loaded before the page's own script where it can be (the
// browser host: to see the event stream's chunks as the page's script gets them),
// else after the page has loaded.
const PROBE = `
import { html, render } from 'lit-html';
import { liveOutputBox } from './src/ui/live-output';
import { EventStreamParser } from './src/event-stream';
import { forgetGrowth, markShown, recordGrowth } from './src/output-growth';
import { decodeMessage } from './src/wire-event';

type App = Record<string, (...args: unknown[]) => Promise<unknown>>;
interface Guiapp { App: App; on(name: string, cb: (...a: unknown[]) => void): () => void }
const w = window as unknown as { guiapp: Guiapp; __orvikBridge?: { receive(text: string): void }; __probe: unknown };

const STAMP = /Paced line \\d+ written at (\\d+) us/g;
// When each stamped line arrived in the page: [performance.now(), stamp in ms].
const arrivals: [number, number][] = [];
let watching = false;
const arrived = (text: string): void => {
  if (!watching || text.indexOf('Paced line') < 0) return;
  const t = performance.now();
  for (const m of text.matchAll(STAMP)) arrivals.push([t, Number(m[1]) / 1000]);
};

// The box the probe mounts is fed the way the bridge feeds a screen: the event's
// pieces appended to the text (recording the growth, so that the box appends
// instead of redrawing), the newest text handed over once per frame. The probe's
// bundle has its own copy of the modules, so it rebuilds the texts from the
// messages itself: the bridge's record of the growth is not visible to the
// probe's copy of the box. The messages are parsed a second time for that.
const NAME = 'bundlesync:output';
let feedBox: ((text: string) => void) | null = null;
let mirrored: { seq: number; text: string } | null = null;
let waiting: string | null = null;
let pieceStamps: number[] = [];  // of the lines in the pieces not yet handed to the box
function mirror(data: string): void {
  if (!feedBox || data.indexOf(NAME) < 0) return;
  const event = decodeMessage(data);
  if (!event || event.name !== NAME) return;
  let text: string;
  if (typeof event.append === 'string') {
    if (!mirrored || mirrored.seq !== event.base) return;
    text = mirrored.text + event.append;
    recordGrowth(NAME, mirrored.text, text, event.append);
  } else {
    text = String(event.args?.[0] ?? '');
    forgetGrowth(NAME);
  }
  mirrored = { seq: event.seq, text };
  if (watching) pieceStamps.push(...stampsIn(typeof event.append === 'string' ? event.append : text));
  if (waiting === null) {
    requestAnimationFrame(() => {
      const t = waiting;
      waiting = null;
      markShown(NAME);
      if (t !== null && feedBox) feedBox(t);
    });
  }
  waiting = text;
}

// The long run's box is fed the bridge's own texts (window.guiapp.on), as a
// screen's box is: a copy of its own of a 200 MiB text would count against the
// page's memory. The growth is recorded from the pieces the messages carried
// since the text handed over before; the desktop window calls the bridge's
// receive for each message, so the probe sees them in the bridge's order.
let sincePieces: string[] | null = null;  // the pieces since the last text handed over; null after a whole text
let sinceLength = 0;
function trackPieces(data: string): void {
  if (data.indexOf(NAME) < 0) return;
  const event = decodeMessage(data);
  if (!event || event.name !== NAME) return;
  if (typeof event.append === 'string' && sincePieces !== null) {
    sincePieces.push(event.append);
    sinceLength += event.append.length;
  } else {
    sincePieces = null;
  }
}
function fedByBridge(listener: (text: string) => void): (text: string) => void {
  let shown: string | null = null;
  return (text) => {
    if (shown !== null && sincePieces !== null && shown.length + sinceLength === text.length) {
      recordGrowth(NAME, shown, text, sincePieces);
    } else {
      forgetGrowth(NAME);
    }
    markShown(NAME);
    shown = text;
    sincePieces = [];
    sinceLength = 0;
    listener(text);
  };
}

// The browser host: a copy of the event stream, read as it reaches the page's script.
const pageFetch = window.fetch.bind(window);
window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  const response = await pageFetch(input, init);
  if (!String(input).startsWith('/bridge/events') || !response.body) return response;
  const [mine, theirs] = response.body.tee();
  void (async () => {
    const reader = mine.pipeThrough(new TextDecoderStream()).getReader();
    const parser = new EventStreamParser();
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      for (const data of parser.push(value)) {
        const t0 = performance.now();
        arrived(data);
        mirror(data);
        received(t0, data.length);
      }
    }
  })();
  return new Response(theirs, { status: response.status, statusText: response.statusText, headers: response.headers });
};

// Every message the page received while a large output is measured: when, how
// long the page took for it (parsing, the probe's copy, the bridge), its size.
let messages: { at: number; ms: number; chars: number; bridgeMs: number }[] | null = null;
function received(t0: number, chars: number, bridgeMs = 0): void {
  messages?.push({ at: t0, ms: performance.now() - t0, chars, bridgeMs });
}

// The desktop window: the host calls the bridge's receive function with each event.
function hookDesktop(): void {
  const bridge = w.__orvikBridge;
  if (!bridge || (bridge as { hooked?: boolean }).hooked) return;
  const receive = bridge.receive;
  w.__orvikBridge = {
    receive: (text: string) => {
      const t0 = performance.now();
      arrived(text);
      mirror(text);
      trackPieces(text);
      const t1 = performance.now();
      receive(text);
      received(t0, text.length, performance.now() - t1);
    },
  };
  (w.__orvikBridge as { hooked?: boolean }).hooked = true;
}

// The page's clock as wall-clock milliseconds: performance.now() is finer than
// Date.now() but starts at the navigation, so the offset between them is taken
// at the instants Date.now() ticks.
function wallOffset(): number {
  const offsets: number[] = [];
  for (let i = 0; i < 9; i++) {
    const d0 = Date.now();
    let d = d0;
    let p = 0;
    while (d === d0) {
      p = performance.now();
      d = Date.now();
    }
    offsets.push(d - p);
  }
  offsets.sort((a, b) => a - b);
  return offsets[4];
}

const stampsIn = (text: string): number[] => [...text.matchAll(STAMP)].map((m) => Number(m[1]) / 1000);

// Runs a bundle sync (the tool's output is set by the scenario); answers when the
// run has ended. Its output events go to "listener"
// (a listener of window.guiapp.on) or into the probe's box.
let answeredAt = 0;  // when the last run's answer came back
async function bundleSync(listener: (text: string) => void, intoBox = false): Promise<void> {
  const off = intoBox ? () => {} : w.guiapp.on(NAME, (t) => listener(String(t)));
  mirrored = null;
  if (intoBox) feedBox = listener;
  try {
    const actions = (await w.guiapp.App.GetBundleSyncActions()) as string[];
    await w.guiapp.App.RunBundleSync({ action: actions[0] ?? '' });
    answeredAt = performance.now();
    await new Promise((r) => setTimeout(r, 200));  // the last text's frame
  } finally {
    off();
    feedBox = null;
  }
}

w.__probe = {
  async calls(n: number, withGet: boolean) {
    const call: number[] = [];
    const get: number[] = [];
    for (let i = 0; i < n; i++) {
      let t0 = performance.now();
      await w.guiapp.App.GetAuthState();
      call.push(performance.now() - t0);
      if (!withGet) continue;
      t0 = performance.now();
      const r = await fetch('/', { cache: 'no-store' });
      await r.text();
      get.push(performance.now() - t0);
    }
    return { call, get };
  },

  // From each line's write to its arrival in the page and to the listener.
  async idle() {
    hookDesktop();
    const offset = wallOffset();
    arrivals.length = 0;
    watching = true;
    const heard: number[] = [];
    let shown = 0;
    await bundleSync((text) => {
      const t = performance.now() + offset;
      const stamps = stampsIn(text.slice(shown));
      shown = text.length;
      for (const s of stamps) heard.push(t - s);
    });
    watching = false;
    return { read: arrivals.map(([t, s]) => t + offset - s), heard };
  },

  // From each line's write to the end of the frame that draws it in a live-output box.
  async paced() {
    hookDesktop();
    const offset = wallOffset();
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:0;bottom:0;width:900px;height:320px;z-index:99999;background:#fff';
    document.body.append(box);
    const drawn: number[] = [];
    let pending: number[] = [];
    // A message posted from a frame callback runs once that frame's rendering is
    // done: every line put into the box before then is in that frame.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const t = performance.now() + offset;
      for (const s of pending) drawn.push(t - s);
      pending = [];
    };
    let running = true;
    const frame = () => {
      channel.port2.postMessage(0);
      if (running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    let listenerMs = 0;
    arrivals.length = 0;
    pieceStamps = [];
    watching = true;
    try {
      await bundleSync((text) => {
        const t0 = performance.now();
        render(liveOutputBox('probe-output', text, 'Probe output'), box);
        const el = document.getElementById('probe-output');
        if (el) el.scrollTop = el.scrollHeight;
        pending.push(...pieceStamps);
        pieceStamps = [];
        listenerMs += performance.now() - t0;
      }, true);
    } finally {
      running = false;
      watching = false;
      box.remove();
    }
    return { drawn, arrived: arrivals.map(([t, s]) => t + offset - s), listenerMs };
  },

  // A large output (runner-large): from the first output event to the end of the
  // frame in which the box holds all of it.
  async output(bytes: number) {
    hookDesktop();
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:0;bottom:0;width:900px;height:320px;z-index:99999;background:#fff';
    document.body.append(box);
    let first = 0;
    let whole = 0;
    let events = 0;
    let listenerMs = 0;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      if (whole === -1) whole = performance.now();
    };
    let running = true;
    const frame = () => {
      channel.port2.postMessage(0);
      if (running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    messages = [];
    let frames = 0;
    const countFrames = () => {
      frames++;
      if (running) requestAnimationFrame(countFrames);
    };
    requestAnimationFrame(countFrames);
    try {
      await bundleSync((text) => {
        const t0 = performance.now();
        if (!first) first = t0;
        events++;
        render(liveOutputBox('probe-output', text, 'Probe output'), box);
        const el = document.getElementById('probe-output');
        if (el) el.scrollTop = el.scrollHeight;
        if (text.length >= bytes && whole === 0) whole = -1;
        listenerMs += performance.now() - t0;
      }, true);
      for (let i = 0; i < 50 && whole <= 0; i++) await new Promise((r) => setTimeout(r, 20));
    } finally {
      running = false;
      box.remove();
    }
    const got = messages;
    messages = null;
    const firstAt = got.length ? got[0].at : first;
    return {
      ms: whole - first,
      fromArrival: whole - firstAt,
      events,
      listenerMs,
      frames,
      messages: got.length,
      chars: got.reduce((n, m) => n + m.chars, 0),
      receiveMs: got.reduce((n, m) => n + m.ms, 0),
      bridgeMs: got.reduce((n, m) => n + m.bridgeMs, 0),
      arrivalSpan: got.length ? got[got.length - 1].at - firstAt : 0,
    };
  },

  // A long run into the box inside a "Console output" section, as a result step
  // shows it: every 200 ms a click opens or closes the section; from the moment the
  // click was due (a timer, late when the page's main thread is busy, as a queued
  // input event would be) to the end of the frame that shows the change.
  async long(bytes: number, draw: boolean) {
    hookDesktop();
    const section = document.createElement('details');
    section.open = true;
    section.style.cssText = 'position:fixed;left:0;bottom:0;width:900px;z-index:99999;background:#fff';
    const summary = document.createElement('summary');
    summary.textContent = 'Console output';
    const box = document.createElement('div');
    section.append(summary, box);
    document.body.append(section);
    const clicks: number[] = [];
    const dues: number[] = [];  // when each click was due, from the run's start
    let lastText = 0;  // when the last text reached the listener, from the run's start
    let answered = 0;  // when the run's answer came back, from the run's start
    let drawnLines = 0;
    let note = '';
    let running = true;
    let done = false;
    let whole = 0;
    // Each waiter gets its own channel: the clicks and the last line wait at once.
    const afterFrame = () => new Promise<void>((resolve) => {
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          channel.port1.close();
          resolve();
        };
        channel.port2.postMessage(0);
      });
    });
    const clicking = (async () => {
      while (running) {
        const due = performance.now() + 200;
        await new Promise((r) => setTimeout(r, 200));
        if (!running) break;
        summary.click();
        await afterFrame();
        clicks.push(performance.now() - due);
        dues.push(due - t0);
      }
    })();
    const t0 = performance.now();
    // Where a late click's time went: the longest listener call, and the longest
    // gap between two frames (what holds the main thread besides the listener).
    const slowest = { listener: 0, listenerAt: 0, gap: 0, gapAt: 0 };
    let lastFrame = t0;
    const frames = (now: number): void => {
      if (now - lastFrame > slowest.gap) Object.assign(slowest, { gap: now - lastFrame, gapAt: lastFrame - t0 });
      lastFrame = now;
      if (running) requestAnimationFrame(frames);
    };
    requestAnimationFrame(frames);
    try {
      await bundleSync(fedByBridge((text) => {
        const l0 = performance.now();
        if (draw) render(liveOutputBox('probe-output', text, 'Probe output'), box);
        const took = performance.now() - l0;
        if (took > slowest.listener) Object.assign(slowest, { listener: took, listenerAt: l0 - t0 });
        if (text.length >= bytes && !done) {
          done = true;
          lastText = performance.now() - t0;
          void afterFrame().then(() => (whole = performance.now()));
        }
      }));
      answered = answeredAt - t0;
      for (let i = 0; i < 100 && !whole; i++) await new Promise((r) => setTimeout(r, 20));
      drawnLines = [...box.querySelectorAll('.live-output__lines')].reduce((n, b) => n + (b.textContent ?? '').split('\\n').length - 1, 0);
      note = box.querySelector('.live-output__trimmed')?.textContent ?? '';
    } finally {
      running = false;
      await clicking;
      section.remove();
    }
    return { ms: whole - t0, clicks, dues, lastText, answered, drawnLines, note, slowest };
  },
};
`;

// ---- the browser host ----

async function startHost(binary, workspace) {
  const home = path.join(workspace, 'home');
  await mkdir(home);
  const child = spawn(binary, [], { cwd: workspace, env: { ...process.env, HOME: home, APPDATA: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`browser host exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', (line) => resolve(line.trim()));
  });
  return { child, url: new URL(url) };
}

async function newWorkspace(dir) {
  await mkdir(dir);
  await copyFile(simBinary, path.join(dir, 'ridorivo'));
  return dir;
}

/** Sets the simulator's output: lines at `rate` a second for `count` lines. */
const pacedScenario = (dir, rate, count) => writeFile(path.join(dir, 'ridorivo-sim.scenario'), `runner-paced=${rate},runner-paced-lines=${count}\n`);

/** A browser host with the application's page loaded in Chromium, the probe in it. */
async function openBrowserHost(browser, label, binary, dir, probe) {
  const host = await startHost(binary, await newWorkspace(dir));
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.addInitScript({ content: probe });
  await page.goto(host.url.href);
  // The shell is drawn; its screens' start-up loads get a second to finish (the
  // event stream never lets the network go idle).
  await page.waitForFunction(() => 'guiapp' in window && document.querySelector('[data-testid^="nav-"]') !== null);
  await sleep(1000);
  return {
    label,
    dir,
    browserHost: true,
    run: (name, ...args) => page.evaluate(([n, a]) => window.__probe[n](...a), [name, args]),
    async close() {
      await page.close();
      host.child.kill('SIGINT');
      await sleep(300);
      if (host.child.exitCode === null) host.child.kill('SIGKILL');
    },
  };
}

// The least a request from the page can cost on this machine now: a server that
// answers every request at once with a few bytes, on a keep-alive connection, in
// a page of its own origin in the same browser. Node.js sends an answer in one
// write with Nagle's algorithm off. Its /events sends an event stream of five
// messages a second, each carrying the wall-clock time of its write.
async function startFloorServer() {
  const state = { wire: Buffer.alloc(0) };
  const server = http.createServer((req, res) => {
    if (req.url === '/wire') return sendWire(res, state.wire);
    if (req.url.startsWith('/events')) {
      const count = Number(new URL(req.url, 'http://x').searchParams.get('n'));
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
      res.write(': connected\n\n');
      let sent = 0;
      const timer = setInterval(() => {
        const us = Math.round((performance.timeOrigin + performance.now()) * 1000);
        res.write(`data: {"stamp":${us}}\n\n`);
        if (++sent >= count) {
          clearInterval(timer);
          res.end();
        }
      }, 200);
      req.once('close', () => clearInterval(timer));
      return;
    }
    const html = req.url === '/';
    res.writeHead(200, { 'Content-Type': html ? 'text/html' : 'text/plain', 'Cache-Control': 'no-store' });
    res.end(html ? '<!doctype html><html><head><meta charset="utf-8"><title>floor</title></head><body></body></html>' : 'ok');
  });
  server.keepAliveTimeout = 30_000;
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, state, origin: `http://127.0.0.1:${server.address().port}` };
}

const FLOOR = {
  async requests(count) {
    const out = [];
    for (let i = 0; i < count; i++) {
      const t0 = performance.now();
      const r = await fetch('/ok', { cache: 'no-store' });
      await r.text();
      out.push(performance.now() - t0);
    }
    return out;
  },
  // From each message's write to its chunk reaching the page's script.
  async events(count) {
    const d0 = Date.now();
    let d = d0;
    let p = 0;
    while (d === d0) {
      p = performance.now();
      d = Date.now();
    }
    const offset = d - p;
    const read = [];
    const response = await fetch(`/events?n=${count}`, { cache: 'no-store' });
    const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      const t = performance.now() + offset;
      for (const m of value.matchAll(/"stamp":(\d+)/g)) read.push(t - Number(m[1]) / 1000);
    }
    return read;
  },
};

// ---- the desktop window ----

/** The processes below `pid`, from /proc. */
function descendants(pid) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    for (const [child, pp] of parent) if (pp === p) { out.push(child); todo.push(child); }
  }
  return out;
}

/** Resident memory of a process in bytes (0 once it is gone). */
function rss(pid) {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

/** The web process of the desktop window started by the WebKitWebDriver process `driverPid`. */
function webProcessOf(driverPid) {
  const procs = descendants(driverPid).filter((p) => {
    try {
      return readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('WebKitWebProcess');
    } catch {
      return false;
    }
  });
  return procs.sort((a, b) => rss(b) - rss(a))[0];
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** WebKitWebDriver with a session of `binary` (a WebKitGTK browser with `args`), its home in dir/home. */
async function webkitSession(dir, binary, args) {
  const { Capabilities, WebDriver } = require('selenium-webdriver');
  const wdHttp = require('selenium-webdriver/http');
  const home = path.join(dir, 'home');
  await mkdir(home, { recursive: true });
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const driverProcess = spawn(driverBinary, [`--port=${port}`], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config') },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const stop = async (driver) => {
    await driver?.quit().catch(() => {});
    driverProcess.kill('SIGTERM');
    await Promise.race([new Promise((r) => driverProcess.once('exit', r)), sleep(5000)]);
  };
  try {
    for (let i = 0; ; i++) {
      try {
        if ((await fetch(`${url}/status`)).ok) break;
      } catch {
        if (i > 100) throw new Error('WebKitWebDriver did not start');
      }
      await sleep(100);
    }
    const caps = new Capabilities({ 'webkitgtk:browserOptions': { binary, args } });
    const driver = await WebDriver.createSession(new wdHttp.Executor(new wdHttp.HttpClient(url)), caps);
    return { driver, stop: () => stop(driver), pid: driverProcess.pid };
  } catch (e) {
    await stop();
    throw e;
  }
}

/** A page of `url` in WebKitGTK's MiniBrowser; run() runs an async script body there. */
async function openWebKitPage(dir, url) {
  const { driver, stop } = await webkitSession(dir, miniBrowser, ['--automation']);
  await driver.manage().setTimeouts({ script: 120_000 });
  await driver.get(url);
  return {
    run: (body) =>
      driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         (async () => { ${body} })().then(done, (e) => done({ error: String(e) }));`,
      ),
    close: stop,
  };
}

/** The desktop window under WebKitWebDriver, the probe added once its page has loaded. */
async function openDesktop(dir, probe) {
  await newWorkspace(dir);
  const { driver, stop, pid } = await webkitSession(dir, appBinary, ['--automation', '--workdir', dir]);
  try {
    await driver.manage().setTimeouts({ script: 120_000 });
    for (let i = 0; i < 100; i++) {
      if (await driver.executeScript(`return 'guiapp' in window && document.querySelector('[data-testid^="nav-"]') !== null`)) break;
      await sleep(100);
    }
    await driver.executeScript(`localStorage.setItem('orvik-gui-tour-v1-complete', '1')`);
    await sleep(1000);
    await driver.executeScript(`${probe}; return true`);
  } catch (e) {
    await stop();
    throw e;
  }
  return {
    label: 'desktop window',
    dir,
    driverPid: pid,
    browserHost: false,
    run: (name, ...args) =>
      driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__probe[arguments[0]](...arguments[1]).then(done, (e) => done({ error: String(e) }));`,
        name,
        args,
      ),
    close: stop,
  };
}

// ---- the run ----

async function main() {
  const workspace = await mkdtemp(path.join(os.tmpdir(), 'orvik-latency-bench-'));
  const hosts = [];
  let browser;
  let floor;
  let webkitFloor;
  let floors = [];
  try {
    const probe = (await esbuild.build({
      stdin: { contents: PROBE, resolveDir: path.join(repo, 'desktop/frontend'), sourcefile: 'probe.ts', loader: 'ts' },
      bundle: true,
      format: 'iife',
      write: false,
      logLevel: 'warning',
    })).outputFiles[0].text;
    browser = await chromium.launch({
      executablePath: process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const binaries = [['browser host', hostBinary], ...(compareBinary ? [['compared build', compareBinary]] : [])];
    for (const [label, binary] of binaries) {
      hosts.push(await openBrowserHost(browser, label, binary, path.join(workspace, `host-${hosts.length}`), probe));
    }
    if (withDesktop) hosts.push(await openDesktop(path.join(workspace, 'desktop'), probe));
    floor = await startFloorServer();
    const floorPage = await browser.newPage();
    await floorPage.goto(`${floor.origin}/`);
    const floorRun = (name, ...args) => floorPage.evaluate(`(${FLOOR[name].toString().replace(/^async \w+/, 'async function')})(...${JSON.stringify(args)})`);

    const least = [];
    let leastEvent = [];
    if (!largeOnly) {
      // The hosts and the floor take turns, so that a change of the machine's load
      // falls on all of them.
      for (const h of hosts) Object.assign(h, { call: [], get: [] });
      for (let r = 0; r < rounds; r++) {
        const line = [];
        for (const h of hosts) {
          const m = await h.run('calls', calls, h.browserHost);
          h.call.push(...m.call);
          h.get.push(...m.get);
          line.push(`${h.label}: call p50 ${ms(quantile(m.call, 0.5))}${h.browserHost ? `, GET / p50 ${ms(quantile(m.get, 0.5))}` : ''}`);
        }
        const f = await floorRun('requests', calls);
        least.push(...f);
        console.log(`round ${r + 1} (${calls} each): ${line.join('; ')}; least request p50 ${ms(quantile(f, 0.5))}`);
      }

      for (const h of hosts) {
        await pacedScenario(h.dir, 5, idleLines);
        h.idle = await h.run('idle');
        if (h.idle.read.length < idleLines * 0.9) throw new Error(`${h.label}: only ${h.idle.read.length} of ${idleLines} lines arrived`);
      }
      leastEvent = await floorRun('events', idleLines);
      for (const rate of RATES) {
        for (const h of hosts) {
          await pacedScenario(h.dir, rate, rate * pacedSeconds);
          const m = await h.run('paced');
          if (m.drawn.length < rate * pacedSeconds) throw new Error(`${h.label}: ${m.drawn.length} of ${rate * pacedSeconds} lines drawn`);
          h[`paced${rate}`] = m;
          console.log(`${rate} lines/s, ${h.label}: write to drawn ${spread(m.drawn, 0.95)} (${m.drawn.length} lines, ${m.listenerMs.toFixed(1)} ms in the listener); ` +
            `write to arrival ${spread(m.arrived, 0.95)}`);
        }
      }
    }
    // The browsers' own floor for the large output: the same event-stream bytes
    // from the Node.js server, read by fetch() and dropped, in Chromium and in
    // WebKitGTK (its MiniBrowser under WebKitWebDriver: the desktop window's
    // engine, whose own page only reaches its host).
    const outputText = execFileSync(simBinary, ['-c', 'BundleSync'], {
      env: { ...process.env, RIDORIVO_SIM_SCENARIO: `runner-large=${mib}` },
      maxBuffer: (mib + 1) << 20,
      encoding: 'utf8',
    });
    floor.state.wire = wireMessages(outputText);
    floors = [{ label: 'Chromium', run: () => floorPage.evaluate(`(${bytesIntoPage})('/wire')`), ms: [] }];
    if (withDesktop) {
      webkitFloor = await openWebKitPage(path.join(workspace, 'minibrowser'), `${floor.origin}/`);
      floors.push({ label: 'WebKitGTK', run: () => webkitFloor.run(`return (${bytesIntoPage})('/wire')`), ms: [] });
    }
    for (const h of hosts) {
      await writeFile(path.join(h.dir, 'ridorivo-sim.scenario'), `runner-large=${mib}\n`);
      h.output = [];
    }
    for (let r = 0; r < rounds; r++) {
      for (const f of floors) {
        const b = await f.run();
        if (b.bytes !== floor.state.wire.length) throw new Error(`${f.label}: ${b.bytes} of ${floor.state.wire.length} bytes read`);
        f.ms.push(b.ms);
        console.log(`${mib} MiB, bytes into the page, ${f.label}: ${ms(b.ms)} (${(b.bytes / 1048576).toFixed(1)} MiB read and dropped)`);
      }
      for (const h of hosts) {
        const m = await h.run('output', mib * 1048576);
        if (!(m.ms > 0)) throw new Error(`${h.label}: the last line of ${mib} MiB was not drawn`);
        h.output.push(m.fromArrival);
        console.log(`${mib} MiB, ${h.label}: first event to last line drawn ${ms(m.ms)} (${m.events} listener calls, ${m.listenerMs.toFixed(1)} ms in the listener); ` +
          `first message to last line drawn ${ms(m.fromArrival)}, ${m.messages} messages of ${(m.chars / 1048576).toFixed(1)} Mi characters over ${ms(m.arrivalSpan)}, ` +
          `${ms(m.receiveMs)} in receiving them (${ms(m.bridgeMs)} of it the bridge's), ${m.frames} frames`);
      }
    }
    await floorPage.close();

    // A long run in the desktop window: the web process's memory while it streams
    // (sampled every 50 ms from /proc), and clicks during the stream.
    const desktopHost = hosts.find((h) => !h.browserHost);
    let long = null;
    if (desktopHost && longMib > 0) {
      await writeFile(path.join(desktopHost.dir, 'ridorivo-sim.scenario'), `runner-large=${longMib}\n`);
      const web = webProcessOf(desktopHost.driverPid);
      if (!web) throw new Error('the desktop window has no web process');
      // Without the box first (the events' way and the bridge alone), then with it;
      // a run streams for well under a second, so the clicks of several runs are pooled.
      long = { clicks: [], growth: 0 };
      for (let round = 0; round < longRounds; round++) for (const draw of [false, true]) {
        const before = rss(web);
        let peak = before;
        const sampler = setInterval(() => (peak = Math.max(peak, rss(web))), 50);
        let m;
        try {
          m = await desktopHost.run('long', longMib * 1048576, draw);
        } finally {
          clearInterval(sampler);
        }
        if (!(m.ms > 0)) throw new Error(`desktop window: the last line of ${longMib} MiB was not drawn`);
        const mibOf = (b) => (b / 1048576).toFixed(1);
        console.log(`${longMib} MiB, desktop window, ${draw ? 'into the box' : 'not drawn'}: run to last line ${ms(m.ms)}; web process ${mibOf(before)} MiB before, ` +
          `${mibOf(peak)} MiB at most (${((peak - before) / (longMib * 1048576)).toFixed(2)}x the output), ${mibOf(rss(web))} MiB after; ` +
          (draw ? `${m.drawnLines} lines drawn ("${m.note.trim()}"); ` : '') +
          `click to its frame ${spread(m.clicks, 0.95)} (${m.clicks.length} clicks)`);
        console.log(`  last text at ${ms(m.lastText)}, the answer at ${ms(m.answered)}; clicks (due at: late by) ` +
          m.dues.map((d, i) => `${d.toFixed(0)}: ${m.clicks[i].toFixed(0)}`).join(', ') +
          `; longest listener call ${ms(m.slowest.listener)} at ${ms(m.slowest.listenerAt)}, longest gap between frames ${ms(m.slowest.gap)} at ${ms(m.slowest.gapAt)}`);
        if (draw) {
          long.clicks.push(...m.clicks);
          long.growth = Math.max(long.growth, (peak - before) / (longMib * 1048576));
        }
      }
    }

    console.log('');
    if (largeOnly) {
      for (const h of hosts) console.log(`[${h.label}] ${mib} MiB, first event to last line drawn: ${ms(quantile(h.output, 0.5))} (median of ${h.output.length})`);
    } else {
      console.log(`least request (Node.js answers "ok"):             ${spread(least, 0.9)} (${least.length}; Chromium's own cost on this machine now)`);
      console.log(`least event (Node.js writes a message):           ${spread(leastEvent, 0.95)} (${leastEvent.length}; write to arrival)`);
      for (const h of hosts) {
        const tag = `[${h.label}]`;
        console.log(`${tag} call GetAuthState:`.padEnd(51) + `${spread(h.call, 0.9)} (${h.call.length} calls)`);
        if (h.browserHost) console.log(`${tag} static GET / of the same host:`.padEnd(51) + `${spread(h.get, 0.9)} (${h.get.length} requests)`);
        console.log(`${tag} idle event, write to arrival:`.padEnd(51) + `${spread(h.idle.read, 0.95)} (${h.idle.read.length} lines)`);
        console.log(`${tag} idle event, write to listener:`.padEnd(51) + `${spread(h.idle.heard, 0.95)} (${h.idle.heard.length} lines; at once after a quiet spell)`);
        for (const rate of RATES) {
          console.log(`${tag} ${rate} lines/s, write to drawn:`.padEnd(51) + `${spread(h[`paced${rate}`].drawn, 0.95)}`);
        }
        console.log(`${tag} ${mib} MiB, first event to last line drawn: ` + `${ms(quantile(h.output, 0.5))} (median of ${h.output.length})`);
      }
      const target = FRAME_MS + SINK_MS;
      for (const h of hosts) {
        if (h.label === 'compared build') continue;
        const tag = `[${h.label}]`;
        if (h.browserHost) {
          const callP50 = quantile(h.call, 0.5);
          const getP50 = quantile(h.get, 0.5);
          const heardP95 = quantile(h.idle.heard, 0.95);
          console.log(`${tag} ratio call p50 / least request p50:`.padEnd(64) + (callP50 / quantile(least, 0.5)).toFixed(2));
          console.log(`${tag} call p50 within 1 ms:`.padEnd(64) + `${yes(callP50 <= 1)} (${ms(callP50)})`);
          console.log(`${tag} call p50 within 2x the static GET:`.padEnd(64) + `${yes(callP50 <= 2 * getP50)} (ratio ${(callP50 / getP50).toFixed(2)})`);
          console.log(`${tag} idle event p95 at the listener within 2 ms of the write:`.padEnd(64) + `${yes(heardP95 <= 2)} (${ms(heardP95)})`);
        }
        for (const rate of RATES) {
          const p95 = quantile(h[`paced${rate}`].drawn, 0.95);
          console.log(`${tag} ${rate} lines/s p95 write to drawn within ${target.toFixed(1)} ms:`.padEnd(64) + `${yes(p95 <= target)} (${ms(p95)})`);
        }
      }
    }
    for (const h of hosts) {
      if (h.label === 'compared build') continue;
      const f = floors.find((x) => x.label === (h.browserHost ? 'Chromium' : 'WebKitGTK'));
      if (!f) continue;
      const ratio = quantile(h.output, 0.5) / quantile(f.ms, 0.5);
      console.log(`[${h.label}] ${mib} MiB to the last line drawn within 2x the bytes into ${f.label}:`.padEnd(64) +
        `${yes(ratio <= 2)} (ratio ${ratio.toFixed(2)}; ${ms(quantile(h.output, 0.5))} against ${ms(quantile(f.ms, 0.5))})`);
    }
    if (long) {
      const growth = long.growth;
      const clickP95 = quantile(long.clicks, 0.95);
      console.log(`[desktop window] ${longMib} MiB run, web process growth within 1.5x the output:`.padEnd(64) +
        `${yes(growth <= 1.5)} (${growth.toFixed(2)}x)`);
      console.log(`[desktop window] ${longMib} MiB run, click to its frame p95 within 100 ms:`.padEnd(64) +
        `${yes(clickP95 <= 100)} (${ms(clickP95)}; ${long.clicks.length} clicks over ${longRounds} runs)`);
    }
    const desktop = hosts.find((h) => !h.browserHost);
    if (desktop) {
      console.log(`ratio ${mib} MiB to the last line drawn, desktop window / browser host:`.padEnd(64) +
        (quantile(desktop.output, 0.5) / quantile(hosts[0].output, 0.5)).toFixed(2));
    }
  } finally {
    await browser?.close();
    await webkitFloor?.close();
    floor?.server.close();
    for (const h of hosts) await h.close().catch(() => {});
    await rm(workspace, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
