// The supported clients as the page lists them: the built-in catalogue shown before the first
// detection, the labels of detection routes, and the merge of a detection answer into the list.
import { settings } from '@/config/settings';
import type { TranslationKey } from '@/i18n/translate';
import type { ClientId, DetectedClientInfo } from '@/types/native';

export interface ClientEntry {
  id: ClientId;
  name: string;
  shortDesc: string;
  installed: boolean;
  isRunning: boolean;
  installPath?: string;
  downloadUrl: string;
  boundPlanId: string;
  version?: string;
  source?: string;
}

const BUILT_IN_BRAND = 'Zarvo AI';

/** The list before the first detection. Its status values are placeholders: the dialogs show
 *  a neutral state instead of them, and the first detection answer replaces them all. */
export function builtInClients(): ClientEntry[] {
  const urls = settings.clientDownloadUrls;
  return [
    {
      id: 'codex',
      name: 'Codex Desktop',
      shortDesc: '双文件免登注入，破除 Continue Login 弹窗，直连本地加速网关',
      installed: true,
      isRunning: true,
      version: 'v0.18.2',
      installPath: 'C:\\Program Files\\OpenAI Codex\\codex.exe',
      downloadUrl: urls.codex,
      boundPlanId: 'plan_4h_pro',
    },
    {
      id: 'claude',
      name: 'Claude Desktop',
      shortDesc: 'Claude Desktop 官方桌面端，直连本地 Anthropic 代理协议与一键免登启动',
      installed: true,
      isRunning: false,
      version: 'v1.0.4',
      installPath: 'C:\\Program Files\\Claude\\Claude.exe',
      downloadUrl: urls.claude,
      boundPlanId: 'plan_4h_pro',
    },
    {
      id: 'opencode',
      name: 'OpenCode Desktop',
      shortDesc: `全开源多模型协同开发桌面 IDE，一键载入 ${BUILT_IN_BRAND} 专属密钥`,
      installed: false,
      isRunning: false,
      downloadUrl: urls.opencode,
      boundPlanId: 'plan_4h_pro',
    },
    {
      id: 'hermes',
      name: 'Hermes Desktop',
      shortDesc: '专注自主 Agent 与工具调用的极客桌面端，免配置直连本地网关',
      installed: true,
      isRunning: false,
      version: 'v0.9.8',
      installPath: 'C:\\Program Files\\Hermes Agent\\hermes.exe',
      downloadUrl: urls.hermes,
      boundPlanId: 'plan_4h_pro',
    },
    {
      id: 'clawbot',
      name: 'OpenClaw Desktop',
      shortDesc: `全自主智能体与跨平台自动化工作流框架，一键注入专属 ${BUILT_IN_BRAND} 提供商`,
      installed: true,
      isRunning: false,
      version: 'v2026.1.24',
      downloadUrl: urls.clawbot,
      boundPlanId: 'plan_5h_pro',
    },
  ];
}

/** Label keys of the detection routes worth naming; any other route shows no label. */
export const SOURCE_LABEL_KEYS: Readonly<Record<string, TranslationKey>> = {
  running_process: 'cockpit.clientModal.tabRunning',
  desktop_shortcut: 'cockpit.clientModal.tabDesktop',
  custom: 'cockpit.clientModal.tabCustom',
  standard_path: 'cockpit.clientModal.tabSystem',
};

export function sourceLabelKey(source: string | undefined): TranslationKey | null {
  return source && Object.hasOwn(SOURCE_LABEL_KEYS, source) ? SOURCE_LABEL_KEYS[source]! : null;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

/**
 * Merges a detection answer into the list. Name, description, download page and bound plan
 * stay; ids the page does not know are ignored; an empty answer changes nothing. On the first
 * merge (`replacePlaceholders`) a path or version the answer lacks is dropped rather than
 * kept, so no built-in placeholder path ever reaches a launch; later merges keep them.
 */
export function mergeDetection(
  clients: readonly ClientEntry[],
  detected: readonly DetectedClientInfo[] | null,
  replacePlaceholders: boolean,
): ClientEntry[] | null {
  if (!detected || detected.length === 0) return null;
  const byId = new Map<string, DetectedClientInfo>();
  for (const record of detected) {
    if (record && typeof record.id === 'string') byId.set(record.id, record);
  }
  return clients.map((entry) => {
    const found = byId.get(entry.id);
    if (!found) return entry;
    const keptPath = replacePlaceholders ? undefined : entry.installPath;
    const keptVersion = replacePlaceholders ? undefined : entry.version;
    return {
      ...entry,
      installed: found.installed === true,
      installPath: text(found.install_path) ?? keptPath,
      version: text(found.version) ?? keptVersion,
      isRunning: found.is_running === true,
      source: text(found.source),
    };
  });
}
