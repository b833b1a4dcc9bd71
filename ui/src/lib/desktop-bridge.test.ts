// DesktopBridge outside the shell (browser fallbacks) and with an invoke that rejects
// (failure values): no method may throw.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopBridge } from './desktop-bridge';
import { StorageKeys } from './storage';

type Case = { name: string; call: () => Promise<unknown>; expected: unknown };

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
});

/** Runs a call to its end while fake timers move the simulated delays along. */
async function settle(call: () => Promise<unknown>): Promise<unknown> {
  const pending = call();
  await vi.runAllTimersAsync();
  return pending;
}

describe('outside the shell', () => {
  const cases: Case[] = [
    { name: 'detectClients', call: () => DesktopBridge.detectClients(), expected: null },
    { name: 'pickClientExecutable', call: () => DesktopBridge.pickClientExecutable('Codex'), expected: null },
    { name: 'scanRunningClient', call: () => DesktopBridge.scanRunningClient('codex'), expected: null },
    { name: 'killClient', call: () => DesktopBridge.killClient('codex'), expected: true },
    { name: 'launchClient', call: () => DesktopBridge.launchClient('codex'), expected: { success: true, message: 'Successfully launched codex' } },
    {
      name: 'repairCodexVisibility',
      call: () => DesktopBridge.repairCodexVisibility('zarvo-ai'),
      expected: { success: true, message: 'Web 模拟修复成功', rows: 12, files: 8 },
    },
    { name: 'loadCodexQuickConfig', call: () => DesktopBridge.loadCodexQuickConfig(), expected: { context_window_1m: false, auto_compact_limit: 900000 } },
    { name: 'saveCodexQuickConfig', call: () => DesktopBridge.saveCodexQuickConfig(true), expected: true },
    {
      name: 'injectImageSkill',
      call: () => DesktopBridge.injectImageSkill('codex', 'https://gw/v1', 'sk-1'),
      expected: { success: true, message: 'Web 模拟：已为 CODEX 注入生图技能', steps: ['已生成 zarvo-image 技能', '已注入生图网关及密钥凭据'] },
    },
    { name: 'restoreImageSkill', call: () => DesktopBridge.restoreImageSkill('hermes'), expected: { success: true, message: 'Web 模拟：已移除 HERMES 生图技能' } },
    { name: 'checkImageSkillStatus', call: () => DesktopBridge.checkImageSkillStatus('codex'), expected: false },
    { name: 'runExistingInstaller', call: () => DesktopBridge.runExistingInstaller('a.dmg'), expected: { success: false, message: '非原生客户端环境' } },
    { name: 'saveAndRunInstaller', call: () => DesktopBridge.saveAndRunInstaller('a.dmg', 'AA=='), expected: { success: false, message: '非原生客户端环境' } },
    { name: 'downloadInstaller', call: () => DesktopBridge.downloadInstaller('dl-1', 'https://dl/a.dmg', 'a.dmg', 10), expected: { success: false, message: '非原生客户端环境' } },
    { name: 'finishInstallerDownload', call: () => DesktopBridge.finishInstallerDownload('dl-1'), expected: { success: false, message: '非原生客户端环境' } },
    { name: 'cancelInstallerDownload', call: () => DesktopBridge.cancelInstallerDownload('dl-1'), expected: undefined },
    { name: 'openDownloadsFolder', call: () => DesktopBridge.openDownloadsFolder(), expected: undefined },
  ];

  it.each(cases)('$name gives its fallback', async ({ call, expected }) => {
    expect(DesktopBridge.isDesktopShell).toBe(false);
    expect(DesktopBridge.getInvoke()).toBeNull();
    expect(await settle(call)).toEqual(expected);
  });

  it('simulates an injection with the client lines', async () => {
    const result = (await settle(() =>
      DesktopBridge.injectClientConfig('codex', 'https://gw/v1', 'sk-abcdefghij', null, null, null),
    )) as { success: boolean; message: string; steps: string[] };
    expect(result.success).toBe(true);
    expect(result.message).toBe('CODEX injected successfully, ready to launch login-free!');
    expect(result.steps).toHaveLength(6);
    expect(result.steps[2]).toBe('注入 provider [model_providers.zarvo_ai] (name: Zarvo AI)...');
    expect(result.steps[4]).toBe('原子写入 auth.json 密钥凭证 (sk-abcde***)...');
    expect(result.steps[5]).toBe('挂载套餐专属模型目录 zarvo-ai-model-catalog.json...');
  });

  it('logs the window commands as simulated lines', async () => {
    await DesktopBridge.minimizeWindow();
    await DesktopBridge.toggleMaximizeWindow();
    await DesktopBridge.closeWindow();
    await DesktopBridge.startDragging();
    await DesktopBridge.exitApp();
    expect(vi.mocked(console.log).mock.calls.map((args) => args[0])).toEqual([
      '[Web模拟] 窗口最小化',
      '[Web模拟] 窗口最大化切换',
      '[Web模拟] 窗口关闭',
    ]);
  });
});

