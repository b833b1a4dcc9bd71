// DesktopBridge: the page's only way to the native core. One static method per command of
// the command bridge; none throws. A rejected command turns into the method's failure value,
// and outside the desktop shell every method runs its browser fallback instead. The calls,
// the fallbacks, the clipboard and the operating-system commands live in lib/bridge/.
import { tNow } from '@/i18n/use-i18n';
import { simulatedInjectionSteps, sleep } from '@/lib/bridge/browser-fallbacks';
import { copyText } from '@/lib/bridge/clipboard';
import { call, isDesktopShell, shellInvoke } from '@/lib/bridge/invoke';
import { gatewayStatus, runGatewayChecks, startGateway, stopGateway } from '@/lib/bridge/local-gateway';
import {
  cancelInstallerDownload,
  downloadInstaller,
  finishInstallerDownload,
  openDownloadsFolder,
  openExternalUrl,
  runExistingInstaller,
  saveAndRunInstaller,
} from '@/lib/bridge/operating-system';
import { readJson, writeJson, StorageKeys, isPlainObject } from '@/lib/storage';
import type {
  CodexQuickConfig,
  ConfigSnapshot,
  ConfigSnapshotFile,
  CodexRepairOutcome,
  CustomPaths,
  DetectedClientInfo,
  InjectedModelItem,
  InvokeFunction,
  OperationResult,
  TrayStatus,
} from '@/types/native';

const DEFAULT_AUTO_COMPACT_LIMIT = 900_000;

export class DesktopBridge {
  // --- Shell and platform -------------------------------------------------------------

  static get isDesktopShell(): boolean {
    return isDesktopShell();
  }

  static isMac(): boolean {
    const agent = typeof navigator !== 'undefined' ? navigator.userAgent : '';
    return /Macintosh|Mac OS X|iPhone|iPad|MacIntel/i.test(agent);
  }

  static getPlatform(): 'macos' | 'windows' | 'linux' {
    if (DesktopBridge.isMac()) return 'macos';
    const agent = typeof navigator !== 'undefined' ? navigator.userAgent : '';
    return /win/i.test(agent) ? 'windows' : 'linux';
  }

  /** The shell's invoke function, bound to its bridge object; null outside the shell. */
  static getInvoke(): InvokeFunction | null {
    return shellInvoke();
  }

  // --- Storage and clipboard ----------------------------------------------------------

  static getCustomPaths(): CustomPaths {
    const value = readJson<unknown>(StorageKeys.customPaths);
    if (!isPlainObject(value)) return {};
    const paths: CustomPaths = {};
    for (const [id, path] of Object.entries(value)) {
      if (typeof path === 'string') paths[id] = path;
    }
    return paths;
  }

  static saveCustomPath(clientId: string, path: string): void {
    const paths = DesktopBridge.getCustomPaths();
    paths[clientId] = path;
    if (!writeJson(StorageKeys.customPaths, paths)) {
      console.error('保存客户端自定义路径失败:', clientId);
    }
  }

  static async copyToClipboard(text: string): Promise<boolean> {
    return copyText(text);
  }

  // --- Window -------------------------------------------------------------------------

  static async minimizeWindow(): Promise<void> {
    await DesktopBridge.windowCommand('minimize_window', '[Web模拟] 窗口最小化');
  }

  static async toggleMaximizeWindow(): Promise<void> {
    await DesktopBridge.windowCommand('toggle_maximize_window', '[Web模拟] 窗口最大化切换');
  }

  static async closeWindow(): Promise<void> {
    await DesktopBridge.windowCommand('close_window', '[Web模拟] 窗口关闭');
  }

  static async exitApp(): Promise<void> {
    const outcome = await call<null>('exit_app');
    if (outcome && !outcome.ok) console.warn('exit_app 调用失败:', outcome.error);
  }

  /** Starts moving the window. The shell has no second drag operation besides the command,
   *  so a failure is swallowed; the title bar's drag region still lets the shell move it. */
  static async startDragging(): Promise<void> {
    await call<null>('start_drag_window');
  }

  private static async windowCommand(command: string, simulatedLine: string): Promise<void> {
    const outcome = await call<null>(command);
    if (outcome?.ok) return;
    if (outcome) console.warn(`${command} 调用失败:`, outcome.error);
    console.log(simulatedLine);
  }

  // --- Tray and desktop notifications -------------------------------------------------

  /** The tray's tooltip and menu information line (null brings back the plain title and no
   *  line) and the quota's class, share and status-bar line (null: signed out), which pick
   *  the tray icon and are what `zarvo-ai status` reports. False outside the shell or when
   *  the shell refused. */
  static async setTrayStatus(status: TrayStatus): Promise<boolean> {
    const { tooltip, menuLine, quota } = status;
    const outcome = await call<null>('set_tray_status', { tooltip, menuLine, quota });
    if (outcome && !outcome.ok) console.warn('更新托盘状态失败:', outcome.error);
    return outcome?.ok === true;
  }

