// A browser host per test over a workspace with the demo's accounts and RC files,
// whose simulator records every argument vector it receives.
import { copyFile, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Page } from '@playwright/test';
import { startHost, type HostRun } from '../ui-lab/fixtures';

const demo = path.resolve(__dirname, '../../../demo');

export interface Workspace extends HostRun {
  /** Plays a scenario in the simulator's next runs. */
  scenario(words: string): Promise<void>;
  /** Argument vectors the simulator received so far (secret values masked). */
  recorded(): Promise<string[][]>;
  file(name: string): string;
}

/** RC file of an on-premises repository (proxy source) whose Gitea option passes the "_script" check. */
export const ON_PREM_RC = `<OrvikServiceConfig xmlns="ridorivo">
  <CommandCfg><UpdateCommon><RepositorySourceId>1</RepositorySourceId></UpdateCommon></CommandCfg>
  <RepositoryCfg><Source>
    <Option ID="0" name="gitea"><URL>https://gitea.kelmaran.example/ridorivo</URL><Service>firmware</Service><Username>demo_script</Username></Option>
    <Option ID="1" name="backend proxy server"><URL></URL></Option>
  </Source></RepositoryCfg>
</OrvikServiceConfig>
`;

export async function startWorkspace(scenario = ''): Promise<Workspace> {
  const saved = { record: process.env['RIDORIVO_SIM_RECORD'], scenario: process.env['RIDORIVO_SIM_SCENARIO'] };
  // The host passes its environment on to the tool: set the record file for this host only.
  const recordName = 'argv-record.jsonl';
  let host: HostRun;
  try {
    process.env['RIDORIVO_SIM_RECORD'] = recordName;
    // Without a scenario the simulator reads ridorivo-sim.scenario in the workspace.
    if (scenario) process.env['RIDORIVO_SIM_SCENARIO'] = scenario;
    else delete process.env['RIDORIVO_SIM_SCENARIO'];
    host = await startHost({ withTool: true });
  } finally {
    for (const [key, value] of [['RIDORIVO_SIM_RECORD', saved.record], ['RIDORIVO_SIM_SCENARIO', saved.scenario]] as const) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
  const file = (name: string) => path.join(host.workspace, name);
  for (const name of ['orviksvcrc.xml', 'bundlesync-orviksvcrc.xml', 'ridorivo-sim-users.json']) {
    await copyFile(path.join(demo, name), file(name));
  }
  await writeFile(file('onprem-orviksvcrc.xml'), ON_PREM_RC);
  return {
    ...host,
    file,
    scenario: (words) => writeFile(file('ridorivo-sim.scenario'), `${words}\n`),
    async recorded() {
      let text = '';
      try {
        text = await readFile(file(recordName), 'utf8');
      } catch {
        return [];
      }
      return text
        .split('\n')
        .filter((l) => l.trim() !== '')
        .map((l) => JSON.parse(l) as string[]);
    },
  };
}

/** The tour is marked complete, then the page opens on the given tab. */
export async function openTab(page: Page, ws: Workspace, tab: string): Promise<void> {
  await page.addInitScript(() => window.localStorage.setItem('orvik-gui-tour-v1-complete', '1'));
  await page.goto(ws.url);
  await page.getByTestId(`nav-${tab}`).click();
}

/** The demo accounts of the README. */
export const ADMIN = { user: 'admin', password: 'demo-admin' };
export const OPERATOR = { user: 'operator', password: 'demo-operator' };
