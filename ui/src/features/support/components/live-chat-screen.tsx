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
  const { brandName, t } = useI18n();
  const brandSettings = useAppStore((s) => s.brandSettings);
  const userId = useAppStore((s) => (s.user.isLoggedIn ? s.user.id : ''));
  const lastMainTab = useAppStore((s) => s.lastMainTab);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const showToast = useAppStore((s) => s.showToast);
  const channels = liveChatSideChannels(brandSettings, t);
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
          {t('cockpit.liveChat.back')}
        </Button>
        <div className="flex items-center gap-2">
          <span className="text-sm font-semibold">{t('cockpit.liveChat.title', { brand })}</span>
          <span className="flex items-center gap-1 text-[11px] text-success">
            <span className="h-1.5 w-1.5 rounded-full bg-success" />
            {t('cockpit.liveChat.online')}
          </span>
        </div>
        <div className="ml-auto flex items-center gap-1">
          {channels.length > 0 && (
            <Button variant="outline" size="sm" title={t('cockpit.liveChat.togglePanelTooltip')} onClick={() => setPanelOpen((v) => !v)}>
              <Users className="h-3.5 w-3.5" />
              {panelOpen ? t('cockpit.liveChat.hidePanel') : t('cockpit.liveChat.showPanel')}
            </Button>
          )}
          <Button variant="ghost" size="icon" title={t('cockpit.liveChat.reloadTooltip')} onClick={reload}>
            <RefreshCw className={cn('h-4 w-4', spinning && 'animate-spin')} />
          </Button>
        </div>
      </div>
      <div className="flex min-h-0 flex-1">
        {chatUrl ? (
          <iframe
            key={frameKey}
            title={t('cockpit.liveChat.frameTitle')}
            src={chatUrl}
            sandbox={CHAT_FRAME_SANDBOX}
            allow={CHAT_FRAME_ALLOW}
            className="h-full flex-1 border-0 bg-background"
          />
        ) : (
          <div className="flex flex-1 items-center justify-center text-sm text-muted-foreground">{t('cockpit.liveChat.invalidAddress')}</div>
        )}
        {panelOpen && channels.length > 0 && (
          <aside className="w-72 shrink-0 space-y-3 overflow-y-auto border-l bg-card/60 p-4">
            <div>
              <h3 className="text-sm font-semibold">{t('cockpit.liveChat.panelTitle')}</h3>
              <p className="mt-0.5 text-xs text-muted-foreground">{t('cockpit.liveChat.panelDesc')}</p>
            </div>
            {channels.map((channel) => (
              <div key={channel.id} className="rounded-lg border bg-background/60 p-3">
                <div className="text-sm font-medium">{channel.title}</div>
                <div className="text-xs text-muted-foreground">{channel.tip}</div>
                <div className="mt-1.5 flex items-center gap-1">
                  <code className="flex-1 truncate font-mono text-xs text-primary">{channel.value}</code>
                  <button
                    type="button"
                    title={t('cockpit.liveChat.copyTooltip')}
                    onClick={async () => {
                      if (await copy(channel.value, channel.id)) showToast(t('cockpit.liveChat.copiedToast'), channel.value);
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
      <div className="border-t py-1.5 text-center text-[11px] text-muted-foreground">{t('cockpit.liveChat.footer', { brand })}</div>
    </div>
  );
}
