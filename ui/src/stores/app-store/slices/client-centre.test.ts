// The client centre's slice against a recording fake of the shell's bridge: the launch flow's
// steps and toasts, the key fall-backs, the per-client lock, custom executable paths, and the
// background sync's pause of a restored client.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetLocaleState } from '@/i18n/locale-state';
import { StorageKeys } from '@/lib/storage';
import { detected, model, plan } from '@/test/client-fixtures';
import { fakeShell } from '@/test/fake-shell';
import type { PlanRecord } from '@/types/account';
import type { DetectedClientInfo } from '@/types/native';
import { createAppStore } from '../app-store';

const allDetected = (overrides: Record<string, Partial<DetectedClientInfo>> = {}) =>
  ['codex', 'claude', 'opencode', 'hermes', 'clawbot'].map((id) => detected(id, overrides[id]));

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

afterEach(() => vi.restoreAllMocks());

function storeWith(plans: PlanRecord[]) {
  const store = createAppStore();
  store.setState({ plans });
  return store;
}

describe('launch flow', () => {
  const runningDetection = () => allDetected({ codex: { is_running: true, source: 'running_process' } });

  it('stops, configures, repairs and starts Codex, then marks it and says so', async () => {
    const calls = fakeShell({
      detect_installed_clients: runningDetection,
      kill_client_process: () => true,
      inject_client_configuration: () => ['a', 'b', 'c'],
      repair_codex_session_visibility: () => ({ success: true, message: '', rows: 0, files: 0 }),
      launch_client_app: () => 'started',
    });
    const store = storeWith([plan('plan_image', { modality: 'image' }), plan('month_pro', { supportedModels: [model('gpt-6-sol'), model('gpt-image-2.5')] })]);
    store.getState().openLaunchModal('month_pro');
    const outcome = await store.getState().launchClientFromPlan('codex', 'month_pro', 'https://gw.example/v1');

    expect(outcome).toEqual({ success: true, message: '启动成功' });
    expect(calls.map((c) => c.command)).toEqual([
      'detect_installed_clients',
      'kill_client_process',
      'inject_client_configuration',
      'repair_codex_session_visibility',
      'launch_client_app',
    ]);
    expect(calls[2]!.args).toEqual({
      clientId: 'codex',
      gatewayUrl: 'https://gw.example/v1',
      apiKey: 'sk-month_pro',
      models: [
        { id: 'gpt-6-sol', name: 'GPT-6-SOL' },
        { id: 'gpt-image-2.5', name: 'GPT-IMAGE-2.5' },
      ],
      brandId: 'zarvo-ai',
      brandName: 'Zarvo AI',
    });
    expect(calls[4]!.args).toEqual({ clientId: 'codex', customPath: '/opt/codex/codex' });
    const state = store.getState();
    expect(state.clients[0]).toMatchObject({ boundPlanId: 'month_pro', isRunning: true });
    expect(state.isLaunchModalOpen).toBe(false);
    expect(state.launchingClientIds).toEqual([]);
    expect(state.toast).toMatchObject({ title: '⚡ 极速启动成功', type: 'success', clientId: 'codex' });
    expect(state.toast?.message).toBe('【Codex Desktop】已成功拉起，Zarvo AI 专线端点已原子注入，尽情对话！');
  });

  it('a failed injection stops before anything starts and names the failure', async () => {
    const calls = fakeShell({
      detect_installed_clients: () => allDetected(),
      inject_client_configuration: () => {
        throw new Error('写入 /home/u/.codex/config.toml 失败: Permission denied');
      },
    });
    const store = storeWith([plan('month_pro')]);
    const outcome = await store.getState().launchClientFromPlan('opencode', 'month_pro');
    expect(outcome.success).toBe(false);
    expect(calls.map((c) => c.command)).not.toContain('launch_client_app');
    expect(store.getState().toast).toMatchObject({
      title: '配置注入异常',
      message: '写入 /home/u/.codex/config.toml 失败: Permission denied',
      type: 'error',
      clientId: 'opencode',
    });
  });

  it('a failed start tells the user to pick the path again and leaves the binding alone', async () => {
    fakeShell({
      detect_installed_clients: () => allDetected(),
      inject_client_configuration: () => [],
      launch_client_app: () => {
        throw new Error('无法启动 Hermes');
      },
    });
    const store = storeWith([plan('month_pro')]);
    const outcome = await store.getState().launchClient('hermes');
    expect(outcome.success).toBe(false);
    expect(store.getState().toast).toMatchObject({ title: '拉起客户端失败', message: '无法启动 Hermes，请点击修改路径重新指定' });
    expect(store.getState().clients[3]!.boundPlanId).toBe('plan_4h_pro');
  });

  it('a client that is not installed opens its download page and starts nothing', async () => {
    const calls = fakeShell({ detect_installed_clients: () => allDetected({ claude: { installed: false, install_path: null } }) });
    const store = storeWith([plan('month_pro')]);
    const outcome = await store.getState().launchClientFromPlan('claude', 'month_pro');
    expect(outcome).toEqual({ success: false, message: '未检测到安装【Claude Desktop】，已为您唤起官方下载页面' });
    expect(calls.map((c) => c.command)).toEqual(['detect_installed_clients', 'open_external_url']);
    expect(calls[1]!.args.url).toBe('https://claude.ai/download');
    expect(store.getState().toast).toMatchObject({ title: '正在打开官方下载页面', type: 'info', clientId: 'claude' });
  });

  it('a running client gets the reload notice before it is stopped', async () => {
    const toasts: string[] = [];
    fakeShell({ detect_installed_clients: runningDetection, inject_client_configuration: () => [], launch_client_app: () => 'ok' });
    const store = storeWith([plan('month_pro')]);
    store.subscribe((s, prev) => {
      if (s.toast && s.toast !== prev.toast) toasts.push(s.toast.title);
    });
    await store.getState().launchClient('codex');
    expect(toasts).toEqual(['正在平滑重载', '⚡ 极速启动成功']);
  });

  it('keys fall back from the plan to the selected plan, the first plan and the simulated gateway', async () => {
    const calls = fakeShell({ detect_installed_clients: () => allDetected(), inject_client_configuration: () => [], launch_client_app: () => 'ok' });
    const store = storeWith([plan('a', { apiKey: undefined }), plan('b', { apiKey: undefined })]);
    store.getState().setGatewayKey('sk-local-gateway');
    await store.getState().launchClientFromPlan('hermes', 'b');
    expect(calls.find((c) => c.command === 'inject_client_configuration')!.args.apiKey).toBe('sk-local-gateway');
  });

  it.each([
    ['no key anywhere', [plan('a', { apiKey: undefined })], '', 'zh-CN', '缺少 API 密钥', '所选套餐还没有 API 密钥，未做任何修改：请先在「我的套餐」中为该套餐创建或重置密钥'],
    ['blank keys only', [plan('a', { apiKey: '   ' }), plan('b', { apiKey: '\t' })], ' ', 'zh-TW', '缺少 API 金鑰', '所選方案尚無 API 金鑰，未做任何修改：請先在「我的方案」中為該方案建立或重設金鑰'],
    ['no plan after a sign-out', [], '', 'en-US', 'No API key', "The chosen plan has no API key yet, so nothing was changed. Create or reset the plan's key under My plans first."],
  ])('%s: says so and neither stops, writes nor starts the client', async (_name, plans, gatewayKey, locale, title, message) => {
    localStorage.setItem(StorageKeys.locale, locale);
    resetLocaleState();
    const calls = fakeShell({ detect_installed_clients: () => allDetected(), kill_client_process: () => true, inject_client_configuration: () => [], launch_client_app: () => 'ok' });
    const store = storeWith(plans);
    store.getState().setGatewayKey(gatewayKey);
    const outcomes = [await store.getState().launchClientFromPlan('opencode', plans[0]?.id ?? 'default'), await store.getState().launchClient('codex')];
    localStorage.removeItem(StorageKeys.locale);
    resetLocaleState();

    expect(outcomes).toEqual([
      { success: false, message },
      { success: false, message },
    ]);
    expect(calls.map((c) => c.command)).toEqual(['detect_installed_clients']);
    expect(store.getState().toast).toMatchObject({ title, message, type: 'error', clientId: 'codex' });
  });

  it('a key with spaces around it is sent without them; a blank plan key does not hide the fallback', async () => {
    const calls = fakeShell({ detect_installed_clients: () => allDetected(), inject_client_configuration: () => [], launch_client_app: () => 'ok' });
    const store = storeWith([plan('a', { apiKey: ' sk-a \n' })]);
    await store.getState().launchClientFromPlan('hermes', 'a');
    store.setState({ plans: [plan('a', { apiKey: '  ' })] });
    store.getState().setGatewayKey('sk-local-gateway');
    await store.getState().launchClientFromPlan('hermes', 'a');
    expect(calls.filter((c) => c.command === 'inject_client_configuration').map((c) => c.args.apiKey)).toEqual(['sk-a', 'sk-local-gateway']);
  });

  it('runs one launch per client: a second press on the same row does nothing, another row runs', async () => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const calls = fakeShell({
      detect_installed_clients: () => allDetected(),
      kill_client_process: async () => {
        await gate;
        return true;
      },
      inject_client_configuration: () => [],
      launch_client_app: () => 'ok',
    });
    const store = storeWith([plan('month_pro')]);
    await store.getState().refreshClientsDetection();
    const first = store.getState().launchClient('hermes');
    const second = store.getState().launchClient('hermes');
    const other = store.getState().launchClient('opencode');
    await vi.waitFor(() => expect(store.getState().launchingClientIds).toEqual(['hermes', 'opencode']));
    expect(await second).toEqual({ success: false, message: 'busy' });
    release();
    expect((await first).success).toBe(true);
    expect((await other).success).toBe(true);
    const launched = calls.filter((c) => c.command === 'launch_client_app').map((c) => c.args.clientId);
    expect(launched.sort()).toEqual(['hermes', 'opencode']);
  });
});

