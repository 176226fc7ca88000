import { describe, expect, it } from 'vitest';
import { reportFileName, runLightKind, shownTime } from './model';

describe('history model', () => {
  it.each([
    ['2026-12-18T00:41:07Z', '2026-12-18 00:41:07 UTC'],
    ['', ''],
    ['yesterday', 'yesterday'],
  ])('shows %j as %j', (iso, want) => {
    expect(shownTime(iso)).toBe(want);
  });

  it.each([
    [{ operation: 'secure-erase', startedAt: '2026-12-18T00:41:07Z' }, 'html', 'secure-erase-report-20261218-004107.html'],
    [{ operation: '../x/..', startedAt: '' }, 'json', 'x-report.json'],
    [{ operation: '', startedAt: 'bad' }, 'json', 'run-report.json'],
  ] as const)('names the report of %j', (r, format, want) => {
    expect(reportFileName(r, format)).toBe(want);
  });

  it.each([
    ['ok', 'success', 'success'],
    ['ok', 'warning', 'warning'],
    ['failed', 'success', 'error'],
    ['failed', 'error', 'error'],
    ['cancelled', 'error', 'warning'],
  ] as const)('a %s run of severity %s shows %s', (result, severity, want) => {
    expect(runLightKind({ result, severity })).toBe(want);
  });
});
