// Version normalisation, the installer name, the postponement key and time, the check's
// decision and the progress arithmetic of the downloader.
import { beforeEach, describe, expect, it } from 'vitest';
import type { UpdateInfo } from '@/api/client-api';
import { installerName } from './installer-name';
import { FALLBACK_TOTAL_BYTES, ProgressMeter, expectedTotalBytes, megabytes } from './progress';
import { SNOOZE_MS, isUpdatePostponed, postponeUpdate } from './snooze';
import { decideUpdate } from './update-decision';
import { isSameVersion, normalizeVersion } from './version';

describe('version normalisation', () => {
  it.each([
    ['v1.0.26', '1.0.26'],
    ['V1.0.26 ', '1.0.26'],
    ['  v1.0.27', '1.0.27'],
    ['vv1.0', 'v1.0'],
    ['1.0.26', '1.0.26'],
    ['', ''],
    [undefined, ''],
    [26, ''],
  ])('%j → %j', (input, expected) => expect(normalizeVersion(input)).toBe(expected));

  it.each([
    ['v1.0.26', 'v1.0.26', true],
    ['V1.0.26 ', 'v1.0.26', true],
    ['v1.0.27', 'v1.0.26', false],
    ['', '', false],
    ['v', 'V', false],
  ])('%j and %j are the same: %s', (a, b, same) => expect(isSameVersion(a, b)).toBe(same));
});

describe('installer name', () => {
  it.each([
    ['http://127.0.0.1:8787/downloads/Zarvo-AI-Setup-1.0.27.exe', 'v1.0.27', false, 'Zarvo-AI-Setup-1.0.27.exe'],
    ['https://cdn.example/a/b/Zarvo.dmg?x=1', 'v1.0.27', true, 'Zarvo.dmg?x=1'],
    ['https://cdn.example/releases/', 'v1.0.27', true, 'Zarvo-AI-v1.0.27-arm64.dmg'],
    ['https://cdn.example/releases/', 'v1.0.27', false, 'Zarvo-AI-Setup-v1.0.27.exe'],
    ['', '1.2.3', false, 'Zarvo-AI-Setup-1.2.3.exe'],
  ])('%s → %s', (url, version, isMac, expected) => expect(installerName(url, version, isMac)).toBe(expected));
});

describe('postponement', () => {
  beforeEach(() => localStorage.clear());

  it('stores now + 24 h under the lower-case version and stays quiet until then', () => {
    const now = 1_800_000_000_000;
    postponeUpdate('V1.0.27', now);
    expect(localStorage.getItem('zarvo_update_snooze_v1.0.27')).toBe(String(now + SNOOZE_MS));
    expect(SNOOZE_MS).toBe(86_400_000);
    expect(isUpdatePostponed('v1.0.27', now + SNOOZE_MS - 1)).toBe(true);
    expect(isUpdatePostponed('v1.0.27', now + SNOOZE_MS)).toBe(false);
    expect(isUpdatePostponed('v1.0.28', now)).toBe(false);
  });

  it('treats an unreadable stored time as no postponement', () => {
    localStorage.setItem('zarvo_update_snooze_v1.0.27', 'soon');
    expect(isUpdatePostponed('v1.0.27', 0)).toBe(false);
  });
});

describe('update decision', () => {
  const offer = (extra: Partial<UpdateInfo> = {}): UpdateInfo => ({
    hasUpdate: true,
    forceUpdate: false,
    latestVersion: 'v1.0.27',
    currentVersion: 'v1.0.26',
    downloadUrl: 'http://127.0.0.1/downloads/x.exe',
    ...extra,
  });
  const now = 1_800_000_000_000;
  beforeEach(() => localStorage.clear());

  it.each([
    ['no reply data', undefined, false, 'quiet'],
    ['a newer release, silent', offer(), false, 'offer'],
    ['the same version although hasUpdate', offer({ latestVersion: 'V1.0.26 ' }), false, 'quiet'],
    ['the same version, asked', offer({ latestVersion: 'v1.0.26' }), true, 'current'],
    ['no update, asked', offer({ hasUpdate: false }), true, 'current'],
    ['no update, silent', offer({ hasUpdate: false }), false, 'quiet'],
  ])('%s → %s', (_what, info, verbose, kind) => {
    expect(decideUpdate(info, 'v1.0.26', verbose, now).kind).toBe(kind);
  });

  it('keeps a postponed release quiet at start-up, but not when asked or when forced', () => {
    postponeUpdate('v1.0.27', now);
    expect(decideUpdate(offer(), 'v1.0.26', false, now + 1000).kind).toBe('quiet');
    expect(decideUpdate(offer(), 'v1.0.26', true, now + 1000).kind).toBe('offer');
    expect(decideUpdate(offer({ forceUpdate: true }), 'v1.0.26', false, now + 1000).kind).toBe('offer');
    expect(decideUpdate(offer(), 'v1.0.26', false, now + SNOOZE_MS).kind).toBe('offer');
  });
});

describe('progress arithmetic', () => {
  it.each([
    ['content-length wins', '5000000', 123, 5_000_000],
    ['the announced size without a header', null, 7_000_000, 7_000_000],
    ['neither', null, undefined, FALLBACK_TOTAL_BYTES],
    ['an unreadable header', 'lots', undefined, FALLBACK_TOTAL_BYTES],
    ['a zero header', '0', 0, FALLBACK_TOTAL_BYTES],
  ])('total: %s', (_what, header, size, total) => expect(expectedTotalBytes(header, size)).toBe(total));

  it('shows MB with one decimal', () => {
    expect(megabytes(FALLBACK_TOTAL_BYTES)).toBe('3.9');
    expect(megabytes(157_286_400)).toBe('150.0');
  });

  it('updates at most every 0.15 s, and always on the last byte', () => {
    const meter = new ProgressMeter(10_485_760, 0);
    expect(meter.next(1_048_576, 100)).toBeNull();
    expect(meter.next(2_097_152, 200)).toEqual({ percent: 20, speed: '10.0', remainingSeconds: 1, receivedMb: '2.0' });
    expect(meter.next(3_145_728, 300)).toBeNull();
    // The last byte shows at once, even 10 ms later: 100 %, almost done.
    expect(meter.next(10_485_760, 210)).toMatchObject({ percent: 100, remainingSeconds: 0, receivedMb: '10.0' });
  });

  it('counts a started second whole, takes at least 0.05 s, and starts at 1 %', () => {
    const meter = new ProgressMeter(100_000_000, 0);
    expect(meter.next(1_000, 150)).toMatchObject({ percent: 1, remainingSeconds: Math.ceil(99_999_000 / (1_000 / 0.15)) });
    const fast = new ProgressMeter(100, 0);
    expect(fast.next(100, 0)).toMatchObject({ percent: 100, speed: (100 / 0.05 / 1_048_576).toFixed(1) });
  });

  it('without content-length or size measures against 4 140 000 bytes and caps at 100 %', () => {
    const total = expectedTotalBytes(null, undefined);
    const meter = new ProgressMeter(total, 0);
    expect(meter.next(2_070_000, 1_000)?.percent).toBe(50);
    const past = meter.next(6_000_000, 2_000);
    expect(past).toMatchObject({ percent: 100, remainingSeconds: 0, receivedMb: '5.7' });
  });

  it('keeps the remaining time unknown while nothing arrives', () => {
    const meter = new ProgressMeter(1_000_000, 0);
    meter.next(500_000, 200);
    expect(meter.next(500_000, 400)?.remainingSeconds).toBeNull();
  });
});
