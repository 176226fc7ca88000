// A wizard with recorded facade calls, events, dialogs and storage, for the unit tests.
import { Wizard, type Deps } from './frame';
import { FirmwareFlow } from './fw-flow';
import { SanitizeFlow } from './sanitize-flow';

type Answer = unknown | ((...args: unknown[]) => unknown);

export function wizardFixture(answers: Record<string, Answer> = {}, o: { confirm?: boolean; reportPath?: string } = {}) {
  const calls: Array<[string, unknown[]]> = [];
  // Every redraw asks for the login state, so those calls are counted apart and
  // never held: `calls` keeps the operations a test is about.
  let authCalls = 0;
  let redraws = 0;
  const log: string[] = [];
  const storage = new Map<string, string>();
  const listeners = new Map<string, (...a: unknown[]) => void>();
  const held: Array<() => void> = [];
  let hold = false;
  const base: Record<string, Answer> = { ValidateRcFileSelection: '', GetAuthState: { loggedIn: false, isAdmin: false } };
  const deps: Deps = {
    async call<T>(op: string, ...args: unknown[]): Promise<T> {
      if (op === 'GetAuthState') authCalls++;
      else calls.push([op, args]);
      if (hold && op !== 'GetAuthState') await new Promise<void>((r) => held.push(r));
      const a = op in answers ? answers[op] : base[op];
      if (a === undefined) throw new Error(`unexpected ${op}`);
      return (typeof a === 'function' ? (a as (...x: unknown[]) => unknown)(...args) : a) as T;
    },
    on(name, fn) {
      listeners.set(name, fn);
      return () => listeners.delete(name);
    },
    async confirm(message, c) {
      log.push(`confirm ${c.variant ?? 'default'} [${c.title}] ${message}`);
      return o.confirm ?? true;
    },
    lockNavigation: (kind) => {
      log.push(`lock ${kind}`);
      return log.length;
    },
    unlockNavigation: () => log.push('unlock'),
    goToTab: (tab) => log.push(`tab ${tab}`),
    startTour: () => log.push('tour'),
    store: {
      read: (k) => storage.get(k) ?? null,
      write: (k, v) => storage.set(k, v),
      remove: (k) => storage.delete(k),
    },
    pickFile: async () => undefined,
    pickReportFile: async (name) => {
      log.push(`pick report ${name}`);
      return o.reportPath;
    },
    editSystemList: async () => undefined,
    async notify(message, n) {
      log.push(`notify [${n.title}] ${message}`);
    },
    redraw: () => {
      redraws++;
    },
  };
  const wizard = new Wizard(deps);
  const sanitize = new SanitizeFlow(wizard);
  wizard.addFlow(sanitize);
  const firmware = new FirmwareFlow(wizard);
  wizard.addFlow(firmware);
  return {
    wizard,
    sanitize,
    firmware,
    deps,
    calls,
    log,
    storage,
    emit: (name: string, ...args: unknown[]) => listeners.get(name)?.(...args),
    hold: (on: boolean) => (hold = on),
    release: () => held.splice(0).forEach((r) => r()),
    opsCalled: () => calls.map(([op]) => op),
    authCalls: () => authCalls,
    redraws: () => redraws,
  };
}

export const tick = () => new Promise<void>((r) => setTimeout(r, 0));
