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

export interface OperationResult {
  success: boolean;
  message: string;
  steps?: string[];
}

export type CustomPaths = Record<string, string>;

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
