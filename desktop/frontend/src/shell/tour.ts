// The guided tour: four steps over a shaded page with a cut-out around the
// step's targets, a card with the text and a line between them.
import { html, nothing, render, svg } from 'lit-html';
import { pushLayer } from '../ui/layers';
import { focusLost, focusScreenHeading } from '../ui/focus';
import { readLocal, writeLocal } from '../ui/storage';
import { CUTOUT_PAD, inflate, layoutTour, roundedRectPath, shadePath, unionRect, type Rect, type TourLayout } from './tour-geometry';

export const TOUR_STORAGE_KEY = 'orvik-gui-tour-v1-complete';

interface TourStep {
  targets: string[];
  title: string;
  body: string;
}

export const TOUR_STEPS: readonly TourStep[] = [
  {
    targets: [],
    title: 'Welcome to Orvik Service GUI',
    body: 'This application updates firmware and sanitizes system data. For your first run, start with Wizard. You can skip this tour anytime and replay it from Take a tour in the sidebar.',
  },
  {
    targets: ['nav-wizard', 'nav-rc-setting', 'nav-backend-access', 'nav-bundlesync', 'nav-remote-update', 'nav-local-update', 'nav-secure-erase'],
    title: 'Two ways to work',
    body: 'Wizard walks you through setup step by step. After you are familiar with the workflow, use the other tabs for direct access to BundleSync, Remote Update, Local Update, System/Data Sanitization, RC Setting, and Backend Access.',
  },
  {
    targets: ['connection'],
    title: 'Before you start',
    body: 'Most operations need an RC configuration file. On-Prem workflows also require backend login. The footer shows connection status and your signed-in account when connected. Wizard will guide you when login is required.',
  },
  {
    targets: ['page-home', 'page-help'],
    title: 'If you need help',
    body: 'Home returns to the first step of the current workflow. Help explains the current page and its rules. Progress shows where you are in the workflow.',
  },
];

interface Running {
  steps: TourStep[];
  index: number;
  returnFocus: HTMLElement | null;
  overlay: HTMLElement;
  end: () => void;
  relayout: () => void;
}

let running: Running | null = null;

export function isTourShowing(): boolean {
  return running !== null;
}

function targetsOf(step: TourStep): HTMLElement[] {
  return step.targets.flatMap((t) =>
    Array.from(document.querySelectorAll<HTMLElement>(`[data-tour="${t}"]`)).filter((el) => el.getClientRects().length > 0),
  );
}

function rectOf(el: Element): Rect {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

/** Starts the tour unless it is showing, or (when not forced) was completed before. */
export function startTour(force: boolean): void {
  if (running) return;
  if (!force && readLocal(TOUR_STORAGE_KEY) === '1') return;
  const steps = TOUR_STEPS.filter((s) => s.targets.length === 0 || targetsOf(s).length > 0);
  if (steps.length === 0) return;

  const overlay = document.createElement('div');
  overlay.className = 'tour';
  overlay.setAttribute('data-testid', 'tour');
  document.body.appendChild(overlay);
  const mainPane = document.getElementById('main-pane');
  const onResize = () => running?.relayout();

  const state: Running = {
    steps,
    index: 0,
    returnFocus: document.activeElement instanceof HTMLElement ? document.activeElement : null,
    overlay,
    end: () => {
      writeLocal(TOUR_STORAGE_KEY, '1');
      popLayer();
      window.removeEventListener('resize', onResize);
      mainPane?.removeEventListener('scroll', onResize);
      render(nothing, overlay);
      overlay.remove();
      running = null;
      const back = state.returnFocus;
      // Started at launch, the tour has no control to go back to: the screen's heading takes the focus.
      if (back && !focusLost(back)) back.focus();
      else focusScreenHeading(document.getElementById('main-pane') ?? document.body);
    },
    relayout: () => draw(false),
  };
  running = state;

  const next = () => {
    if (state.index >= state.steps.length - 1) state.end();
    else {
      state.index++;
      draw(true);
    }
  };
  const back = () => {
    if (state.index > 0) {
      state.index--;
      draw(true);
    }
  };

  const popLayer = pushLayer({
    container: overlay,
    onKey: (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        state.end();
      } else if (e.key === 'ArrowRight') {
        e.preventDefault();
        next();
      } else if (e.key === 'ArrowLeft') {
        e.preventDefault();
        back();
      } else if (e.key === 'Enter' && !(e.target instanceof HTMLButtonElement)) {
        e.preventDefault();
        next();
      }
    },
  });

  let layout: TourLayout = { card: { x: 0, y: 0 }, radius: 0, line: null };
  let hole: Rect | null = null;

  const template = () => {
    const step = state.steps[state.index]!;
    const view = { width: window.innerWidth, height: window.innerHeight };
    const last = state.index === state.steps.length - 1;
    return html`<svg class="tour__shade" width=${view.width} height=${view.height} aria-hidden="true">
        <path d=${shadePath(view, hole, layout.radius)} class="tour__shade-fill" fill-rule="evenodd"></path>
        ${hole ? svg`<path class="tour__ring" d=${roundedRectPath(hole, layout.radius)} fill="none"></path>` : nothing}
        ${layout.line
          ? svg`<line class="tour__line" x1=${layout.line.from.x} y1=${layout.line.from.y} x2=${layout.line.to.x} y2=${layout.line.to.y}></line>
              <circle class="tour__dot" cx=${layout.line.from.x} cy=${layout.line.from.y} r="4"></circle>`
          : nothing}
      </svg>
      <div class="tour__card" role="dialog" aria-modal="true" aria-labelledby="tour-title" aria-describedby="tour-body"
        style="left:${layout.card.x}px;top:${layout.card.y}px" data-testid="tour-card">
        <p class="tour__count" data-testid="tour-count">Step ${state.index + 1} of ${state.steps.length}</p>
        <h2 class="tour__title" id="tour-title">${step.title}</h2>
        <p class="sr-only" role="status" data-testid="tour-said">${`Step ${state.index + 1} of ${state.steps.length}: ${step.title}`}</p>
        <p class="tour__body" id="tour-body">${step.body}</p>
        <div class="tour__buttons">
          <button type="button" class="btn btn--ghost" data-testid="tour-skip" @click=${() => state.end()}>Skip</button>
          <span class="tour__spacer"></span>
          <button type="button" class="btn" data-testid="tour-back" ?disabled=${state.index === 0} @click=${back}>Back</button>
          <button type="button" class="btn btn--primary" data-testid="tour-next" @click=${next}>${last ? 'Finish' : 'Next'}</button>
        </div>
      </div>`;
  };

  const draw = (focusNext: boolean) => {
    if (running !== state) return;
    const step = state.steps[state.index]!;
    const union = unionRect(targetsOf(step).map(rectOf));
    hole = union ? inflate(union, CUTOUT_PAD) : null;
    render(template(), overlay);
    const card = overlay.querySelector<HTMLElement>('.tour__card')!;
    const style = step.targets.includes('page-home') || step.targets.includes('page-help') ? 'vertical' : 'side';
    layout = layoutTour(
      hole,
      style,
      { width: card.offsetWidth, height: card.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
    );
    render(template(), overlay);
    if (focusNext) overlay.querySelector<HTMLElement>('[data-testid="tour-next"]')?.focus();
  };

  window.addEventListener('resize', onResize);
  mainPane?.addEventListener('scroll', onResize);
  draw(true);
}
