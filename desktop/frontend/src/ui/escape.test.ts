import { describe, expect, it } from 'vitest';
import { escapeAttr, escapeHtml } from './escape';

describe('escaping', () => {
  it.each([
    ['<b>bold</b>', '&lt;b&gt;bold&lt;/b&gt;', '&lt;b&gt;bold&lt;/b&gt;'],
    ['a & b', 'a &amp; b', 'a &amp; b'],
    ['say "hi"', 'say "hi"', 'say &quot;hi&quot;'],
    ['&amp;', '&amp;amp;', '&amp;amp;'],
    ['plain', 'plain', 'plain'],
  ])('%s', (input, text, attr) => {
    expect(escapeHtml(input)).toBe(text);
    expect(escapeAttr(input)).toBe(attr);
  });
});
