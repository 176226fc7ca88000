import { describe, expect, it } from 'vitest';
import { dayBefore, disksWithSerial, reportFileName, runLightKind, shownTime, type RunRecord } from './model';

describe('history model', () => {
  it.each([
    ['2026-12-18T00:41:07Z', '2026-12-18 00:41:07 UTC'],
    ['', ''],
    ['yesterday', 'yesterday'],
  ])('shows %j as %j', (iso, want) => {
    expect(shownTime(iso)).toBe(want);
  });

  it.each([
    [{ operation: 'secure-erase', startedAt: '2026-12-18T00:41:07Z' }, 'html', 'secure-erase-certificate-20261218-004107.html'],
    [{ operation: 'decommission', startedAt: '2026-12-18T00:41:07Z' }, 'pdf', 'decommission-certificate-20261218-004107.pdf'],
    [{ operation: 'disk-list', startedAt: '2026-12-18T00:41:07Z' }, 'json', 'disk-list-report-20261218-004107.json'],
    [{ operation: 'bundle-sync', startedAt: '2026-12-18T00:41:07Z' }, 'html', 'bundle-sync-report-20261218-004107.html'],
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

  it.each([
    ['2026-12-01', '2026-11-30'],
    ['2026-01-01', '2025-12-31'],
    ['2024-03-01', '2024-02-29'],
    ['2026-13-01', ''],
    ['', ''],
    ['2026-12-01T00:00:00Z', ''],
  ])('the day before %j is %j', (day, want) => {
    expect(dayBefore(day)).toBe(want);
  });

  it('finds the disks of a serial number in every run, any case', () => {
    const run = (id: string, serials: string[]): RunRecord => ({
      id, operation: 'secure-erase', startedAt: '', endedAt: '', result: 'ok', severity: 'success',
      disks: serials.map((s, i) => ({ target: 'h', diskName: `/dev/sd${i}`, serialNumber: s })),
    });
    const found = disksWithSerial([run('new', ['S1', 's698362']), run('old', ['S698362', 'S6983620'])], ' S698362 ');
    expect(found.map((f) => [f.run.id, f.disk.diskName])).toEqual([['new', '/dev/sd1'], ['old', '/dev/sd0']]);
    expect(disksWithSerial([run('x', ['S1'])], '')).toEqual([]);
  });
});
