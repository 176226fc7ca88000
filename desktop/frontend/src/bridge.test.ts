import { describe, expect, it } from 'vitest';
import { EventAssembler, OutputBatch, addressWithoutToken, restoreOutput, settle, type WireEvent } from './bridge';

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

describe('restoreOutput', () => {
  it('puts back the text of the event message the answer names, and only that one', () => {
    const a = new EventAssembler();
    a.accept({ seq: 1, name: 'run-output', args: ['line 1\n'] });
    a.accept({ seq: 2, name: 'run-output', base: 1, append: 'line 2\n' });
    const from = (name: string, seq: number) => ({ result: { ok: true, logFile: 'x.log' }, outputFrom: { name, seq } });
    expect(settle(restoreOutput(from('run-output', 2), a))).toEqual({ ok: true, logFile: 'x.log', output: 'line 1\nline 2\n' });
    // An older message, another event, or a malformed reference: the page does not hold that text.
    for (const answer of [from('run-output', 1), from('preview-output', 2), { result: { ok: true }, outputFrom: 'run-output' }]) {
      expect(() => settle(restoreOutput(answer, a))).toThrow('its output did not reach the page');
    }
    // Answers without the reference pass as they are.
    expect(settle(restoreOutput({ result: { ok: true, output: 'own' } }, a))).toEqual({ ok: true, output: 'own' });
    expect(() => settle(restoreOutput({ error: 'failed' }, a))).toThrow('failed');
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
  // A batch on a clock of the test's own: texts come in bursts, 1 ms apart.
  function fixture(listenerMs = 0) {
    const seen: [string, unknown[]][] = [];
    const runs: (() => void)[] = [];
    const clock = { t: 1000 };
    const assembler = new EventAssembler();
    const listener = (name: string, args: unknown[]): void => {
      seen.push([name, args]);
      clock.t += listenerMs;
    };
    const batch = new OutputBatch(listener, (run) => runs.push(run), () => clock.t);
    const send = (e: WireEvent): void => {
      clock.t += 1;
      const out = assembler.accept(e);
      if ('args' in out) batch.event(out.name, out.args);
    };
    return { seen, runs, clock, send };
  }

  it('hands over the newest text per event once per run, and keeps the order with other events', async () => {
    const { appendedPiece } = await import('./output-growth');
    const { seen, runs, send } = fixture();

    // The first text after a quiet spell goes at once; those close behind it wait for the run.
    send({ seq: 1, name: 'o', args: ['a\n'] });
    expect(seen).toEqual([['o', ['a\n']]]);
    expect(runs).toHaveLength(0);
    send({ seq: 2, name: 'o', base: 1, append: 'b\n' });
    send({ seq: 3, name: 'p', args: ['x'] });
    send({ seq: 4, name: 'o', base: 2, append: 'c\n' });
    expect(seen).toHaveLength(1);
    expect(runs).toHaveLength(1);
    runs[0]!();
    expect(seen.slice(1)).toEqual([['p', ['x']], ['o', ['a\nb\nc\n']]]);

    // A later piece extends the text shown, and a non-text event delivers the waiting text first.
    send({ seq: 5, name: 'o', base: 4, append: 'd\n' });
    send({ seq: 6, name: 'operation:finished', args: [7, true] });
    expect(seen.slice(3)).toEqual([['o', ['a\nb\nc\nd\n']], ['operation:finished', [7, true]]]);
    expect(appendedPiece('a\nb\nc\n', 'a\nb\nc\nd\n')).toBe('d\n');
    expect(runs).toHaveLength(2);
    runs[1]!();  // the run scheduled for d finds nothing left
    expect(seen).toHaveLength(5);
  });

  it('a text after a quiet spell is not held for a frame, whatever came before', () => {
    const { seen, runs, clock, send } = fixture();
    send({ seq: 1, name: 'o', args: ['a\n'] });
    send({ seq: 2, name: 'o', base: 1, append: 'b\n' });
    expect(runs).toHaveLength(1);
    runs[0]!();
    expect(seen).toEqual([['o', ['a\n']], ['o', ['a\nb\n']]]);
    clock.t += 10;  // within a frame of the last hand-over: waits
    send({ seq: 3, name: 'o', base: 2, append: 'c\n' });
    expect(seen).toHaveLength(2);
    runs[1]!();
    clock.t += 40;  // an idle stream: each text goes as it comes
    send({ seq: 4, name: 'o', base: 3, append: 'd\n' });
    expect(seen.at(-1)).toEqual(['o', ['a\nb\nc\nd\n']]);
    expect(runs).toHaveLength(2);
  });

  it('the time a slow listener takes is no quiet spell: the text right after it waits for a run', () => {
    const { seen, runs, send } = fixture(100);
    send({ seq: 1, name: 'o', args: ['a\n'] });
    send({ seq: 2, name: 'o', base: 1, append: 'b\n' });
    expect(seen).toEqual([['o', ['a\n']]]);
    expect(runs).toHaveLength(1);
  });
});
