// Boot: checks the tool, installs the page-wide services, draws the shell and runs
// the screens' start-up loads.
import { html, render } from 'lit-html';
import { installErrorCardBehaviour } from '../ui/error-card';
import { call, errorText } from '../ui/facade';
import { afterPaint } from '../ui/frames';
import { installTooltips } from '../ui/tooltip';
import type { PrereqResult } from '../ui/types';
import { watchActiveRuns } from './active-runs';
import { runLoginChangeSubscribers, setLoginChangeListener } from './auth';
import { allScreens } from './screens';
import { markShellDrawn, startupPhase } from './startup-mark';
import { installTheme } from './theme';
import {
  attachShell,
  currentTab,
  installGotoTabLinks,
  readAuth,
  redrawShell,
  refreshFooter,
  renderShell,
  setRunNotice,
  setShellStatus,
} from './shell';

function failed(root: HTMLElement, e: unknown): void {
  render(html`<p class="boot-failure" data-testid="boot-failure" role="alert">Failed to start: ${errorText(e)}</p>`, root);
}

export async function boot(root: HTMLElement): Promise<void> {
  // Before anything is drawn, so no frame shows the other theme.
  installTheme();
  let prereq: PrereqResult;
  // The first frame needs both answers, and the login state does not depend on
  // the tool check: both questions go out at once, so the start waits for one
  // round trip through the bridge instead of two. The order on screen stays:
  // nothing is drawn before the tool check has answered.
  const prereqAnswer = call<PrereqResult>('CheckPrerequisites');
  const auth = readAuth();
  try {
    prereq = await prereqAnswer;
    startupPhase('tool-checked');
  } catch (e) {
    failed(root, e);
    return;
  }
  try {
    // The page-wide behaviours are installed even when the tool is missing: the
    // screens are still mounted then, and their cards and links must work.
    installTooltips();
    installGotoTabLinks();
    installErrorCardBehaviour();
    attachShell(root);
    if (!prereq?.ok) {
      setShellStatus(prereq?.message ?? '', true);
      await renderShell(auth);
      markShellDrawn();
      return;
    }
    await renderShell(auth);
    startupPhase('shell-rendered');
    markShellDrawn();
    // The screens' loads (seven calls and the redraws their answers bring) wait for
    // the first frame: the shell shows first, and a screen shown before its load
    // answered draws again below. A window not shown yet draws no frames, so a
    // short timer stands in.
    await afterPaint(100);
    // A run started before this page loaded (a reload, another tab) is still going.
    watchActiveRuns((notice, runs) => setRunNotice(notice, runs));

    const failures: string[] = [];
    await Promise.all(
      allScreens()
        .filter((s) => s.load)
        .map(async (s) => {
          try {
            await s.load!();
          } catch (e) {
            if (!s.loadName) throw e;
            failures.push(`${s.loadName}: ${errorText(e)}`);
          }
          // A screen the user opened before its load answered draws again with
          // what it loaded (its lists, its remembered values).
          if (currentTab() === s.id) await redrawShell();
        }),
    );

    setLoginChangeListener(() => {
      void refreshFooter();
      runLoginChangeSubscribers();
    });

    if (failures.length > 0) {
      setShellStatus(failures.join('; '), true);
      await redrawShell();
    }
  } catch (e) {
    failed(root, e);
  }
}