  /** A desktop notification; a later one with the same id replaces it. False outside the
   *  shell or when no notification could be shown. */
  static async showNotification(id: string, title: string, body: string): Promise<boolean> {
    const outcome = await call<null>('show_notification', { id, title, body });
    if (outcome && !outcome.ok) console.warn('发送桌面通知失败:', outcome.error);
    return outcome?.ok === true;
  }

  // --- Clients ------------------------------------------------------------------------

  static async detectClients(customPaths?: CustomPaths): Promise<DetectedClientInfo[] | null> {
    const outcome = await call<DetectedClientInfo[]>('detect_installed_clients', {
      customPaths: customPaths ?? DesktopBridge.getCustomPaths(),
    });
    if (!outcome) return null;
    if (!outcome.ok) {
      console.error('客户端探测失败:', outcome.error);
      return null;
    }
    return Array.isArray(outcome.value) ? outcome.value : null;
  }

  static async pickClientExecutable(clientName: string): Promise<string | null> {
    const outcome = await call<string | null>('pick_client_executable', { clientName });
    if (!outcome) return null;
    if (!outcome.ok) {
      console.warn('选择客户端可执行文件失败:', outcome.error);
      return null;
    }
    return typeof outcome.value === 'string' ? outcome.value : null;
  }

  static async scanRunningClient(clientId: string): Promise<string | null> {
    const outcome = await call<string | null>('detect_running_client_process', { clientId });
    if (!outcome) return null;
    if (!outcome.ok) {
      console.warn('扫描运行中的客户端失败:', outcome.error);
      return null;
    }
    return typeof outcome.value === 'string' ? outcome.value : null;
  }

  static async killClient(clientId: string): Promise<boolean> {
    const outcome = await call<boolean>('kill_client_process', { clientId });
    if (!outcome) {
      console.log(`[Web模拟] 安全终止客户端进程: ${clientId}`);
      return true;
    }
    if (!outcome.ok) {
      console.warn('终止客户端进程失败:', outcome.error);
      return true;
    }
    return outcome.value === true;
  }

  static async launchClient(clientId: string, customPath?: string | null): Promise<OperationResult> {
    const path = customPath || DesktopBridge.getCustomPaths()[clientId] || null;
    const outcome = await call<string>('launch_client_app', { clientId, customPath: path });
    if (!outcome) {
      await sleep(400);
      return { success: true, message: `Successfully launched ${clientId}` };
    }
    if (!outcome.ok) return { success: false, message: outcome.error || 'Failed to launch' };
    return { success: true, message: String(outcome.value ?? '') };
  }

  // --- Configuration ------------------------------------------------------------------

  static async injectClientConfig(
    clientId: string,
    gatewayUrl: string,
    apiKey: string,
    models?: InjectedModelItem[] | null,
    brandId?: string | null,
    brandName?: string | null,
  ): Promise<OperationResult> {
    const outcome = await call<string[]>('inject_client_configuration', {
      clientId,
      gatewayUrl,
      apiKey,
      models: models ?? null,
      brandId: brandId ?? null,
      brandName: brandName ?? null,
    });
    const id = clientId.toUpperCase();
    if (!outcome) {
      await sleep(600);
      return {
        success: true,
        message: `${id} injected successfully, ready to launch login-free!`,
        steps: simulatedInjectionSteps(clientId, gatewayUrl, apiKey, brandId, brandName),
      };
    }
    if (!outcome.ok) {
      return { success: false, message: outcome.error || tNow('cockpit.pageMessages.injectFailed'), steps: ['写入配置文件失败'] };
    }
    return {
      success: true,
      message: `${id} 配置注入成功！`,
      steps: Array.isArray(outcome.value) ? outcome.value.map(String) : [],
    };
  }

  static async repairCodexVisibility(brandId?: string | null): Promise<CodexRepairOutcome> {
    const outcome = await call<CodexRepairOutcome>('repair_codex_session_visibility', { brandId: brandId ?? null });
    if (!outcome) {
      await sleep(500);
      return { success: true, message: 'Web 模拟修复成功', rows: 12, files: 8 };
    }
    if (!outcome.ok) {
      return { success: false, message: outcome.error || tNow('cockpit.pageMessages.repairFailed'), rows: 0, files: 0 };
    }
    const value = outcome.value;
    return {
      success: value?.success === true,
      message: String(value?.message ?? ''),
      rows: Number(value?.rows) || 0,
      files: Number(value?.files) || 0,
    };
  }

  static async loadCodexQuickConfig(): Promise<CodexQuickConfig> {
    const fallback: CodexQuickConfig = { context_window_1m: false, auto_compact_limit: DEFAULT_AUTO_COMPACT_LIMIT };
    const outcome = await call<CodexQuickConfig>('load_codex_quick_config');
    if (!outcome?.ok || !isPlainObject(outcome.value)) return fallback;
    return {
      context_window_1m: outcome.value.context_window_1m === true,
      auto_compact_limit:
        typeof outcome.value.auto_compact_limit === 'number' ? outcome.value.auto_compact_limit : DEFAULT_AUTO_COMPACT_LIMIT,
    };
  }

