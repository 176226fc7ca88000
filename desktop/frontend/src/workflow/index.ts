// The workflow view: a screen is a configuration handed to mountWorkflowView. The
// view's state lives per rootId for the page's lifetime, so a screen shows its last
// preview or result when the user returns to it.
import { render } from 'lit-html';
import { on } from '../bridge';
import { onLoginChanged } from '../shell/auth';
import { retryAfterBackendLogin } from '../shell/backend-gate';
import { lockNavigation, unlockNavigation } from '../shell/shell';
import { isBackendLoginMessage } from '../ui/backend-login';
import { confirmDialog } from '../ui/dialog';
import { call } from '../ui/facade';
import { pickSaveFile } from '../ui/file-picker';
import { FocusFollower } from '../ui/focus';
import { captureFollow, restoreFollow } from '../ui/live-output';
import { WorkflowEngine, type EngineServices } from './engine';
import { viewTemplate } from './render';
import type { Req, ViewApi, WorkflowConfig } from './types';

interface Mounted {
  engine: WorkflowEngine;
  root: HTMLElement | null;
  drawQueued: boolean;
  focus: FocusFollower;
  /** A redraw asked for while one runs (a field's change on blur as the step's fields are removed). */
  drawing: boolean;
  drawAgain: boolean;
}

const views = new Map<string, Mounted>();

function draw(m: Mounted): void {
  const root = m.root;
  if (!root || !root.isConnected) return;
  if (m.drawing) {
    m.drawAgain = true;
    return;
  }
  m.drawing = true;
  try {
    const follow = captureFollow(root);
    m.focus.draw(root, focusKey(m.engine), () => render(viewTemplate(m.engine), root));
    restoreFollow(root, follow);
  } finally {
    m.drawing = false;
  }
  if (m.drawAgain) {
    m.drawAgain = false;
    draw(m);
  }
}

/** What the view shows, as far as the focus goes: a new step, or a preview or run ending, moves it to the heading. */
function focusKey(e: WorkflowEngine): string {
  const s = e.s;
  const busy = s.previewInProgress || s.runInProgress ? 'busy' : 'idle';
  return `${s.step}:${s.step === 'form' ? e.currentFormStepId() : busy}`;
}

function services(m: Mounted): EngineServices {
  return {
    call,
    confirm: (message, o) => confirmDialog(message, o),
    lock: (tabId, kind) => lockNavigation(tabId, kind),
    unlock: (token) => unlockNavigation(token),
    on,
    retryAfterBackendLogin,
    isBackendLoginMessage,
    draw: () => draw(m),
    drawSoon: () => {
      if (m.drawQueued) return;
      m.drawQueued = true;
      requestAnimationFrame(() => {
        m.drawQueued = false;
        draw(m);
      });
    },
    mounted: () => !!m.root?.isConnected,
    pickReportFile: (name) => pickSaveFile('reportHtmlSave', name),
  };
}

/** Draws the view of config.rootId into root, reusing its state when it was mounted before. */
export function mountWorkflowView<R extends object>(root: HTMLElement, config: WorkflowConfig<R>): ViewApi<R> {
  const cfg = config as unknown as WorkflowConfig<Req>;
  let m = views.get(cfg.rootId);
  if (!m) {
    const fresh: Mounted = { engine: null as unknown as WorkflowEngine, root, drawQueued: false, focus: new FocusFollower(), drawing: false, drawAgain: false };
    fresh.engine = new WorkflowEngine(cfg, services(fresh));
    views.set(cfg.rootId, fresh);
    onLoginChanged(() => {
      if (fresh.root?.isConnected) void fresh.engine.loginRetry();
    });
    m = fresh;
  }
  m.root = root;
  m.engine.cfg = cfg;
  m.engine.subscribeStarted();
  cfg.normalizeReq?.(m.engine.s.req);
  draw(m);
  void m.engine.loginRetry();
  cfg.onMount?.(m.engine.view);
  return m.engine.view as unknown as ViewApi<R>;
}

export type * from './types';
export {
  previewLight,
  runLight,
  severityCounts,
  severityRank,
  type Counts,
  type Light,
  type LightKind,
  errorCardPlan,
  type CardPlan,
} from './model';
export {
  statusLight,
  lightOf,
  lightHeading,
  summaryCounts,
  severityBadge,
  targetTable,
  showTargetDetails,
  showLogFile,
  errorCards,
  selectedOptions,
  diskTable,
  NO_DISK_INFO,
  type SelectedOption,
  type TargetTableOptions,
} from './widgets';
