#!/usr/bin/env node
// The page's live-output box against `cat` of the same bytes into a pipe, both
// measured in the same run:
//   - a bundle sync whose tool (the simulator, scenario runner-large=N) prints
//     N MiB of 64-byte lines runs through the browser host; the component lab
//     shows its output events in a liveOutputBox;
//   - timed inside the page: from the first output event to the frame in which
//     the box, scrolled to its end, holds the last line;
//   - baselines: `cat` of the same bytes into a pipe, and the simulator alone
//     printing them into a pipe (the least any run of the tool takes);
//   - components, in a second page of the same browser fed by this script: the
//     same event-stream bytes read and dropped (the way into the page that any
//     implementation pays), and read, parsed and rebuilt into the whole text as
//     the bridge module does; the drawing (listener and box) of the real run.
//
//   node bench/page_output_bench.mjs [--mib N] [--rounds R]
// Environment: ORVIK_WEB_HOST, ORVIK_SIM (default: build/ in the repository),
// ORVIK_CHROMIUM (default /usr/bin/chromium).
import { execFileSync, spawn } from 'node:child_process';
import http from 'node:http';
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { bytesIntoPage, sendWire, wireMessages } from './output-wire.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { chromium } = require('playwright-core');
const { buildLab, LAB_HTML } = require(path.join(repo, 'tests/e2e/ui-lab/build-lab.cjs'));
const esbuild = require('esbuild');

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const mib = arg('--mib', 20);
const rounds = arg('--rounds', 3);
const hostBinary = process.env.ORVIK_WEB_HOST ?? path.join(repo, 'build/orvik-service-gui-web');
const simBinary = process.env.ORVIK_SIM ?? path.join(repo, 'build/sim/ridorivo');
const lastLine = `Line ${String(mib * 16384 - 1).padStart(8, '0')} of the large output`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function timeShell(command, cwd, times = 5) {
  const ms = [];
  for (let i = 0; i < times; i++) {
    const t0 = process.hrtime.bigint();
    execFileSync('sh', ['-c', command], { cwd, stdio: 'ignore', env: { ...process.env, RIDORIVO_SIM_SCENARIO: `runner-large=${mib}` } });
    ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(ms);
}

async function startHost(workspace) {
  const home = path.join(workspace, 'home');
  await mkdir(home);
  const child = spawn(hostBinary, [], { cwd: workspace, env: { ...process.env, HOME: home, APPDATA: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`browser host exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', (line) => resolve(line.trim()));
  });
  return { child, url: new URL(url) };
}

// Serves the same event-stream bytes to the page from this process, so that the
// page's side can be measured without the host.
async function startWireServer(bytes) {
  const server = http.createServer((req, res) => {
    if (req.url !== '/wire') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!doctype html><html><head><meta charset="utf-8"><title>wire</title></head><body></body></html>');
      return;
    }
    sendWire(res, bytes);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// In a page of the same browser: the event stream's bytes read whole (the way into the page that
// any implementation pays), and read, parsed and rebuilt into the whole text as
// the bridge module does (without drawing).
const COMPONENTS = `
import { EventStreamParser } from './src/event-stream';
import { EventAssembler } from './src/bridge';
import { decodeMessage } from './src/wire-event';
window.__components = {
  async rebuilt(url) {
    const response = await fetch(url, { cache: 'no-store' });
    const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
    const parser = new EventStreamParser();
    const assembler = new EventAssembler();
    let first = 0, text = '', parsing = 0;
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      const t0 = performance.now();
      if (!first) first = t0;
      for (const data of parser.push(value)) {
        const out = assembler.accept(decodeMessage(data));
        if ('args' in out) text = out.args[0];
      }
      parsing += performance.now() - t0;
    }
    window.__rebuiltText = text;
    return { ms: performance.now() - first, parsing, length: text.length };
  },
  // The pieces of the text rebuilt last, taken from a message two ways: JSON.parse
  // of the JSON form (the form before the raw one, still sent for text with a
  // carriage return), and the raw form's message as the event-stream parser hands
  // it over, read by the bridge's decodeMessage.
  parseForms() {
    const text = window.__rebuiltText;
    const json = [];
    const raw = [];
    for (let at = 0, seq = 1; at < text.length; at += 256 * 1024, seq++) {
      const piece = text.slice(at, at + 256 * 1024);
      json.push(JSON.stringify({ seq, name: 'bundlesync:output', base: seq - 1, append: piece }));
      // Joined, so that both messages are flat strings as the decoder makes them.
      raw.push([JSON.stringify({ seq, name: 'bundlesync:output', base: seq - 1 }), piece].join('\\n'));
    }
    let n = 0;
    let t0 = performance.now();
    for (const m of json) n += JSON.parse(m).append.length;
    const jsonMs = performance.now() - t0;
    t0 = performance.now();
    for (const m of raw) n += decodeMessage(m).append.length;
    const rawMs = performance.now() - t0;
    if (n !== 2 * text.length) throw new Error('the two forms disagree');
    return { jsonMs, rawMs, pieces: json.length };
  },
};
`;

async function main() {
  const workspace = await mkdtemp(path.join(os.tmpdir(), 'orvik-page-bench-'));
  const labDir = path.join(workspace, 'lab');
  let host;
  let browser;
  try {
    await copyFile(simBinary, path.join(workspace, 'ridorivo'));
    await writeFile(path.join(workspace, 'ridorivo-sim.scenario'), `runner-large=${mib}\n`);
    await buildLab(labDir);

    // Baselines: the same bytes through a pipe.
    const bytesFile = path.join(workspace, 'output.txt');
    execFileSync('sh', ['-c', `./ridorivo -c BundleSync > '${bytesFile}'`], { cwd: workspace, env: { ...process.env, RIDORIVO_SIM_SCENARIO: `runner-large=${mib}` } });
    const catMs = timeShell(`cat '${bytesFile}' | cat > /dev/null`, workspace);
    const toolMs = timeShell('./ridorivo -c BundleSync | cat > /dev/null', workspace);
    const outputText = await readFile(bytesFile, 'utf8');
    const wire = await startWireServer(wireMessages(outputText));
    const components = await esbuild.build({
      stdin: { contents: COMPONENTS, resolveDir: path.join(repo, 'desktop/frontend'), sourcefile: 'components.ts', loader: 'ts' },
      bundle: true,
      format: 'iife',
      write: false,
      nodePaths: [path.join(repo, 'desktop/frontend/node_modules')],
      logLevel: 'warning',
    });

    host = await startHost(workspace);
    browser = await chromium.launch({
      executablePath: process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    page.on('console', (m) => { if (m.type() === 'error') console.error('page console:', m.text()); });
    await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
    await page.route(`${host.url.origin}/ui-lab/**`, async (route) => {
      const name = new URL(route.request().url()).pathname.replace(/^\/ui-lab\//, '') || 'index.html';
      if (name === 'index.html') return route.fulfill({ contentType: 'text/html', body: LAB_HTML });
      const type = name.endsWith('.js') ? 'text/javascript' : name.endsWith('.css') ? 'text/css' : 'font/woff2';
      try {
        return await route.fulfill({ contentType: type, body: await readFile(path.join(labDir, name)) });
      } catch {
        return route.fulfill({ status: 404, body: '' });
      }
    });
    await page.goto(`${host.url.origin}/ui-lab/index.html?token=${host.url.searchParams.get('token')}`);
    await page.getByTestId('nav-local-update').click();
    await page.locator('#lab-output').waitFor({ state: 'attached' });

    const pageMs = [];
    const drawMs = [];
    let events = 0;
    for (let r = 0; r < rounds; r++) {
      const t0 = process.hrtime.bigint();
      await page.getByTestId('stream-output').click();
      const shown = await page.waitForFunction(
        (line) => {
          const box = document.getElementById('lab-output');
          const blocks = box?.querySelectorAll('.live-output__lines');
          const last = blocks && blocks[blocks.length - 1];
          const stats = window.__labOutput;
          if (!box || !last || !stats || stats.events === 0) return false;
          const atEnd = box.scrollHeight - box.scrollTop - box.clientHeight < 8;
          if (!atEnd || !last.textContent.includes(line)) return false;
          return { ms: performance.now() - stats.first, events: stats.events, drawing: stats.drawing, arriving: stats.last - stats.first, second: stats.second - stats.first };
        },
        lastLine,
        { polling: 'raf', timeout: 300_000 },
      );
      const { ms, events: n, drawing, arriving, second } = await shown.jsonValue();
      const wallMs = Number(process.hrtime.bigint() - t0) / 1e6;
      await page.getByTestId('stream-output').waitFor({ state: 'visible' });
      await page.waitForFunction(() => !document.querySelector('[data-testid="stream-output"]').disabled, null, { timeout: 300_000 });
      pageMs.push(ms);
      drawMs.push(drawing);
      events = n;
      console.log(`round ${r + 1}: first event to last line shown ${ms.toFixed(1)} ms (click to shown ${wallMs.toFixed(1)} ms, ${n} listener calls over ${arriving.toFixed(1)} ms, the second after ${second.toFixed(1)} ms, ${drawing.toFixed(1)} ms drawing)`);
    }

    // A page of the wire server's own origin, in the same browser.
    const side = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    await side.goto(`${wire.origin}/`);
    await side.addScriptTag({ content: components.outputFiles[0].text });
    const bytesMs = [];
    const rebuiltMs = [];
    const parsingMs = [];
    const formsJson = [];
    const formsRaw = [];
    for (let r = 0; r < rounds; r++) {
      const b = await side.evaluate(`(${bytesIntoPage})('/wire')`);
      const t = await side.evaluate(() => window.__components.rebuilt('/wire'));
      if (t.length !== outputText.length) throw new Error(`rebuilt ${t.length} characters of ${outputText.length}`);
      const f = await side.evaluate(() => window.__components.parseForms());
      formsJson.push(f.jsonMs);
      formsRaw.push(f.rawMs);
      console.log(`parse forms ${r + 1}: JSON.parse of ${f.pieces} pieces ${f.jsonMs.toFixed(1)} ms, raw text after a JSON header ${f.rawMs.toFixed(1)} ms`);
      bytesMs.push(b.ms);
      rebuiltMs.push(t.ms);
      parsingMs.push(t.parsing);
      console.log(`components ${r + 1}: bytes into the page ${b.ms.toFixed(1)} ms (${(b.bytes / 1048576).toFixed(1)} MiB), read and rebuilt ${t.ms.toFixed(1)} ms (${t.parsing.toFixed(1)} ms of it parsing and appending)`);
    }
    await side.close();
    wire.server.close();

    const shownMs = median(pageMs);
    const floorMs = median(bytesMs);
    console.log(`${mib} MiB, cat into a pipe:            ${catMs.toFixed(1)} ms`);
    console.log(`${mib} MiB, the simulator into a pipe:  ${toolMs.toFixed(1)} ms`);
    console.log(`${mib} MiB, first event to last line:   ${shownMs.toFixed(1)} ms (median of ${rounds}, ${events} listener calls)`);
    console.log(`${mib} MiB, bytes into the page:        ${floorMs.toFixed(1)} ms (median; Chromium's network path, read and dropped)`);
    console.log(`${mib} MiB, read and rebuilt:           ${median(rebuiltMs).toFixed(1)} ms (median; ${median(parsingMs).toFixed(1)} ms parsing and appending)`);
    console.log(`${mib} MiB, drawing:                    ${median(drawMs).toFixed(1)} ms (median; the listener and the box)`);
    console.log(`${mib} MiB, pieces parsed:              ${median(formsJson).toFixed(1)} ms with JSON.parse, ${median(formsRaw).toFixed(1)} ms as raw text (medians)`);
    console.log(`ratio page / cat:                 ${(shownMs / catMs).toFixed(2)}`);
    console.log(`ratio page / simulator:           ${(shownMs / toolMs).toFixed(2)}`);
    console.log(`ratio bytes into the page / cat:  ${(floorMs / catMs).toFixed(2)}`);
    console.log(`ratio page without the bytes' way into the page / cat: ${((shownMs - floorMs) / catMs).toFixed(2)}`);
    const ratio = shownMs / floorMs;
    console.log(`ratio page / bytes into the page, target 2:        ${ratio.toFixed(2)} ${ratio <= 2 ? 'yes' : 'no'}`);
  } finally {
    await browser?.close();
    if (host) {
      host.child.kill('SIGINT');
      await new Promise((r) => setTimeout(r, 300));
      if (host.child.exitCode === null) host.child.kill('SIGKILL');
    }
    await rm(workspace, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
