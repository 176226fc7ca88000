import { describe, expect, it } from 'vitest';
import { EventAssembler, OutputBatch, addressWithoutToken, settle, type WireEvent } from './bridge';

describe('EventAssembler', () => {
  it('rebuilds whole texts from appended pieces', () => {
    const a = new EventAssembler();
    const events: WireEvent[] = [
      { seq: 1, name: 'operation:started', args: [4, 'local-update:preview'] },
      { seq: 2, name: 'local-update:preview-output', args: ['line 1\n'] },
      { seq: 3, name: 'local-update:preview-output', base: 2, append: 'line 2\n' },
      { seq: 4, name: 'remote-update:run-output', args: ['x'] },
      { seq: 5, name: 'local-update:preview-output', base: 3, append: 'Ä€\n' },
      { seq: 6, name: 'local-update:preview-output', args: ['again\n'] },
      { seq: 7, name: 'local-update:preview-output', base: 6, append: 'more' },
    ];
    const seen = events.map((e) => a.accept(e));
    expect(seen).toEqual([
      { name: 'operation:started', args: [4, 'local-update:preview'] },
      { name: 'local-update:preview-output', args: ['line 1\n'] },
      { name: 'local-update:preview-output', args: ['line 1\nline 2\n'] },
      { name: 'remote-update:run-output', args: ['x'] },
      { name: 'local-update:preview-output', args: ['line 1\nline 2\nÄ€\n'] },
      { name: 'local-update:preview-output', args: ['again\n'] },
      { name: 'local-update:preview-output', args: ['again\nmore'] },
    ]);
  });

  it('reports a missed piece instead of showing a wrong text', () => {
    const a = new EventAssembler();
    a.accept({ seq: 1, name: 'o', args: ['a'] });
    expect(a.accept({ seq: 3, name: 'o', base: 2, append: 'c' })).toEqual({ gap: 'o' });
    // After a gap only a whole text is accepted again.
    expect(a.accept({ seq: 4, name: 'o', base: 3, append: 'd' })).toEqual({ gap: 'o' });
    expect(a.accept({ seq: 5, name: 'o', args: ['abcd'] })).toEqual({ name: 'o', args: ['abcd'] });
    a.reset();
    expect(a.accept({ seq: 6, name: 'o', base: 5, append: 'e' })).toEqual({ gap: 'o' });
  });
});

describe('settle', () => {
  it('returns results and throws errors', () => {
    expect(settle({ result: { ok: true } })).toEqual({ ok: true });
    expect(settle({ result: null })).toBeNull();
    expect(() => settle({ error: 'unknown operation: X' })).toThrow('unknown operation: X');
    expect(() => settle('nonsense')).toThrow('malformed answer');
  });
});

describe('addressWithoutToken', () => {
  it.each([
    ['http://127.0.0.1:8080/?token=abc', '/'],
    ['http://127.0.0.1:8080/index.html?token=abc#x', '/index.html#x'],
    ['http://127.0.0.1:8080/ui-lab/index.html?token=abc&view=cards', '/ui-lab/index.html?view=cards'],
    ['http://127.0.0.1:8080/?view=a&token=abc&token=def', '/?view=a'],
    ['http://127.0.0.1:8080/?view=a', '/?view=a'],
  ])('%s', (href, want) => {
    expect(addressWithoutToken(href)).toBe(want);
  });
});

describe('output growth', () => {
  it('records the texts built by appending, and forgets them on a whole text or a gap', async () => {
    const { appendedPiece, markShown } = await import('./output-growth');
    const grewFrom = (a: string, b: string): boolean => appendedPiece(a, b) !== undefined;
    const a = new EventAssembler();
    const first = a.accept({ seq: 1, name: 'o', args: ['one\n'] });
    markShown('o');
    const second = a.accept({ seq: 2, name: 'o', base: 1, append: 'two\n' });
    const t1 = (first as { args: string[] }).args[0]!;
    const t2 = (second as { args: string[] }).args[0]!;
    expect(appendedPiece(t1, t2)).toBe('two\n');
    expect(grewFrom('one\n', 'one\ntwo\n')).toBe(true);
    expect(grewFrom('', t2)).toBe(false);
    markShown('o');

    const third = a.accept({ seq: 3, name: 'o', base: 2, append: 'three\n' });
    const t3 = (third as { args: string[] }).args[0]!;
    expect(grewFrom(t2, t3)).toBe(true);
    expect(grewFrom(t1, t3)).toBe(false);  // a skipped step is not vouched for

    // Pieces that arrive before their text was shown extend the step from the shown text.
    const fourth = a.accept({ seq: 4, name: 'o', base: 3, append: 'four\n' });
    const t4 = (fourth as { args: string[] }).args[0]!;
    expect(appendedPiece(t2, t4)).toBe('three\nfour\n');
    expect(grewFrom(t3, t4)).toBe(false);  // t3 never reached a listener

    a.accept({ seq: 5, name: 'o', args: ['one\ntwo\nthree\nfour\n'] });
    expect(grewFrom(t4, 'one\ntwo\nthree\nfour\n')).toBe(false);
    a.accept({ seq: 6, name: 'o', base: 5, append: 'five\n' });
    a.accept({ seq: 8, name: 'o', base: 7, append: 'lost\n' });
    expect(grewFrom('one\ntwo\nthree\nfour\n', 'one\ntwo\nthree\nfour\nfive\n')).toBe(false);
  });
});

describe('OutputBatch', () => {
  it('hands over the newest text per event once per run, and keeps the order with other events', async () => {
    const { appendedPiece } = await import('./output-growth');
    const seen: [string, unknown[]][] = [];
    const runs: (() => void)[] = [];
    const assembler = new EventAssembler();
    const batch = new OutputBatch((name, args) => seen.push([name, args]), (run) => runs.push(run));
    const send = (e: WireEvent): void => {
      const out = assembler.accept(e);
      if ('args' in out) batch.event(out.name, out.args);
    };

    send({ seq: 1, name: 'o', args: ['a\n'] });
    send({ seq: 2, name: 'o', base: 1, append: 'b\n' });
    send({ seq: 3, name: 'p', args: ['x'] });
    send({ seq: 4, name: 'o', base: 2, append: 'c\n' });
    expect(seen).toEqual([]);
    expect(runs).toHaveLength(1);
    runs[0]!();
    expect(seen).toEqual([['p', ['x']], ['o', ['a\nb\nc\n']]]);

    // A later piece extends the text shown, and a non-text event delivers the waiting text first.
    send({ seq: 5, name: 'o', base: 4, append: 'd\n' });
    send({ seq: 6, name: 'operation:finished', args: [7, true] });
    expect(seen.slice(2)).toEqual([['o', ['a\nb\nc\nd\n']], ['operation:finished', [7, true]]]);
    expect(appendedPiece('a\nb\nc\n', 'a\nb\nc\nd\n')).toBe('d\n');
    expect(runs).toHaveLength(2);
    runs[1]!();  // the run scheduled for d finds nothing left
    expect(seen).toHaveLength(4);
  });
});