describe('with an invoke that rejects', () => {
  const invoke = vi.fn((command: string) => Promise.reject(`${command} 失败: 权限不足`));
  beforeEach(() => {
    invoke.mockClear();
    window.__ZARVO_BRIDGE__ = { invoke };
  });

  const cases: Case[] = [
    { name: 'detectClients', call: () => DesktopBridge.detectClients(), expected: null },
    { name: 'pickClientExecutable', call: () => DesktopBridge.pickClientExecutable('Codex'), expected: null },
    { name: 'scanRunningClient', call: () => DesktopBridge.scanRunningClient('codex'), expected: null },
    { name: 'killClient', call: () => DesktopBridge.killClient('codex'), expected: true },
    { name: 'launchClient', call: () => DesktopBridge.launchClient('codex'), expected: { success: false, message: 'launch_client_app 失败: 权限不足' } },
    {
      name: 'injectClientConfig',
      call: () => DesktopBridge.injectClientConfig('claude', 'https://gw/v1', 'sk'),
      expected: { success: false, message: 'inject_client_configuration 失败: 权限不足', steps: ['写入配置文件失败'] },
    },
    {
      name: 'repairCodexVisibility',
      call: () => DesktopBridge.repairCodexVisibility(),
      expected: { success: false, message: 'repair_codex_session_visibility 失败: 权限不足', rows: 0, files: 0 },
    },
    { name: 'loadCodexQuickConfig', call: () => DesktopBridge.loadCodexQuickConfig(), expected: { context_window_1m: false, auto_compact_limit: 900000 } },
    { name: 'saveCodexQuickConfig', call: () => DesktopBridge.saveCodexQuickConfig(true), expected: false },
    { name: 'injectImageSkill', call: () => DesktopBridge.injectImageSkill('codex', 'u', 'k'), expected: { success: false, message: 'inject_image_skill 失败: 权限不足' } },
    { name: 'restoreImageSkill', call: () => DesktopBridge.restoreImageSkill('codex'), expected: { success: false, message: 'restore_image_skill 失败: 权限不足' } },
    { name: 'checkImageSkillStatus', call: () => DesktopBridge.checkImageSkillStatus('codex'), expected: false },
    { name: 'runExistingInstaller', call: () => DesktopBridge.runExistingInstaller('a'), expected: { success: false, message: 'run_installer_file 失败: 权限不足' } },
    { name: 'saveAndRunInstaller', call: () => DesktopBridge.saveAndRunInstaller('a', 'AA=='), expected: { success: false, message: 'save_and_run_installer 失败: 权限不足' } },
    {
      name: 'downloadInstaller',
      call: () => DesktopBridge.downloadInstaller('dl-1', 'https://dl/a', 'a'),
      expected: { success: false, message: 'download_installer 失败: 权限不足' },
    },
    {
      name: 'finishInstallerDownload',
      call: () => DesktopBridge.finishInstallerDownload('dl-1'),
      expected: { success: false, message: 'finish_installer_download 失败: 权限不足' },
    },
    { name: 'cancelInstallerDownload', call: () => DesktopBridge.cancelInstallerDownload('dl-1'), expected: undefined },
    { name: 'minimizeWindow', call: () => DesktopBridge.minimizeWindow(), expected: undefined },
    { name: 'startDragging', call: () => DesktopBridge.startDragging(), expected: undefined },
    { name: 'exitApp', call: () => DesktopBridge.exitApp(), expected: undefined },
    { name: 'openDownloadsFolder', call: () => DesktopBridge.openDownloadsFolder(), expected: undefined },
  ];

  it.each(cases)('$name gives its failure value', async ({ call, expected }) => {
    expect(await settle(call)).toEqual(expected);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('uses the generic message when the rejection carries no text', async () => {
    invoke.mockImplementationOnce(() => Promise.reject(''));
    expect(await DesktopBridge.launchClient('codex')).toEqual({ success: false, message: 'Failed to launch' });
  });

  it('opens the link in the browser when the command fails', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await DesktopBridge.openExternalUrl('https://zarvo.ai');
    expect(invoke).toHaveBeenCalledWith('open_external_url', { url: 'https://zarvo.ai' });
    expect(open).toHaveBeenCalledWith('https://zarvo.ai', '_blank', 'noopener,noreferrer');
  });
});

describe('inside the shell', () => {
  it('passes the command names and argument keys and maps the replies', async () => {
    const invoke = vi.fn((command: string, _args?: Record<string, unknown>) =>
      Promise.resolve(command === 'inject_client_configuration' ? ['a', 'b'] : 'OK'),
    );
    window.__ZARVO_BRIDGE__ = { invoke };
    localStorage.setItem(StorageKeys.customPaths, JSON.stringify({ codex: '/opt/codex' }));
    expect(await DesktopBridge.launchClient('codex')).toEqual({ success: true, message: 'OK' });
    expect(invoke).toHaveBeenLastCalledWith('launch_client_app', { clientId: 'codex', customPath: '/opt/codex' });
    expect(await DesktopBridge.injectClientConfig('codex', 'g', 'k', [{ id: 'm' }], 'zarvo-ai', 'Zarvo AI')).toEqual({
      success: true,
      message: 'CODEX 配置注入成功！',
      steps: ['a', 'b'],
    });
    expect(invoke).toHaveBeenLastCalledWith('inject_client_configuration', {
      clientId: 'codex',
      gatewayUrl: 'g',
      apiKey: 'k',
      models: [{ id: 'm' }],
      brandId: 'zarvo-ai',
      brandName: 'Zarvo AI',
    });
    await DesktopBridge.saveCodexQuickConfig(true);
    expect(invoke).toHaveBeenLastCalledWith('save_codex_quick_config', { config: { context_window_1m: true, auto_compact_limit: 900000 } });
  });
});

describe('the core download', () => {
  it.each([
    ['a whole size', 4_194_304, 4_194_304],
    ['no size', undefined, null],
    ['a size that is not a whole number of bytes', 1.5, null],
    ['a negative size', -1, null],
  ])('passes %s as the announced size and answers the size the core saved', async (_what, announced, sent) => {
    const invoke = vi.fn(() => Promise.resolve(123));
    window.__ZARVO_BRIDGE__ = { invoke };
    expect(await DesktopBridge.downloadInstaller('dl-1', 'https://dl/a.exe', 'a.exe', announced)).toEqual({ success: true, size: 123 });
    expect(invoke).toHaveBeenCalledWith('download_installer', {
      downloadId: 'dl-1',
      downloadUrl: 'https://dl/a.exe',
      fileName: 'a.exe',
      fileSizeBytes: sent,
    });
  });
});

describe('local settings', () => {
  it('reads a corrupt custom path map as empty and overwrites it on the next save', () => {
    localStorage.setItem(StorageKeys.customPaths, '{not json');
    expect(DesktopBridge.getCustomPaths()).toEqual({});
    DesktopBridge.saveCustomPath('hermes', '/usr/bin/hermes');
    expect(JSON.parse(localStorage.getItem(StorageKeys.customPaths)!)).toEqual({ hermes: '/usr/bin/hermes' });
  });

  it('copies through the fallback and reports false when nothing can copy', async () => {
    Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
    document.execCommand = vi.fn(() => true);
    expect(await DesktopBridge.copyToClipboard('abc')).toBe(true);
    document.execCommand = vi.fn(() => false);
    expect(await DesktopBridge.copyToClipboard('abc')).toBe(false);
    expect(document.querySelectorAll('textarea')).toHaveLength(0);
  });

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
  ])('platform of %s is %s', (agent, platform) => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(agent);
    expect(DesktopBridge.getPlatform()).toBe(platform);
  });
});
