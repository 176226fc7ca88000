import { afterEach, describe, expect, it, vi } from 'vitest';
import { loginHint, loginWithRcCheck } from './login';

type Handler = (...args: unknown[]) => unknown;

function stubFacade(ops: Record<string, Handler>): { calls: Array<[string, unknown[]]> } {
  const calls: Array<[string, unknown[]]> = [];
  const App: Record<string, Handler> = {};
  for (const [name, fn] of Object.entries(ops)) {
    App[name] = async (...args: unknown[]) => {
      calls.push([name, args]);
      return fn(...args);
    };
  }
  vi.stubGlobal('window', { guiapp: { App } });
  return { calls };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('loginWithRcCheck', () => {
  it('never calls Login when the RC file is refused', async () => {
    const { calls } = stubFacade({
      ValidateRcFileSelection: () => 'Please make sure RC file ./x.xml exists.',
      Login: () => ({ ok: true, role: 'admin' }),
    });
    const out = await loginWithRcCheck('admin', 'pw', './x.xml');
    expect(out).toEqual({ ok: false, message: 'Please make sure RC file ./x.xml exists.', errors: [] });
    expect(calls.map(([op]) => op)).toEqual(['ValidateRcFileSelection']);
    expect(calls[0]![1]).toEqual(['open', './x.xml']);
  });

  it.each([
    ['the answer as given', { ok: true, role: 'user', message: 'Welcome.' }, { ok: true, message: 'Welcome.', role: 'user' }],
    ['a default success text', { ok: true, role: 'admin' }, { ok: true, message: 'Login successful.', role: 'admin' }],
    [
      'the failure and its cards',
      { ok: false, message: 'Failed to send http request.', errors: [{ message: 'HTTP 401' }] },
      { ok: false, message: 'Failed to send http request.', errors: [{ message: 'HTTP 401' }] },
    ],
    ['a default failure text', { ok: false }, { ok: false, message: 'Login failed', errors: [] }],
  ])('passes the typed values on and gives %s', async (_name, answer, expected) => {
    const { calls } = stubFacade({ ValidateRcFileSelection: () => '', Login: () => answer });
    expect(await loginWithRcCheck(' admin ', 'p w', 'rc.xml')).toEqual(expected);
    expect(calls[1]).toEqual(['Login', [{ username: ' admin ', password: 'p w', rcFile: 'rc.xml' }]]);
  });

  it('turns a thrown call into a failure with its text', async () => {
    stubFacade({
      ValidateRcFileSelection: () => '',
      Login: () => {
        throw new Error('bridge down');
      },
    });
    expect(await loginWithRcCheck('a', 'b', 'c')).toEqual({ ok: false, message: 'bridge down', errors: [] });
  });
});

describe('loginHint', () => {
  it.each([
    [true, 'ops', 'admin', 'Signed in as ops (admin)'],
    [false, 'ops', 'admin', 'Enter credentials and RC file path.'],
  ])('logged in %s', (loggedIn, user, role, expected) => {
    expect(loginHint(loggedIn, user, role)).toBe(expected);
  });
});
