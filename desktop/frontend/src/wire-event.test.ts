import { describe, expect, it } from 'vitest';
import { decodeMessage } from './wire-event';

describe('decodeMessage', () => {
  it.each([
    ['a JSON event', '{"seq":1,"name":"a","args":[1,"x"]}', { seq: 1, name: 'a', args: [1, 'x'] }],
    ['a JSON piece', '{"seq":2,"name":"o","base":1,"append":"p\\r\\n"}', { seq: 2, name: 'o', base: 1, append: 'p\r\n' }],
    ['a raw whole text', '{"seq":3,"name":"o"}\nline 1\n\n  "two" \\n\n', { seq: 3, name: 'o', args: ['line 1\n\n  "two" \\n\n'] }],
    ['a raw piece', '{"seq":4,"name":"o","base":3}\nmore {"seq":9}\n', { seq: 4, name: 'o', base: 3, append: 'more {"seq":9}\n' }],
    ['a raw empty text', '{"seq":5,"name":"o"}\n', { seq: 5, name: 'o', args: [''] }],
  ])('reads %s', (_, raw, event) => {
    expect(decodeMessage(raw)).toEqual(event);
  });

  it.each([
    ['text that is no JSON', 'hello'],
    ['a header that is no JSON', 'line\nmore'],
    ['a header without a name', '{"seq":1}\ntext'],
    ['a header that is not an object', 'null\ntext'],
  ])('refuses %s', (_, raw) => {
    expect(decodeMessage(raw)).toBeUndefined();
  });
});