describe('background sync pause after a restore', () => {
  it('skips a paused client, keeps the pause across a restart, and resumes only after a successful launch', async () => {
    let injectFails = true;
    const calls = fakeShell({
      detect_installed_clients: () => allDetected(),
      kill_client_process: () => true,
      inject_client_configuration: (args) => {
        if (args.clientId === 'codex' && injectFails) throw new Error('disk full');
        return [];
      },
      repair_codex_session_visibility: () => ({ success: true, message: '', rows: 0, files: 0 }),
      launch_client_app: () => 'ok',
    });
    const synced = () => calls.filter((c) => c.command === 'inject_client_configuration').map((c) => c.args.clientId);
    storeWith([plan('month_pro')]).getState().pauseClientSync('codex');

    // A new store reads the pause back, as the program does after a restart.
    const store = storeWith([plan('month_pro')]);
    expect(store.getState().syncPausedClientIds).toEqual(['codex']);
    await store.getState().syncClientConfigsInBackground();
    expect(synced()).toEqual(['opencode', 'clawbot']);

    // A launch whose configuration failed left the restored files in place: still paused.
    await store.getState().launchClient('codex');
    expect(store.getState().syncPausedClientIds).toEqual(['codex']);

    injectFails = false;
    calls.length = 0;
    expect((await store.getState().launchClient('codex')).success).toBe(true);
    expect(store.getState().syncPausedClientIds).toEqual([]);
    expect(JSON.parse(localStorage.getItem(StorageKeys.clientSyncPaused)!)).toEqual([]);
    calls.length = 0;
    await store.getState().syncClientConfigsInBackground();
    expect(synced()).toEqual(['codex']);
  });
});

