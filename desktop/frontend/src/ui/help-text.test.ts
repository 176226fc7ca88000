import { describe, expect, it } from 'vitest';
import { parseHelpText } from './help-text';

describe('parseHelpText', () => {
  it('turns a colon line and dash lines into a heading and one list', () => {
    expect(parseHelpText('Steps:\n- first\n- second\n')).toEqual([
      { kind: 'heading', text: 'Steps' },
      { kind: 'list', items: ['first', 'second'] },
    ]);
  });

  it('splits paragraphs at blank lines, trims lines and drops empty ones', () => {
    expect(parseHelpText('  one  \n\n   \n two\n  three \n\n- a\n\n- b')).toEqual([
      { kind: 'paragraph', text: 'one' },
      { kind: 'paragraph', text: 'two' },
      { kind: 'paragraph', text: 'three' },
      { kind: 'list', items: ['a'] },
      { kind: 'list', items: ['b'] },
    ]);
  });

  it('breaks a list at a plain line and keeps markup as text', () => {
    expect(parseHelpText('- a\nplain <b>x</b>\n- b\n-not an item')).toEqual([
      { kind: 'list', items: ['a'] },
      { kind: 'paragraph', text: 'plain <b>x</b>' },
      { kind: 'list', items: ['b'] },
      { kind: 'paragraph', text: '-not an item' },
    ]);
  });

  it('gives nothing for an empty text', () => {
    expect(parseHelpText('')).toEqual([]);
  });
});
