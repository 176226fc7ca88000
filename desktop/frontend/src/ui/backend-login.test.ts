import { describe, expect, it } from 'vitest';
import { isBackendLoginMessage } from './backend-login';

describe('isBackendLoginMessage', () => {
  it.each([
    ['You are Not Logged In.', true],
    ['Login required for the repository', true],
    ['Please login via Backend Access tab before using the On-Prem repository.', true],
    ['Backend Access: session expired', true],
    ['use BackendAccess to refresh your logged in state', true],
    ['Backend Access is unreachable', false],
    ['login failed: wrong password', false],
    ['session expired', false],
    ['', false],
  ])('%j -> %s', (text, expected) => {
    expect(isBackendLoginMessage(text)).toBe(expected);
  });
});