describe('custom paths', () => {
  it('a picked path is stored, detection runs with it, and a cancel reports false', async () => {
    const path = "/home/u/My Apps/Cödex 'beta'/codex";
    let answer: string | null = path;
    const calls = fakeShell({ pick_client_executable: () => answer, detect_installed_clients: () => allDetected() });
    const store = createAppStore();
    expect(await store.getState().pickAndSetClientPath('codex', 'Codex Desktop')).toBe(true);
    expect(JSON.parse(localStorage.getItem(StorageKeys.customPaths)!)).toEqual({ codex: path });
    expect(calls.at(-1)).toEqual({ command: 'detect_installed_clients', args: { customPaths: { codex: path } } });
    answer = null;
    expect(await store.getState().pickAndSetClientPath('codex', 'Codex Desktop')).toBe(false);
  });

  it('the bound path is what a launch starts, even when the last detection found Codex by its address', async () => {
    const path = "/home/u/Apps/Codex Desk 'α'/codex";
    localStorage.setItem(StorageKeys.customPaths, JSON.stringify({ codex: path }));
    const calls = fakeShell({
      detect_installed_clients: () => allDetected({ codex: { install_path: 'codex://', source: 'standard_path' } }),
      inject_client_configuration: () => [],
      launch_client_app: () => 'ok',
    });
    const store = storeWith([plan('month_pro')]);
    await store.getState().refreshClientsDetection();
    expect(await store.getState().launchClientFromPlan('codex', 'month_pro', 'https://gw.example/v1')).toMatchObject({ success: true });
    expect(calls.find((c) => c.command === 'launch_client_app')?.args).toEqual({ clientId: 'codex', customPath: path });
  });

  it('capture binds a running client or explains how to bind it', async () => {
    let running: string | null = null;
    fakeShell({ detect_running_client_process: () => running, detect_installed_clients: () => allDetected() });
    const store = createAppStore();
    expect(await store.getState().scanAndAttachRunningClient('hermes')).toBe(false);
    expect(store.getState().toast).toMatchObject({
      title: '⚠️',
      type: 'info',
      message: '未在后台检测到【Hermes Desktop】。请先打开它，或点击【📁 手动选择】。',
    });
    running = '/usr/bin/hermes';
    expect(await store.getState().scanAndAttachRunningClient('hermes')).toBe(true);
    expect(store.getState().toast).toMatchObject({ title: '🎯', message: '已成功捕获正在运行的【Hermes Desktop】进程路径并自动绑定！' });
  });
});
