// The error card and its page-wide behaviour (toggling and drawing attention).
// A card is recognised across redraws by its key and the fingerprint of what it
// shows: the same failure keeps the open state the user gave it.
import { html, nothing, type TemplateResult } from 'lit-html';
import type { DirectiveResult } from 'lit-html/directive.js';
import { keyed } from 'lit-html/directives/keyed.js';
import { live } from 'lit-html/directives/live.js';
import { backendLoginButton, isBackendLoginMessage } from './backend-login';
import {
  cardActions,
  cardErrors,
  cardKey,
  cardVariant,
  fingerprint,
  headline,
  httpBadge,
  rawPlacement,
  titleText,
  type ErrorCardOptions,
} from './error-card-model';
import { hash32 } from './error-card-model';
import { icons } from './icons';
import type { OperationError } from './types';

export type { ErrorCardOptions } from './error-card-model';

const str = (v: unknown): string => (v === undefined || v === null ? '' : String(v).trim());

function findCard(key: string): HTMLElement | null {
  for (const el of document.querySelectorAll<HTMLElement>('.error-card[data-card-key]')) {
    if (el.dataset['cardKey'] === key) return el;
  }
  return null;
}

function variantIcon(variant: string): TemplateResult {
  return variant === 'info' ? icons.info() : variant === 'warning' ? icons.warning() : icons.error();
}

function suggested(e: OperationError): TemplateResult | typeof nothing {
  let instruction = str(e.instruction);
  // A backend's answer often carries its instruction in the message too: said once.
  if (instruction && `${headline(e)} ${str(e.message)}`.includes(instruction)) instruction = '';
  const login = isBackendLoginMessage(`${str(e.message)} ${instruction}`);
  if (!instruction && !login) return nothing;
  return html`<div class="error-card__action">
    <h4 class="error-card__action-title">Suggested action</h4>
    ${instruction ? html`<p class="error-card__instruction">${instruction}</p>` : nothing}
    ${login ? backendLoginButton() : nothing}
  </div>`;
}

/** An error card for the given errors; nothing when there is no error. */
export function errorCard(o: ErrorCardOptions): DirectiveResult | typeof nothing {
  const errors = cardErrors(o);
  if (errors.length === 0) return nothing;
  const variant = cardVariant(o, errors);
  const info = variant === 'info';
  const key = cardKey(o);
  const title = str(o.title);
  const raw = o.rawOutput ?? '';
  const showDetails = rawPlacement(o) === 'card' && str(raw) !== '';
  const details = showDetails ? raw : '';
  const fp = fingerprint(variant, title, errors, details, showDetails);

  const existing = findCard(key);
  const same = existing !== null && existing.dataset['cardFp'] === fp;
  const open = same ? existing.dataset['open'] === 'true' : !!o.expanded;
  const animate = !same;

  const single = errors.length === 1 ? errors[0]! : null;
  let header: TemplateResult;
  if (single) {
    const head = info ? '' : headline(single);
    const badge = httpBadge(single);
    const message = str(single.message);
    const fallback = info ? title || message || titleText(single) : head || message || titleText(single);
    header = html`<span class="error-card__texts">
      ${head ? html`<span class="error-card__headline">${head}</span>` : nothing}
      ${badge ? html`<span class="badge badge--http" data-testid="http-badge">${badge}</span>` : nothing}
      ${message ? html`<span class="error-card__message">${message}</span>` : nothing}
      ${!head && !message ? html`<span class="error-card__headline">${fallback}</span>` : nothing}
    </span>`;
  } else {
    header = html`<span class="error-card__texts">
      <span class="error-card__headline">${title || titleText(errors[0]!)}</span>
      <span class="error-card__count">${errors.length} issues</span>
    </span>`;
  }

  const blocks = errors.map((e) => {
    const parts: TemplateResult[] = [];
    if (!single) {
      const head = info ? '' : headline(e);
      const badge = httpBadge(e);
      const message = str(e.message);
      if (head) parts.push(html`<p class="error-card__headline">${head}</p>`);
      if (badge) parts.push(html`<p><span class="badge badge--http">${badge}</span></p>`);
      if (message) parts.push(html`<p class="error-card__message">${message}</p>`);
    }
    const action = suggested(e);
    if (action !== nothing) parts.push(action);
    return parts;
  });
  const preamble = str(o.preamble);
  const hasBody = preamble !== '' || showDetails || blocks.some((b) => b.length > 0);
  const hash = hash32(key).toString(36);
  const bodyId = `ecb-${hash}-${fp}`;

  const body = html`<div class="error-card__body" id=${bodyId} ?hidden=${live(!open)}>
    ${preamble ? html`<p class="error-card__preamble">${preamble}</p>` : nothing}
    ${blocks.filter((b) => b.length > 0).map((b, i) => html`${i > 0 ? html`<hr class="error-card__rule" />` : nothing}<div class="error-card__block">${b}</div>`)}
    ${showDetails
      ? html`<details class="error-card__details"><summary>Technical details</summary><pre class="mono">${details}</pre></details>`
      : nothing}
  </div>`;

  // Outside the collapsible body, so the way out of a failure shows on a closed card too.
  const actions = cardActions(o);
  const onAction = o.onAction;
  const footer =
    actions.length > 0 && onAction
      ? html`<div class="error-card__actions" data-testid="card-actions">
          ${actions.map(
            (a, i) => html`<button type="button" class="btn btn--small ${i === 0 ? 'btn--primary' : ''}"
              data-card-action=${a.id} @click=${() => onAction(a.id)}>${a.label}</button>`,
          )}
        </div>`
      : nothing;

  const headInner = html`<span class="error-card__icon">${variantIcon(variant)}</span>${header}`;

  return keyed(
    fp,
    html`<section class="error-card error-card--${variant} ${animate ? 'is-entering' : ''}"
      data-card-key=${key} data-card-fp=${fp} data-variant=${variant} data-open=${live(String(open))}
      data-testid=${o.testId ?? nothing} tabindex="-1"
      role=${animate && !info ? 'alert' : 'group'} aria-label=${info ? 'Information' : variant === 'warning' ? 'Warning' : 'Error'}>
      ${hasBody
        ? html`<button type="button" class="error-card__header" data-card-toggle aria-expanded=${live(String(open))}
            aria-controls=${bodyId}>${headInner}<span class="error-card__chevron">${icons.chevronDown()}</span></button>${body}`
        : html`<div class="error-card__header is-plain">${headInner}</div>`}
      ${footer}
    </section>`,
  );
}

