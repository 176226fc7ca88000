// The real desktop window under WebDriver: WebKitWebDriver starts
// orvik-service-gui --automation --workdir <workspace> (with the simulator as
// ./ridorivo) and drives it: boot, navigation, a preview with live output events,
// a run with its result cards, a confirmation dialog, file browsing, and what
// the engine of the window does its own way: output boxes that follow their end,
// a click right after typing, a Cancel button kept while an answer is held, the
// page's own controls, and the theme that follows the GTK theme.
//
//   dbus-run-session -- xvfb-run -a node --test tests/e2e/webdriver/desktop.test.mjs
// ORVIK_DESKTOP_APP and ORVIK_SIM name the binaries (default: build/).
//
// The preview, the run and the file browsing drive the facade the page itself
// uses (window.guiapp.App and its events); the Playwright suite drives the
// screens' own buttons. The confirmation is the shell's own dialog.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { copyFile, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, startWindow } from './window-driver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../../..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { By, Key, until } = require('selenium-webdriver');

function firstExisting(candidates) {
  for (const c of candidates) if (c && existsSync(c)) return c;
  throw new Error(`none of these exists: ${candidates.filter(Boolean).join(', ')}`);
}
const appBinary = firstExisting([process.env.ORVIK_DESKTOP_APP, path.join(repo, 'build/orvik-service-gui')]);
const simBinary = firstExisting([process.env.ORVIK_SIM, path.join(repo, 'build/sim/ridorivo')]);
const driverBinary = process.env.ORVIK_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

const NAV_LABELS = [
  'Wizard',
  'RC Setting',
  'Backend Access',
  'BundleSync',
  'Remote Update',
  'Local Update',
  'System/Data Sanitization',
];

let workspace;
// The windows opened (see openWindow), ended after the tests; the first is the
// one most tests drive.
const windows = [];
let driverProcess;
let driver;

/** Sets the simulator's scenario for the next tool runs ('' for the plain one). */
function scenario(words) {
  return writeFile(path.join(workspace, 'ridorivo-sim.scenario'), `${words}\n`);
}

/** Calls a facade operation from inside the window, collecting the named events meanwhile. */
async function callWithEvents(op, args, eventNames) {
  return driver.executeAsyncScript(
    function (op, args, eventNames, done) {
      const events = [];
      const offs = eventNames.map((name) => window.guiapp.on(name, (...a) => events.push({ name, args: a })));
      window.guiapp.App[op](...args).then(
        (result) => {
          offs.forEach((off) => off());
          done({ result, events });
        },
        (e) => {
          offs.forEach((off) => off());
          done({ error: String(e), events });
        },
      );
    },
    op,
    args,
    eventNames,
  );
}

async function byTestId(id) {
  return driver.wait(until.elementLocated(By.css(`[data-testid="${id}"]`)), 10000);
}

async function activeTestId() {
  return driver.executeScript('return document.activeElement && document.activeElement.dataset.testid || ""');
}

/**
 * Starts WebKitWebDriver and through it a window in the workspace, with a private
 * home (so no stored tour state, theme or download folders of this machine
 * count) and `env` added to what the window inherits from the driver.
 */
async function openWindow(name, env = {}) {
  const home = path.join(workspace, name);
  await mkdir(home);
  const window = { driverProcess: null, driver: null };
  windows.push(window);
  const started = await startWindow({ appBinary, driverBinary, workspace, home, env });
  Object.assign(window, started);
  await window.driver.manage().setTimeouts({ script: 30000 });
  return window;
}

before(async () => {
  workspace = await mkdtemp(path.join(os.tmpdir(), 'orvik-webdriver-'));
  await copyFile(simBinary, path.join(workspace, 'ridorivo'));
  await copyFile(path.join(repo, 'demo/orviksvcrc.xml'), path.join(workspace, 'orviksvcrc.xml'));
  await writeFile(path.join(workspace, 'system_list.txt'), '10.0.0.7 admin secret\n');
  await scenario('');
  // A dark GTK theme, as the Chromium suite runs in the dark theme; the theme
  // test opens a second window with a light one.
  ({ driverProcess, driver } = await openWindow('home', { GTK_THEME: 'Adwaita:dark' }));
});

