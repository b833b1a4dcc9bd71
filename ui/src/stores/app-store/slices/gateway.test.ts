// The local relay's slice against a stand-in of the shell's relay commands: the state shown is
// the relay's answer, failures show their reason with the switch off, settings persist, and the
// network check reports what each item found.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import type { PlanRecord } from '@/types/account';
import type { GatewaySettingsRecord } from '@/types/native';
import { createAppStore } from '../app-store';

/** A relay as the shell's commands present it: one listener, a port that may be taken. */
function fakeRelay(takenPort?: number) {
  let running: GatewaySettingsRecord | null = null;
  const status = () => ({
    is_running: running !== null,
    port: running?.port ?? 0,
    listen_host: running ? (running.allow_lan ? '0.0.0.0' : '127.0.0.1') : '',
    allow_lan: running?.allow_lan ?? false,
    lan_ips: running?.allow_lan ? ['10.1.2.3'] : [],
  });
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    switch (command) {
      case 'gateway_start': {
        const settings = args.settings as GatewaySettingsRecord;
        if (settings.port === takenPort) {
          running = null;
          throw `端口 ${settings.port} 已被占用`;
        }
        running = settings;
        return status();
      }
      case 'gateway_stop':
        running = null;
        return status();
      case 'gateway_status':
        return status();
      case 'gateway_diagnostics':
        return [
          { id: 'diag-port', ok: running !== null, detail: running ? 'ok' : '端口 19810 无应答: refused', elapsed_ms: null },
          { id: 'diag-config', ok: false, detail: '未找到 config.toml', elapsed_ms: null },
          { id: 'diag-network', ok: true, detail: 'GET /models 用时 42 ms', elapsed_ms: 42 },
        ];
      default:
        return null;
    }
  });
  return { invoke, current: () => running };
}

const plan = (percent: number): PlanRecord => ({
  id: 'sub_1',
  planName: 'Pro',
  periodType: 'month',
  active: true,
  isExpired: false,
  apiKey: 'sk-plan',
  sliding5hQuota: { percent },
});

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete window.__ZARVO_BRIDGE__;
});

describe('local relay', () => {
  it('starts off on a new install and runs only once the relay answers', async () => {
    const relay = fakeRelay();
    window.__ZARVO_BRIDGE__ = { invoke: relay.invoke };
    const store = createAppStore();
    expect(store.getState().gateway).toMatchObject({ isRunning: false, allowLan: false, port: 19810, error: null });

    store.setState({ plans: [plan(50)], defaultPlanId: 'sub_1', serverGatewayUrl: 'https://gw.example/v1' });
    expect(await store.getState().toggleGateway()).toBeNull();
    expect(relay.current()).toMatchObject({ port: 19810, allow_lan: false, upstream_url: 'https://gw.example/v1', api_key: 'sk-plan' });
    expect(store.getState().gateway).toMatchObject({ isRunning: true, listenHost: '127.0.0.1', endpointUrl: 'http://127.0.0.1:19810/v1' });

    // LAN on: the relay rebinds and the real address comes back.
    expect(await store.getState().toggleAllowLan(true)).toBeNull();
    expect(store.getState().gateway).toMatchObject({ listenHost: '0.0.0.0', scope: 'lan', lanIp: '10.1.2.3', lanEndpointUrl: 'http://10.1.2.3:19810/v1' });
    expect(store.getState().gateway.endpointUrl).toBe('http://127.0.0.1:19810/v1');

    await store.getState().toggleGateway();
    expect(store.getState().gateway.isRunning).toBe(false);
    expect(relay.current()).toBeNull();
  });

  it('shows a taken port with the switch off and keeps the earlier setting', async () => {
    const relay = fakeRelay(2048);
    window.__ZARVO_BRIDGE__ = { invoke: relay.invoke };
    const store = createAppStore();
    await store.getState().toggleGateway();
    expect(await store.getState().setGatewayPort(2048)).toBe('端口 2048 已被占用');
    expect(store.getState().gateway).toMatchObject({ isRunning: false, port: 2048, error: '端口 2048 已被占用' });
    expect(await store.getState().setGatewayPort(3000)).toBeNull();
    expect(store.getState().gateway.isRunning).toBe(false);
    // Not running: the new port is only stored; the switch starts it there.
    expect(await store.getState().toggleGateway()).toBeNull();
    expect(store.getState().gateway).toMatchObject({ isRunning: true, port: 3000, error: null });
  });

  it('restores the stored switch, port and LAN key at the next start', async () => {
    const relay = fakeRelay();
    window.__ZARVO_BRIDGE__ = { invoke: relay.invoke };
    const first = createAppStore();
    await first.getState().setGatewayPort(4321);
    await first.getState().toggleGateway();
    const localKey = first.getState().gateway.localKey;
    expect(localKey).toMatch(/^zl-[0-9a-f]{32}$/);

    const next = createAppStore();
    expect(next.getState().gateway).toMatchObject({ isRunning: false, port: 4321, localKey });
    await next.getState().restoreGateway();
    expect(next.getState().gateway.isRunning).toBe(true);
    expect(relay.current()).toMatchObject({ port: 4321, local_key: localKey });
    expect(JSON.parse(localStorage.getItem(StorageKeys.localGateway) ?? '{}')).toMatchObject({ enabled: true, allowLan: false });
  });

  it('a page reloaded while the relay runs shows it running', async () => {
    const relay = fakeRelay();
    window.__ZARVO_BRIDGE__ = { invoke: relay.invoke };
    await relay.invoke('gateway_start', { settings: { port: 5555, allow_lan: false, upstream_url: '', api_key: '', local_key: '' } });
    const store = createAppStore();
    await store.getState().restoreGateway();
    expect(store.getState().gateway).toMatchObject({ isRunning: true, port: 5555 });
  });

  it('says so outside the desktop program instead of pretending to run', async () => {
    const store = createAppStore();
    expect(await store.getState().toggleGateway()).toBe('本地网关只能在桌面程序中运行');
    expect(store.getState().gateway.isRunning).toBe(false);
  });
});

