// What DesktopBridge does outside the desktop shell: simulated delays, the browser's own
// window for links, and the progress lines of a simulated configuration injection.

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function openInBrowser(url: string): void {
  try {
    window.open(url, '_blank', 'noopener,noreferrer');
  } catch {
    // A blocked pop-up is not an error the user needs to see.
  }
}

/** Progress lines shown by the browser simulation of a configuration injection. */
export function simulatedInjectionSteps(
  clientId: string,
  gatewayUrl: string,
  apiKey: string,
  brandId?: string | null,
  brandName?: string | null,
): string[] {
  const name = brandName || 'Zarvo AI';
  switch (clientId) {
    case 'codex':
      return [
        '正在探测本地官方 Codex 安装路径...',
        '备份原始 %USERPROFILE%\\.codex\\config.toml...',
        `注入 provider [model_providers.${brandId || 'zarvo_ai'}] (name: ${name})...`,
        '设置 forced_login_method = "api"，破除 Continue Login 登录循环...',
        `原子写入 auth.json 密钥凭证 (${apiKey.slice(0, 8)}***)...`,
        `挂载套餐专属模型目录 ${brandId || 'zarvo-ai'}-model-catalog.json...`,
      ];
    case 'claude':
      return [
        '正在定位 Claude Desktop 桌面端配置文件 (claude_desktop_config.json)...',
        `配置 ANTHROPIC_BASE_URL 与代理直连 -> ${gatewayUrl}...`,
        '注入 Claude 桌面端会话授权 Header 与虚拟凭据...',
      ];
    case 'opencode':
      return [
        '正在扫描 OpenCode 桌面版运行时与扩展配置...',
        `重定向 API 端点至 ${gatewayUrl} 并注册供应商 ${name}...`,
        '注入兼容层与本地心跳通信参数...',
      ];
    case 'hermes':
      return [
        '正在定位 Hermes Desktop 极客客户端配置目录 (%USERPROFILE%\\.hermes)...',
        `配置 OpenAI/Claude 双模接入端点 -> ${gatewayUrl}...`,
        `注入 Hermes 本地 Agent 供应商 ${name} 与专用授权密钥...`,
      ];
    default:
      return [];
  }
}