// The processes the driver started (the window and WebKit's helpers), found
// before the driver ends: once it has, nothing here would end them.
function descendants(pid) {
  const children = spawnSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' })
    .stdout.split('\n').map((l) => Number(l.trim())).filter(Boolean);
  return children.flatMap((c) => [c, ...descendants(c)]);
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// The promise's value, or `otherwise` after `ms`; the timer holds no one up.
function within(ms, promise, otherwise) {
  let timer;
  const late = new Promise((r) => {
    timer = setTimeout(() => r(otherwise), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Where a process that does not end stands, when gdb is there.
function printStacks(pid) {
  const gdb = spawnSync('gdb', ['-p', String(pid), '-batch', '-ex', 'thread apply all bt 30'], {
    encoding: 'utf8', timeout: 60_000,
  });
  if (gdb.error) return;
  const frames = gdb.stdout.split('\n').filter((l) => /^(Thread|#)/.test(l));
  console.error(`threads of process ${pid}:\n${frames.join('\n')}`);
}

/** Ends a window's session and its driver, and whatever they leave running. */
async function closeWindow({ driverProcess, driver }) {
  const started = driverProcess ? descendants(driverProcess.pid) : [];
  if (driver) {
    if (!(await within(30_000, driver.quit().then(() => true, () => true), false))) {
      console.error('the driver did not end its session within 30 s');
    }
  }
  if (driverProcess && driverProcess.exitCode === null) {
    const exited = new Promise((r) => driverProcess.once('exit', r));
    driverProcess.kill('SIGTERM');
    await within(5000, exited);
    if (driverProcess.exitCode === null && driverProcess.signalCode === null) driverProcess.kill('SIGKILL');
  }
  // The driver ends the window with SIGKILL; WebKit's helpers then end when
  // their connection to it closes. One still running would keep the test's
  // output open until the time limit, so it is named, looked into and ended.
  for (let waited = 0; waited < 15_000 && started.some(alive); waited += 100) {
    await new Promise((r) => setTimeout(r, 100));
  }
  for (const pid of started.filter(alive)) {
    const name = spawnSync('ps', ['-o', 'args=', '-p', String(pid)], { encoding: 'utf8' }).stdout.trim();
    console.error(`still running 15 s after the session ended: ${pid} ${name}`);
    printStacks(pid);
    process.kill(pid, 'SIGKILL');
  }
}

after(async () => {
  for (const w of windows.splice(0)) await closeWindow(w);
  // WebKit's helper processes may still be writing their cache for a moment.
  await rm(workspace, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
});

test('boot: the page starts in the chosen working directory, the first-run tour opens and Escape ends it', async () => {
  assert.equal(await driver.getTitle(), 'Orvik Service GUI');
  const tour = await byTestId('tour-card');
  assert.equal(await tour.getAttribute('role'), 'dialog');
  assert.equal(await activeTestId(), 'tour-next');
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await driver.wait(until.stalenessOf(tour), 5000);

  assert.equal(await (await byTestId('version')).getText(), 'v2.1.0');
  assert.equal(await (await byTestId('connection')).getText(), 'Ready');
  // The tool was found in --workdir: no start-up problem in the footer.
  assert.equal((await driver.findElements(By.css('[data-testid="footer-status"]'))).length, 0);
  const prereq = await callWithEvents('CheckPrerequisites', [], []);
  assert.deepEqual(prereq.result, { ok: true, message: '' });
});

// The window hands the document over with its load (not through its scheme):
// the security policy travels inside it, and the files after it still come
// from the page's own address.
test("the document keeps the page's security policy, and its typeface loads", async () => {
  const seen = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true';
    document.head.appendChild(s);
    document.fonts.ready.then(() => done({
      inlineRan: window.__inlineRan === true,
      url: location.href,
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? '',
      faces: [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Inter').map((f) => f.weight + ' ' + f.status),
    }));`);
  assert.equal(seen.inlineRan, false);
  assert.equal(seen.url, 'orvik://app/index.html');
  assert.match(seen.policy, /^default-src 'none'; script-src 'self';/);
  assert.deepEqual(seen.faces.sort(), ['400 loaded', '500 loaded', '600 loaded']);
});

test('navigation: every tab by mouse, and one by keyboard', async () => {
  const buttons = await driver.findElements(By.css('nav[aria-label="Screens"] button'));
  assert.deepEqual(await Promise.all(buttons.map((b) => b.getText())), NAV_LABELS);
  for (const [i, label] of [...NAV_LABELS.entries()].reverse()) {
    await buttons[i].click();
    assert.equal(await buttons[i].getAttribute('aria-current'), 'page');
    const title = await driver.wait(until.elementLocated(By.css('.page-header__title')), 5000);
    await driver.wait(until.elementTextIs(title, label), 5000);
  }
  const backend = await byTestId('nav-backend-access');
  await driver.executeScript('arguments[0].focus()', backend);
  await driver.actions().sendKeys(Key.ENTER).perform();
  await driver.wait(async () => (await backend.getAttribute('aria-current')) === 'page', 5000);
});

// Live output: the page's listener sees the text grow while the tool writes, and
// the last event equals the preview in the answer.
test('a preview streams its output live to the page and answers the whole text', async () => {
  await scenario('runner-lines=6,runner-slow=150');
  const { result, events, error } = await callWithEvents(
    'BuildLocalUpdatePreview',
    [{ localInterface: 'Inband', action: '--force_init', isBundle: true }],
    ['operation:started', 'local-update:preview-output'],
  );
  assert.equal(error, undefined);
  const started = events.filter((e) => e.name === 'operation:started');
  assert.deepEqual(started.map((e) => e.args), [[result.operationId, 'local-update:preview']]);
  const outputs = events.filter((e) => e.name === 'local-update:preview-output').map((e) => e.args[0]);
  assert.ok(outputs.length >= 3, `only ${outputs.length} output events`);
  for (let i = 1; i < outputs.length; i++) assert.ok(outputs[i].startsWith(outputs[i - 1]), `event ${i} does not extend ${i - 1}`);
  assert.match(outputs[0], /^Progress line 1\b/);
  assert.equal(outputs.at(-1), result.preview);
  assert.match(result.preview, /Progress line 6/);
});

test('a run answers one result card per target, with its log', async () => {
  await scenario('host=rack7-node3');
  const { result, events, error } = await callWithEvents(
    'RunLocalUpdate',
    [{ localInterface: 'Inband', action: '--force_init', isBundle: true }],
    ['local-update:run-output'],
  );
  assert.equal(error, undefined);
  assert.equal(result.ok, true, result.error);
  assert.equal(result.targets.length, 1);
  assert.equal(result.targets[0].targetId, 'rack7-node3');
  assert.equal(result.targets[0].severity, 'success');
  assert.match(result.targets[0].logDetails.logPath, /LocalUpdate_rack7-node3_.*\.log$/);
  assert.ok(events.length > 0, 'no run-output event');
  assert.equal(events.at(-1).args[0], result.output);

  // A failing component makes the target's card an error and the run a failure.
  await scenario('lu-partial');
  const failed = await callWithEvents('RunLocalUpdate', [{ localInterface: 'Inband', action: '--force_init', isBundle: true }], []);
  assert.equal(failed.result.ok, false);
  assert.equal(failed.result.targets[0].severity, 'error');
  assert.ok(failed.result.error.length > 0, 'the failure is reported as text');
  await scenario('');
});

test('a confirmation dialog: focus on its default, Escape cancels, Enter confirms, focus returns', async () => {
  await (await byTestId('nav-local-update')).click();
  const home = await byTestId('page-home');
  for (const key of [Key.ESCAPE, Key.ENTER]) {
    await home.click();
    const dialog = await byTestId('home-dialog');
    assert.equal(await dialog.getAttribute('role'), 'dialog');
    assert.equal(await dialog.getAttribute('aria-modal'), 'true');
    assert.equal(await driver.executeScript('return document.activeElement.dataset.role'), 'keep');
    // Tab stays inside the dialog.
    for (let i = 0; i < 4; i++) await driver.actions().sendKeys(Key.TAB).perform();
    assert.equal(await driver.executeScript('return arguments[0].contains(document.activeElement)', dialog), true);
    await driver.executeScript('arguments[0].querySelector("[data-role=keep]").focus()', dialog);
    await driver.actions().sendKeys(key).perform();
    await driver.wait(until.stalenessOf(dialog), 5000);
    assert.equal(await activeTestId(), 'page-home');
  }
});

/** The sanitization screen's radio buttons as drawn, with the theme's colours they should have. */
async function radioDrawing(d) {
  await (await d.wait(until.elementLocated(By.css('[data-testid="nav-secure-erase"]')), 10000)).click();
  await d.wait(until.elementLocated(By.css('[data-testid="field-isSingle"]')), 10000);
  return d.executeScript(function () {
    const probe = document.createElement('div');
    document.body.append(probe);
    const colour = (name) => {
      probe.style.color = 'var(' + name + ')';
      return getComputedStyle(probe).color;
    };
    const accent = colour('--accent-strong');
    const surface = colour('--surface-2');
    probe.remove();
    const look = (el) => {
      const cs = getComputedStyle(el);
      return { appearance: cs.appearance || cs.webkitAppearance, background: cs.backgroundColor };
    };
    const radios = [...document.querySelectorAll('[data-testid="field-isSingle"] input[type="radio"]')];
    return { accent, surface, checked: look(radios.find((r) => r.checked)), unchecked: look(radios.find((r) => !r.checked)) };
  });
}

function assertDrawnByPage(drawn) {
  assert.equal(drawn.checked.appearance, 'none');
  assert.equal(drawn.checked.background, drawn.accent);
  assert.equal(drawn.unchecked.background, drawn.surface);
}

test('radio buttons, check boxes and drop-downs are drawn by the page, not by the toolkit', async () => {
  assertDrawnByPage(await radioDrawing(driver));
});

/** The page anew, as after a reload: every screen at its first step. */
async function reloadPage(d = driver) {
  await d.executeScript('window.__beforeReload = true');
  await d.navigate().refresh();
  await d.wait(() => d.executeScript('return !window.__beforeReload && !!document.querySelector(\'[data-testid="version"]\')'), 10000);
}

/** Waits for the element's text to be `text`, and says what it was when it is not. */
async function textBecomes(testId, text, ms = 10000) {
  let seen = '';
  await driver.wait(async () => (seen = await (await byTestId(testId)).getText()) === text, ms).catch(() => {});
  assert.equal(seen, text, `the text of ${testId}`);
}

/**
 * Where the line `text` lies against the box's visible area: how far the line's
 * bottom is below the box's inner bottom edge and its top above the inner top
 * edge (both at most 0 when it is visible), or null when it is not in the box.
 */
function lineOutside(box, text) {
  return driver.executeScript(function (el, line) {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const at = (n.nodeValue || '').lastIndexOf(line);
      if (at === -1) continue;
      const range = document.createRange();
      range.setStart(n, at);
      range.setEnd(n, at + line.length);
      const r = range.getBoundingClientRect();
      const b = el.getBoundingClientRect();
      const top = b.top + el.clientTop;
      return { below: Math.round(r.bottom - (top + el.clientHeight)), above: Math.round(top - r.top) };
    }
    return null;
  }, box, text);
}

// The engine lays out the blocks of a long box lazily: a box scrolled to its end
// before they are laid out stops short of its last line.
for (const lines of [40, 500, 20_000]) {
  test(`the Dry-run output of Local Update shows its last line after ${lines} lines`, async () => {
    await reloadPage();
    await (await byTestId('nav-local-update')).click();
    await (await byTestId('wf-next')).click();
    await textBecomes('bundle-availability', '2 bundle versions are available.');
    const last = `Progress line ${lines}\n`;
    let where = null;
    await scenario(`runner-lines=${lines}`);
    try {
      await (await byTestId('wf-preview-btn')).click();
      // The preview's own view is drawn anew when it ends: asked for by selector.
      const state = () => driver.executeScript('const p = document.querySelector(\'[data-testid="wf-preview"]\'); return p ? p.dataset.state : ""');
      const box = () => driver.findElement(By.id('lu-preview-output'));
      await driver.wait(async () => (await state()) !== 'running' && (await (await box()).getText()).includes(`Progress line ${lines}`), 60000);
      // The box follows its end after its last frame: a few frames at most.
      await driver.wait(async () => {
        where = await lineOutside(await box(), last);
        return where !== null && where.below <= 0 && where.above <= 0;
      }, 5000).catch(() => {});
    } finally {
      await scenario('');
    }
    assert.ok(where, `"Progress line ${lines}" is not in the box`);
    assert.ok(where.below <= 0, `the last line ends ${where.below} px below the box's visible area`);
    assert.ok(where.above <= 0, `the last line starts ${where.above} px above the box's visible area`);
  });
}

// Leaving the field clears the error card above the footer: a layout that moved
// on that blur would take the button away from under the pointer between its
// press and its release.
test('one real click on Next right after typing into a field moves on (Remote Update)', async () => {
  await reloadPage();
  await (await byTestId('nav-remote-update')).click();
  await (await byTestId('wf-next')).click();
  const step = () => driver.findElement(By.css('.stepper [aria-current="step"]')).getText();
  await driver.wait(async () => (await step()).includes('Login Information'), 5000);
  await (await driver.findElement(By.id('bmcUsername'))).sendKeys('admin');
  await (await driver.findElement(By.id('bmcPassword'))).sendKeys('Bmc-Secret-1');
  await (await byTestId('wf-next')).click();
  await driver.wait(until.elementTextContains(await driver.findElement(By.css('.error-card')), 'BMC IP is required.'), 5000);

  const ip = await driver.findElement(By.id('bmcIp'));
  await driver.actions().click(ip).perform();
  await driver.actions().sendKeys('192.0.2.10').perform();
  assert.equal(await driver.executeScript('return document.activeElement.id'), 'bmcIp');
  await driver.actions().click(await byTestId('wf-next')).perform();
  await driver.wait(async () => (await step()).includes('Option'), 5000, 'the first click on Next did not move on');
});

// The page's calls go through window.guiapp.App: a stand-in for it holds the
// answers of `op` until window.__release() is called.
function holdAnswers(op) {
  return driver.executeScript(function (op) {
    const app = window.guiapp.App;
    let release;
    const held = new Promise((r) => (release = r));
    window.__release = release;
    window.guiapp.App = new Proxy({}, {
      get(_t, name) {
        const fn = app[name];
        if (name !== op || typeof fn !== 'function') return fn;
        return (...args) => fn(...args).then((answer) => held.then(() => answer));
      },
    });
  }, op);
}

test('the Cancel button of a preview whose answer is held stays one element, and cancels', async () => {
  await reloadPage();
  await (await byTestId('nav-secure-erase')).click();
  await (await byTestId('wf-next')).click();
  await (await driver.findElement(By.id('bmcIp'))).sendKeys('10.0.0.5');
  await (await driver.findElement(By.id('bmcUsername'))).sendKeys('admin');
  await (await driver.findElement(By.id('bmcPassword'))).sendKeys('s3cret-pw');
  await holdAnswers('BuildSecureErasePreview');
  await (await byTestId('wf-preview-btn')).click();
  const cancel = await byTestId('wf-cancel');
  await driver.sleep(500);
  assert.equal(
    await driver.executeScript('return arguments[0].isConnected && arguments[0] === document.querySelector(\'[data-testid="wf-cancel"]\')', cancel),
    true,
    'the Cancel button was drawn anew while the answer was held',
  );
  await driver.actions().click(cancel).perform();
  await byTestId('preview-cancelled');
  await driver.executeScript('window.__release()');
  // The late answer of the cancelled preview leaves the cancelled view alone.
  await driver.sleep(500);
  assert.equal(await (await byTestId('preview-cancelled')).isDisplayed(), true);
  // Disabled with its reason as a tooltip: aria-disabled, so the keyboard reaches it.
  assert.equal(await (await byTestId('wf-run')).getAttribute('aria-disabled'), 'true');
});

/** The theme in effect, the page's ground colour and the colour scheme of its controls. */
function shownTheme(d) {
  return d.executeScript(function () {
    return {
      theme: document.documentElement.dataset.theme || '',
      ground: getComputedStyle(document.body).backgroundColor,
      scheme: getComputedStyle(document.documentElement).colorScheme,
    };
  });
}

const THEMES = {
  dark: { theme: 'dark', ground: 'rgb(18, 24, 38)', scheme: 'dark' },
  light: { theme: 'light', ground: 'rgb(243, 245, 249)', scheme: 'light' },
};

test('the theme: the window follows the GTK theme\'s dark preference, and the sidebar\'s switch overrides it', async () => {
  // The main window runs with a dark GTK theme.
  await reloadPage();
  assert.deepEqual(await shownTheme(driver), THEMES.dark);
  await driver.actions().click(await byTestId('theme-light')).perform();
  await driver.wait(async () => (await shownTheme(driver)).theme === 'light', 5000);
  // Colours fade for a moment after the switch.
  await driver.wait(async () => (await shownTheme(driver)).ground === THEMES.light.ground, 5000);
  assert.deepEqual(await shownTheme(driver), THEMES.light);
  await reloadPage();
  assert.deepEqual(await shownTheme(driver), THEMES.light, 'the choice is remembered');
  await driver.actions().click(await byTestId('theme-system')).perform();
  await driver.wait(async () => (await shownTheme(driver)).ground === THEMES.dark.ground, 5000);

  // A window with a light GTK theme opens in the light theme.
  const light = await openWindow('home-light', { GTK_THEME: 'Adwaita' });
  await light.driver.wait(until.elementLocated(By.css('[data-testid="tour-card"]')), 10000);
  assert.deepEqual(await shownTheme(light.driver), THEMES.light);
  await light.driver.actions().sendKeys(Key.ESCAPE).perform();
  const drawn = await radioDrawing(light.driver);
  assertDrawnByPage(drawn);
  assert.notEqual(drawn.surface, (await radioDrawing(driver)).surface, 'the light theme has its own surface colour');
  await closeWindow(windows.splice(windows.indexOf(light), 1)[0]);
});

test('file browsing: the places start in the working directory and list its files', async () => {
  const roots = await callWithEvents('GetFilePickerRoots', [], []);
  assert.equal(roots.result.ok, true);
  assert.equal(roots.result.cwd, workspace);
  const listing = await callWithEvents('ListDirectory', [roots.result.cwd], []);
  assert.equal(listing.result.ok, true, listing.result.error);
  const names = listing.result.entries.map((e) => e.name);
  assert.ok(names.includes('ridorivo'), names.join(', '));
  assert.ok(names.includes('system_list.txt'), names.join(', '));
  const missing = await callWithEvents('ListDirectory', [path.join(workspace, 'no-such-folder')], []);
  assert.equal(missing.result.ok, false);
  assert.ok(missing.result.error.length > 0);
});

/** Whether something accepts connections on 127.0.0.1:port within `ms`. */
async function listening(port, ms) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    const ok = await new Promise((resolve) => {
      const socket = connect(port, '127.0.0.1');
      socket.once('connect', () => {
        socket.destroy();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
    if (ok) return true;
    await new Promise((r) => setTimeout(r, 200));
  }
  return false;
}

// Only the command line opens the window to automation: the environment variable
// that makes WebKit listen for an inspector is ignored without --automation.
test('without --automation the window opens no inspector server, with it it does', async () => {
  for (const automation of [false, true]) {
    const port = await freePort();
    const home = path.join(workspace, `home-inspector-${automation}`);
    const app = spawn(appBinary, [...(automation ? ['--automation'] : []), '--workdir', workspace], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'),
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}` },
      stdio: 'ignore',
    });
    try {
      // Long enough for the window and its web process to be up in both cases.
      assert.equal(await listening(port, automation ? 15000 : 5000), automation, `automation ${automation}`);
    } finally {
      const exited = new Promise((r) => app.once('exit', r));
      app.kill('SIGTERM');
      await within(5000, exited);
      if (app.exitCode === null && app.signalCode === null) app.kill('SIGKILL');
    }
  }
});
