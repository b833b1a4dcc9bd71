// The live-chat screen (tab "support-chat"): the operator's chat page in a frame, with the
// configured community channels beside it and a way back to the last main tab.
import { useEffect, useRef, useState } from 'react';
import { ArrowLeft, Check, Copy, RefreshCw, Users } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { useCopy } from '@/hooks/use-copy';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { liveChatSideChannels, liveChatUrl } from '@/lib/support-channels';
import { useAppStore } from '@/stores/app-store';

export const RELOAD_SPIN_MS = 800;

/** What the chat page may do: run its scripts with its own storage, send its forms, open links
 *  in new windows and write to the clipboard and go full screen. No camera or microphone, no
 *  navigation of the app, no downloads. */
export const CHAT_FRAME_SANDBOX = 'allow-scripts allow-same-origin allow-forms allow-popups allow-popups-to-escape-sandbox';
export const CHAT_FRAME_ALLOW = 'clipboard-write; fullscreen';

export function LiveChatScreen() {
  const { brandName } = useI18n();
  const brandSettings = useAppStore((s) => s.brandSettings);
  const userId = useAppStore((s) => (s.user.isLoggedIn ? s.user.id : ''));
  const lastMainTab = useAppStore((s) => s.lastMainTab);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const showToast = useAppStore((s) => s.showToast);
  const channels = liveChatSideChannels(brandSettings);
  const [panelOpen, setPanelOpen] = useState(true);
  const [frameKey, setFrameKey] = useState(0);
  const [spinning, setSpinning] = useState(false);
  const spinTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const { copy, isCopied } = useCopy();
  const brand = brandSettings?.brand_name || brandName;
  const chatUrl = liveChatUrl(brandSettings, userId);

  useEffect(() => () => {
    if (spinTimer.current) clearTimeout(spinTimer.current);
  }, []);

  const reload = () => {
    setFrameKey((key) => key + 1);
    setSpinning(true);
    spinTimer.current = setTimeout(() => setSpinning(false), RELOAD_SPIN_MS);
  };

  return (
    <div className="flex h-full flex-col" data-testid="live-chat-screen">
      <div className="flex items-center gap-3 border-b bg-card/70 px-5 py-3">
        <Button variant="ghost" size="sm" onClick={() => setActiveTab(lastMainTab || 'plans')}>
          <ArrowLeft className="h-4 w-4" />
          返回控制台
        </Button>
        <div className="flex items-center gap-2">
          <span className="text-sm font-semibold">{brand} 在线客服与技术支持</span>
          <span className="flex items-center gap-1 text-[11px] text-success">
            <span className="h-1.5 w-1.5 rounded-full bg-success" />
            实时在线
          </span>
        </div>
        <div className="ml-auto flex items-center gap-1">
          {channels.length > 0 && (
            <Button variant="outline" size="sm" title="切换社群联系方式面板" onClick={() => setPanelOpen((v) => !v)}>
              <Users className="h-3.5 w-3.5" />
              {panelOpen ? '隐藏社群' : '官方社群'}
            </Button>
          )}
          <Button variant="ghost" size="icon" title="重新加载客服对话" onClick={reload}>
            <RefreshCw className={cn('h-4 w-4', spinning && 'animate-spin')} />
          </Button>
        </div>
      </div>
      <div className="flex min-h-0 flex-1">
        {chatUrl ? (
          <iframe
            key={frameKey}
            title="IMX 客服在线会话"
            src={chatUrl}
            sandbox={CHAT_FRAME_SANDBOX}
            allow={CHAT_FRAME_ALLOW}
            className="h-full flex-1 border-0 bg-background"
          />
        ) : (
          <div className="flex flex-1 items-center justify-center text-sm text-muted-foreground">在线客服地址无效，请通过右侧社群联系我们</div>
        )}
        {panelOpen && channels.length > 0 && (
          <aside className="w-72 shrink-0 space-y-3 overflow-y-auto border-l bg-card/60 p-4">
            <div>
              <h3 className="text-sm font-semibold">官方社群与直联方式</h3>
              <p className="mt-0.5 text-xs text-muted-foreground">若遇复杂故障，也可直接加入社群或联系坐席</p>
            </div>
            {channels.map((channel) => (
              <div key={channel.id} className="rounded-lg border bg-background/60 p-3">
                <div className="text-sm font-medium">{channel.title}</div>
                <div className="text-xs text-muted-foreground">{channel.tip}</div>
                <div className="mt-1.5 flex items-center gap-1">
                  <code className="flex-1 truncate font-mono text-xs text-primary">{channel.value}</code>
                  <button
                    type="button"
                    title="复制号码/地址"
                    onClick={async () => {
                      if (await copy(channel.value, channel.id)) showToast('已复制到剪贴板', channel.value);
                    }}
                    className="rounded p-1 text-muted-foreground hover:bg-muted"
                  >
                    {isCopied(channel.id) ? <Check className="h-3.5 w-3.5 text-success" /> : <Copy className="h-3.5 w-3.5" />}
                  </button>
                </div>
              </div>
            ))}
          </aside>
        )}
      </div>
      <div className="border-t py-1.5 text-center text-[11px] text-muted-foreground">{brand} · 官方加密服务保障</div>
    </div>
  );
}