function setOpen(card: HTMLElement, open: boolean): void {
  card.dataset['open'] = String(open);
  card.querySelector('[data-card-toggle]')?.setAttribute('aria-expanded', String(open));
  const body = card.querySelector<HTMLElement>('.error-card__body');
  if (body) body.hidden = !open;
}

export function prefersReducedMotion(): boolean {
  return window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
}

function drawAttention(card: HTMLElement): void {
  const reduced = prefersReducedMotion();
  card.scrollIntoView({ block: 'center', behavior: reduced ? 'auto' : 'smooth' });
  card.focus({ preventScroll: true });
  if (reduced) return;
  const header = card.querySelector<HTMLElement>('.error-card__header');
  if (!header) return;
  header.classList.remove('is-shaking');
  void header.offsetWidth;
  header.classList.add('is-shaking');
  header.addEventListener('animationend', () => header.classList.remove('is-shaking'), { once: true });
}

function cardsIn(node: Node): HTMLElement[] {
  if (!(node instanceof HTMLElement)) return [];
  const found = node.matches('.error-card') ? [node] : [];
  return found.concat(Array.from(node.querySelectorAll<HTMLElement>('.error-card')));
}

let installed = false;

/** Installs, once for the page, card toggling and attention for new error and warning cards. */
export function installErrorCardBehaviour(): void {
  if (installed) return;
  installed = true;
  document.addEventListener('click', (e) => {
    const toggle = e.target instanceof Element ? e.target.closest('[data-card-toggle]') : null;
    const card = toggle?.closest<HTMLElement>('.error-card');
    if (!card) return;
    setOpen(card, card.dataset['open'] !== 'true');
  });
  const observer = new MutationObserver((records) => {
    const added: HTMLElement[] = [];
    for (const r of records) r.addedNodes.forEach((n) => added.push(...cardsIn(n)));
    let target: HTMLElement | null = null;
    for (const card of added) {
      if (!card.isConnected || card.dataset['variant'] === 'info') continue;
      const twins = Array.from(document.querySelectorAll<HTMLElement>('.error-card')).filter(
        (c) => c !== card && c.dataset['cardKey'] === card.dataset['cardKey'] && c.dataset['cardFp'] === card.dataset['cardFp'],
      );
      if (twins.length > 0) continue;
      target ??= card;
    }
    if (target) drawAttention(target);
  });
  observer.observe(document.body, { childList: true, subtree: true });
}