describe('network check', () => {
  it('passes and fails each item with what it found', async () => {
    const relay = fakeRelay();
    window.__ZARVO_BRIDGE__ = { invoke: relay.invoke };
    const store = createAppStore();
    store.setState({ plans: [plan(0)], defaultPlanId: 'sub_1' });
    await store.getState().runDiagnostics();
    const byId = Object.fromEntries(store.getState().diagnostics.map((item) => [item.id, item]));
    expect(byId['diag-port']).toMatchObject({ status: 'failed', detail: '端口 19810 无应答: refused' });
    expect(byId['diag-config']).toMatchObject({ status: 'failed', detail: '未找到 config.toml' });
    expect(byId['diag-network']).toMatchObject({ status: 'success', detail: 'GET /models 用时 42 ms' });
    expect(byId['diag-quota']).toMatchObject({ status: 'failed', detail: '额度已用尽' });
    expect(relay.invoke).toHaveBeenCalledWith('gateway_diagnostics', expect.objectContaining({ brandId: 'zarvo-ai' }));

    store.setState({ plans: [plan(37.2)] });
    await store.getState().runDiagnostics();
    expect(store.getState().diagnostics.find((item) => item.id === 'diag-quota')).toMatchObject({ status: 'success', detail: '剩余 38%' });
  });

  it('outside the desktop program fails the native items with the reason', async () => {
    const store = createAppStore();
    await store.getState().runDiagnostics();
    const statuses = store.getState().diagnostics.map((item) => [item.id, item.status, item.detail]);
    expect(statuses.slice(0, 3)).toEqual([
      ['diag-port', 'failed', '仅桌面程序可检测'],
      ['diag-config', 'failed', '仅桌面程序可检测'],
      ['diag-network', 'failed', '仅桌面程序可检测'],
    ]);
  });

  it('the repair restarts a relay that should run and checks again', async () => {
    const relay = fakeRelay();
    window.__ZARVO_BRIDGE__ = { invoke: relay.invoke };
    localStorage.setItem(StorageKeys.localGateway, JSON.stringify({ enabled: true, port: 19810, allowLan: false, localKey: 'zl-0123456789abcdef' }));
    const store = createAppStore();
    store.setState({ plans: [plan(80)], defaultPlanId: 'sub_1' });
    // The config item stays failing in this stand-in, so the repair reports it.
    expect(await store.getState().fixDiagnostics()).toBe(false);
    expect(relay.current()).not.toBeNull();
    expect(store.getState().diagnostics.find((item) => item.id === 'diag-port')?.status).toBe('success');
    expect(relay.invoke).toHaveBeenCalledWith('inject_client_configuration', expect.objectContaining({ clientId: 'codex', apiKey: 'sk-plan' }));
  });
});
