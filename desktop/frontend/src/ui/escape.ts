// lit-html text bindings escape by construction; these helpers serve the few
// places that must build markup or attribute text by hand.

const TEXT_ENTITIES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };

/** Escapes "&", "<" and ">" for text content. */
export function escapeHtml(text: string): string {
  return String(text ?? '').replace(/[&<>]/g, (c) => TEXT_ENTITIES[c] ?? c);
}

/** Escapes text for a double-quoted attribute value. */
export function escapeAttr(text: string): string {
  return escapeHtml(text).replace(/"/g, '&quot;');
}
