// End-to-end tests: Debian's Chromium, headless, against the browser host with
// the simulator in a temporary workspace. Run with `npm run e2e` in
// desktop/frontend (which provides @playwright/test); ORVIK_WEB_HOST and
// ORVIK_SIM name the binaries (default: build/ in the repository).
// Playwright gives every browser a fresh temporary profile (--user-data-dir).
import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: '.',
  testMatch: '**/*.spec.ts',
  timeout: 60_000,
  expect: { timeout: 10_000 },
  fullyParallel: false,
  workers: process.env.CI ? 2 : 3,
  retries: 0,
  reporter: [['list']],
  outputDir: process.env.ORVIK_E2E_OUT ?? '/tmp/orvik-e2e-results',
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1024, height: 768 },
    // The page follows the system's colour scheme; the suite runs in the dark
    // theme, and the specs about themes pick their own.
    colorScheme: 'dark',
    launchOptions: {
      executablePath: process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium',
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
    trace: 'off',
  },
});
