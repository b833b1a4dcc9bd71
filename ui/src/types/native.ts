// Records exchanged with the native core over the command bridge (snake-case keys, as the
// core sends them) and the page's own operation result.

export type ClientId = 'codex' | 'claude' | 'opencode' | 'hermes' | 'clawbot';

/** One client's detection record, exactly as `detect_installed_clients` sends it. */
export interface DetectedClientInfo {
  id: string;
  name: string;
  installed: boolean;
  install_path: string | null;
  version: string | null;
  is_running: boolean;
  config_path: string | null;
  download_url: string;
  /** The route that found it: "custom", "running_process", "standard_path" or "protocol_fallback"; null when not installed. */
  source: string | null;
}

export interface InjectedModelItem {
  id: string;
  name?: string;
}

export interface CodexQuickConfig {
  context_window_1m: boolean;
  auto_compact_limit: number;
}

export interface CodexRepairOutcome {
  success: boolean;
  message: string;
  rows: number;
  files: number;
}

/** One file of a configuration snapshot, as `list_config_snapshots` sends it. */
export interface ConfigSnapshotFile {
  path: string;
  /** False: the file did not exist then, and a restore removes it. */
  existed: boolean;
  size: number;
  /** True: this is the client's first copy of the file, as it was before our first change. */
  first_copy: boolean;
}

/** A copy of a client's files taken before one of our operations changed them. */
export interface ConfigSnapshot {
  id: string;
  /** ISO-8601, UTC. */
  created_at: string;
  /** The command that made the change: "inject_client_configuration", "restore_config_snapshot", ... */
  operation: string;
  /** True when at least one of its files is a first copy (see `first_copy`). */
  restores_first_state: boolean;
  files: ConfigSnapshotFile[];
}

/** What the page asks of the local relay (`gateway_start`, `gateway_diagnostics`). */
export interface GatewaySettingsRecord {
  port: number;
  allow_lan: boolean;
  /** The service's gateway base URL, ending in /v1. */
  upstream_url: string;
  /** The default plan's key, added to loopback requests that carry none. */
  api_key: string;
  /** The key LAN devices may send instead of the plan's. */
  local_key: string;
}

/** The local relay as it is, exactly as the gateway commands send it. */
export interface GatewayStatusRecord {
  is_running: boolean;
  port: number;
  /** "127.0.0.1" or "0.0.0.0"; empty while stopped. */
  listen_host: string;
  allow_lan: boolean;
  /** This machine's LAN addresses (only while LAN access is on). */
  lan_ips: string[];
}

/** One native item of the network check. */
export interface GatewayCheck {
  id: 'diag-port' | 'diag-config' | 'diag-network';
  ok: boolean;
  /** What was found, or why the item failed. */
  detail: string;
  elapsed_ms: number | null;
}

export interface OperationResult {
  success: boolean;
  message: string;
  steps?: string[];
}

export type CustomPaths = Record<string, string>;

/** The default plan's quota as status bars style it: the normal tray icon at 20 % or more
 *  (and for image plans), a marked one under 20 % and under 5 %, grey when used up, expired,
 *  without a plan or signed out. */
export type QuotaClass = 'ok' | 'low' | 'critical' | 'empty' | 'signed-out';

export interface TrayQuota {
  class: QuotaClass;
  /** Whole percent left, 0 to 100. */
  percentage: number;
  /** The status bar's line, e.g. "双模月度尊享订阅 · 5h 58% · 2h 13m". */
  text: string;
}

/** What the tray shows: `set_tray_status`'s arguments. */
export interface TrayStatus {
  /** null: the tray's plain title. */
  tooltip: string | null;
  /** null: no information line in the tray menu. */
  menuLine: string | null;
  /** null: signed out. */
  quota: TrayQuota | null;
}

export type InvokeFunction = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/** The global object the desktop shell injects before the page's scripts run. */
export interface ShellBridge {
  invoke: InvokeFunction;
}

declare global {
  interface Window {
    __ZARVO_BRIDGE__?: ShellBridge;
  }
}