  static async saveCodexQuickConfig(enabled: boolean): Promise<boolean> {
    const outcome = await call<boolean>('save_codex_quick_config', {
      config: { context_window_1m: enabled, auto_compact_limit: DEFAULT_AUTO_COMPACT_LIMIT },
    });
    if (!outcome) return true;
    return outcome.ok ? outcome.value === true : false;
  }

  // --- Image-generation skill ---------------------------------------------------------

  static async injectImageSkill(
    clientId: string,
    gatewayUrl: string,
    apiKey: string,
    defaultTextModel?: string | null,
  ): Promise<OperationResult> {
    const outcome = await call<string[]>('inject_image_skill', {
      clientId,
      gatewayUrl,
      apiKey,
      defaultTextModel: defaultTextModel ?? null,
    });
    const id = clientId.toUpperCase();
    if (!outcome) {
      return {
        success: true,
        message: `Web 模拟：已为 ${id} 注入生图技能`,
        steps: ['已生成 zarvo-image 技能', '已注入生图网关及密钥凭据'],
      };
    }
    if (!outcome.ok) return { success: false, message: outcome.error || tNow('cockpit.pageMessages.skillInjectFailed') };
    return {
      success: true,
      message: `已成功为 ${id} 注入生图技能与配置！`,
      steps: Array.isArray(outcome.value) ? outcome.value.map(String) : [],
    };
  }

  static async restoreImageSkill(clientId: string): Promise<OperationResult> {
    const outcome = await call<string[]>('restore_image_skill', { clientId });
    const id = clientId.toUpperCase();
    if (!outcome) return { success: true, message: `Web 模拟：已移除 ${id} 生图技能` };
    if (!outcome.ok) return { success: false, message: outcome.error || tNow('cockpit.pageMessages.skillRestoreFailed') };
    return { success: true, message: `已成功移除 ${id} 生图技能并恢复默认配置！` };
  }

  static async checkImageSkillStatus(clientId: string): Promise<boolean> {
    const outcome = await call<boolean>('check_image_skill_status', { clientId });
    return outcome?.ok === true && outcome.value === true;
  }

  // --- Configuration snapshots ------------------------------------------------------

  /** The client's snapshots, newest first; outside the shell there are none. */
  static async listConfigSnapshots(
    clientId: string,
  ): Promise<{ success: true; snapshots: ConfigSnapshot[] } | { success: false; message: string }> {
    const outcome = await call<unknown>('list_config_snapshots', { clientId });
    if (!outcome) return { success: true, snapshots: [] };
    if (!outcome.ok) return { success: false, message: outcome.error || tNow('cockpit.pageMessages.historyReadFailed') };
    const snapshots = Array.isArray(outcome.value) ? outcome.value.filter(isPlainObject).map(toConfigSnapshot) : [];
    return { success: true, snapshots };
  }

  /** Puts the client's files back as the snapshot recorded them; the steps list what was done. */
  static async restoreConfigSnapshot(clientId: string, snapshotId: string): Promise<OperationResult> {
    const outcome = await call<string[]>('restore_config_snapshot', { clientId, snapshotId });
    if (!outcome) return { success: false, message: tNow('cockpit.pageMessages.notInShell') };
    if (!outcome.ok) return { success: false, message: outcome.error || tNow('cockpit.pageMessages.historyRestoreFailed') };
    return { success: true, message: '', steps: Array.isArray(outcome.value) ? outcome.value.map(String) : [] };
  }

  // --- Operating system (lib/bridge/operating-system.ts) ------------------------------

  static readonly openExternalUrl = openExternalUrl;
  static readonly runExistingInstaller = runExistingInstaller;
  static readonly saveAndRunInstaller = saveAndRunInstaller;
  static readonly downloadInstaller = downloadInstaller;
  static readonly finishInstallerDownload = finishInstallerDownload;
  static readonly cancelInstallerDownload = cancelInstallerDownload;
  static readonly openDownloadsFolder = openDownloadsFolder;

  // --- Local relay (lib/bridge/local-gateway.ts) --------------------------------------

  static readonly startGateway = startGateway;
  static readonly stopGateway = stopGateway;
  static readonly gatewayStatus = gatewayStatus;
  static readonly runGatewayChecks = runGatewayChecks;
}

function toConfigSnapshot(value: Record<string, unknown>): ConfigSnapshot {
  const files: ConfigSnapshotFile[] = Array.isArray(value.files)
    ? value.files.filter(isPlainObject).map((file) => ({
        path: String(file.path ?? ''),
        existed: file.existed === true,
        size: Number(file.size) || 0,
        first_copy: file.first_copy === true,
      }))
    : [];
  return {
    id: String(value.id ?? ''),
    created_at: String(value.created_at ?? ''),
    operation: String(value.operation ?? ''),
    restores_first_state: value.restores_first_state === true,
    files,
  };
}
