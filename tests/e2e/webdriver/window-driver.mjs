// The desktop window under WebKitWebDriver, as the window's tests and screenshot
// scripts start it: the driver on a free loopback port, with a private home (no
// stored tour state, no download folders of this machine), starting
// orvik-service-gui --automation --workdir <workspace>.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const require = createRequire(path.join(repo, 'desktop/frontend/package.json'));
const { Capabilities, WebDriver } = require('selenium-webdriver');
const http = require('selenium-webdriver/http');

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url) {
  for (let i = 0; i < 100; i++) {
    try {
      const res = await fetch(`${url}/status`);
      if (res.ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

/**
 * Starts the driver and a session of the window; answers `{driver, driverProcess}`.
 * The window inherits the driver's environment, `env` added to it.
 */
export async function startWindow({ appBinary, driverBinary, workspace, home, env = {} }) {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const driverProcess = spawn(driverBinary, [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      ...env,
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  await waitForDriver(url);
  const caps = new Capabilities({
    'webkitgtk:browserOptions': { binary: appBinary, args: ['--automation', '--workdir', workspace] },
  });
  const driver = await WebDriver.createSession(new http.Executor(new http.HttpClient(url)), caps);
  return { driver, driverProcess };
}
