// A workflow engine with recorded page services, for the unit tests.
import { WorkflowEngine, type ConfirmRequest, type EngineServices } from './engine';
import type { PreviewResponse, Req, RunResponse, WorkflowConfig } from './types';

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(v: T): void;
  reject(e: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets pending promise callbacks run. */
export const settle = () => new Promise<void>((r) => setTimeout(r, 0));

export interface Harness {
  engine: WorkflowEngine;
  calls: { op: string; args: unknown[] }[];
  confirms: { message: string; o: ConfirmRequest }[];
  setConfirm(answer: boolean): void;
  callAnswers: Map<string, (args: unknown[]) => unknown>;
  emit(event: string, ...args: unknown[]): void;
  listenerCount(event: string): number;
  heldLock(): number;
  locksTaken: { tabId: string; kind: string }[];
  previews: Deferred<PreviewResponse>[];
  runs: Deferred<RunResponse>[];
  loginRetries: { rcPath: string; text: string }[];
}

/** A two-step configuration: an action step and a details step with a password. */
export function testConfig(patch: Partial<WorkflowConfig> = {}, h?: { previews: Deferred<PreviewResponse>[]; runs: Deferred<RunResponse>[] }): WorkflowConfig {
  return {
    rootId: 't',
    tabId: 'secure-erase',
    title: 'Test Flow',
    formSteps: [
      { id: 'action', label: 'Action' },
      { id: 'details', label: 'Details' },
    ],
    fields: [
      { id: 'erase', kind: 'radio', formStep: 'action', rerender: true, options: [{ value: 'false', label: 'List' }, { value: 'true', label: 'Erase' }] },
      { id: 'host', formStep: 'details' },
      { id: 'password', kind: 'password', formStep: 'details' },
      { id: 'overwrite', kind: 'checkbox', formStep: 'details', visible: (r) => r['erase'] !== true },
      { id: 'note', kind: 'html', formStep: 'details', visible: () => false, html: () => undefined as never },
    ],
    initial: { erase: false, host: '', password: '', overwrite: false, rcFile: './rc.xml' },
    previewOperationKey: 't:preview',
    previewOutputEvent: 't:preview-output',
    runOutputEvent: 't:run-output',
    buildPreview: () => {
      const d = deferred<PreviewResponse>();
      h?.previews.push(d);
      return d.promise;
    },
    run: () => {
      const d = deferred<RunResponse>();
      h?.runs.push(d);
      return d.promise;
    },
    ...patch,
  };
}

export function harness(patch: Partial<WorkflowConfig> = {}): Harness {
  const calls: Harness['calls'] = [];
  const confirms: Harness['confirms'] = [];
  const listeners = new Map<string, Set<(...a: unknown[]) => void>>();
  const callAnswers = new Map<string, (args: unknown[]) => unknown>();
  const locksTaken: Harness['locksTaken'] = [];
  const loginRetries: Harness['loginRetries'] = [];
  const previews: Deferred<PreviewResponse>[] = [];
  const runs: Deferred<RunResponse>[] = [];
  let confirmAnswer = true;
  let lockSeq = 0;
  let held = 0;
  const svc: EngineServices = {
    call: async <T>(op: string, ...args: unknown[]) => {
      calls.push({ op, args });
      const answer = callAnswers.get(op);
      return (answer ? answer(args) : { ok: true }) as T;
    },
    confirm: async (message, o) => {
      confirms.push({ message, o });
      return confirmAnswer;
    },
    lock: (tabId, kind) => {
      locksTaken.push({ tabId, kind });
      held = ++lockSeq;
      return held;
    },
    unlock: (token) => {
      if (token === held) held = 0;
    },
    on: (event, fn) => {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(fn);
      return () => set.delete(fn);
    },
    retryAfterBackendLogin: async (rcPath, text, clear) => {
      loginRetries.push({ rcPath, text });
      if (!/login/i.test(text)) return false;
      clear();
      return true;
    },
    isBackendLoginMessage: (t) => /login/i.test(t),
    draw: () => {},
    drawSoon: () => {},
    mounted: () => true,
  };
  const cfg = testConfig(patch, { previews, runs });
  const engine = new WorkflowEngine(cfg, svc);
  engine.subscribeStarted();
  return {
    engine,
    calls,
    confirms,
    setConfirm: (a) => (confirmAnswer = a),
    callAnswers,
    emit: (event, ...args) => listeners.get(event)?.forEach((fn) => fn(...args)),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    heldLock: () => held,
    locksTaken,
    previews,
    runs,
    loginRetries,
  };
}

export type { Req };
