// Tooltips are attributes on the element (data-tooltip, -placement, -align); one
// floating element, installed once, shows the text on hover and keyboard focus, so
// no container's overflow can clip it.
import { noChange } from 'lit-html';
import { Directive, directive, PartType, type ElementPart, type PartInfo } from 'lit-html/directive.js';

export type TooltipPlacement = 'bottom' | 'top';
export type TooltipAlign = 'center' | 'start' | 'end';

class TooltipDirective extends Directive {
  constructor(info: PartInfo) {
    super(info);
    if (info.type !== PartType.ELEMENT) throw new Error('tooltip() must be used on an element');
  }

  render(_text: string, _placement?: TooltipPlacement, _align?: TooltipAlign): unknown {
    return noChange;
  }

  override update(part: ElementPart, [text, placement, align]: Parameters<this['render']>): unknown {
    applyTooltip(part.element, text, placement, align);
    return noChange;
  }
}

/** Element directive: `<button ${tooltip('Help')}>`. An empty text gives no tooltip. */
export const tooltip = directive(TooltipDirective);

export function applyTooltip(
  el: Element,
  text: string,
  placement: TooltipPlacement = 'bottom',
  align: TooltipAlign = 'center',
): void {
  if (!text) {
    el.removeAttribute('data-tooltip');
    el.removeAttribute('data-tooltip-placement');
    el.removeAttribute('data-tooltip-align');
    return;
  }
  el.setAttribute('data-tooltip', text);
  el.setAttribute('data-tooltip-placement', placement);
  el.setAttribute('data-tooltip-align', align);
}

let installed = false;

/** Installs the page's one floating tooltip. */
export function installTooltips(): void {
  if (installed) return;
  installed = true;
  const tip = document.createElement('div');
  tip.className = 'tooltip';
  tip.setAttribute('role', 'tooltip');
  tip.id = 'page-tooltip';
  tip.hidden = true;
  document.body.appendChild(tip);
  let owner: HTMLElement | null = null;

  const hide = () => {
    if (owner) owner.removeAttribute('aria-describedby');
    owner = null;
    tip.hidden = true;
  };
  const show = (el: HTMLElement) => {
    const text = el.getAttribute('data-tooltip');
    if (!text || !el.isConnected) return hide();
    if (owner && owner !== el) owner.removeAttribute('aria-describedby');
    owner = el;
    tip.textContent = text;
    tip.hidden = false;
    el.setAttribute('aria-describedby', tip.id);
    place(el);
  };
  const place = (el: HTMLElement) => {
    const r = el.getBoundingClientRect();
    const t = tip.getBoundingClientRect();
    const placement = el.getAttribute('data-tooltip-placement') === 'top' ? 'top' : 'bottom';
    const align = el.getAttribute('data-tooltip-align') ?? 'center';
    let left = align === 'start' ? r.left : align === 'end' ? r.right - t.width : r.left + (r.width - t.width) / 2;
    let top = placement === 'top' ? r.top - t.height - 8 : r.bottom + 8;
    if (top + t.height > window.innerHeight - 4) top = r.top - t.height - 8;
    if (top < 4) top = r.bottom + 8;
    left = Math.max(4, Math.min(left, window.innerWidth - t.width - 4));
    tip.style.left = `${Math.round(left)}px`;
    tip.style.top = `${Math.round(top)}px`;
  };
  const ownerOf = (target: EventTarget | null) =>
    target instanceof Element ? (target.closest('[data-tooltip]') as HTMLElement | null) : null;

  document.addEventListener('mouseover', (e) => {
    const el = ownerOf(e.target);
    if (el) show(el);
    else if (owner && document.activeElement !== owner) hide();
  });
  document.addEventListener('focusin', (e) => {
    const el = ownerOf(e.target);
    if (el && el.matches(':focus-visible')) show(el);
    else hide();
  });
  document.addEventListener('focusout', () => hide());
  document.addEventListener('pointerdown', () => hide(), true);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && owner) hide();
  }, true);
  window.addEventListener('scroll', () => hide(), true);
}
