// The support dialog: optional live-chat card, the channel tabs with QR image, copyable
// account and direct link, the FAQ (one answer open at a time) and the footer.
import { useState } from 'react';
import { Check, ChevronDown, Copy, ExternalLink, Headphones, Lock, MessageCircle } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { useCopy } from '@/hooks/use-copy';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { channelLinkTarget, hasLiveChat, supportTabs } from '@/lib/support-channels';
import { useAppStore } from '@/stores/app-store';

const FAQ = [1, 2, 3] as const;
const LIVE_CHAT_TAGS = ['tagRecharge', 'tag401', 'tagCursor', 'tagCustom'] as const;

export function SupportDialog() {
  const { t } = useI18n();
  const open = useAppStore((s) => s.isContactModalOpen);
  const setOpen = useAppStore((s) => s.setIsContactModalOpen);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const brandSettings = useAppStore((s) => s.brandSettings);
  const showToast = useAppStore((s) => s.showToast);
  const [selected, setSelected] = useState(0);
  const [openFaq, setOpenFaq] = useState<number | null>(null);
  const { copy, isCopied } = useCopy();

  const tabs = supportTabs(brandSettings, t);
  const current = tabs[Math.min(selected, tabs.length - 1)]!;
  const close = () => setOpen(false);

  return (
    <Dialog open={open} onClose={close} className="max-w-2xl" testId="support-dialog" closeLabel={t('cockpit.support.closeModal')}>
      <div className="bg-gradient-to-br from-indigo-500/10 via-transparent to-cyan-500/10 px-6 pb-4 pt-6">
        <div className="flex items-center gap-3">
          <span className="flex h-10 w-10 items-center justify-center rounded-xl bg-gradient-to-br from-indigo-500 to-cyan-500 text-white">
            <Headphones className="h-5 w-5" />
          </span>
          <div>
            <div className="flex items-center gap-2">
              {/* Without a portal brand the title names the displayed (built-in) brand, never the
                  white-label placeholder name that the text tables substitute away. */}
              <h2 className="text-base font-semibold">{t('cockpit.support.modalTitle')}</h2>
              <Badge tone="success">
                <span className="h-1.5 w-1.5 rounded-full bg-success" />
                {t('cockpit.support.onlineBadge')}
              </Badge>
            </div>
            <p className="text-xs text-muted-foreground">{t('cockpit.support.serviceBanner')}</p>
          </div>
        </div>
      </div>

      <div className="space-y-4 px-6 pb-6">
        {hasLiveChat(brandSettings) && (
          <div className="rounded-xl border border-primary/30 bg-accent/50 p-4" data-testid="live-chat-card">
            <div className="flex items-center gap-2">
              <MessageCircle className="h-4 w-4 text-primary" />
              <span className="text-sm font-semibold">{t('cockpit.liveChatCard.title')}</span>
              <Badge tone="primary">{t('cockpit.liveChatCard.badge')}</Badge>
            </div>
            <p className="mt-1.5 text-xs text-muted-foreground">
              {t('cockpit.liveChatCard.desc')}
            </p>
            <div className="mt-2 flex flex-wrap gap-1.5">
              {LIVE_CHAT_TAGS.map((tag) => (
                <Badge key={tag}>{t(`cockpit.liveChatCard.${tag}`)}</Badge>
              ))}
            </div>
            <div className="mt-3 flex items-center gap-3">
              <Button
                size="sm"
                onClick={() => {
                  close();
                  setActiveTab('support-chat');
                }}
              >
                {t('cockpit.liveChatCard.start')}
              </Button>
              <span className="text-[11px] text-muted-foreground">{t('cockpit.liveChatCard.note')}</span>
            </div>
          </div>
        )}

        <div className="flex flex-wrap gap-1 rounded-lg bg-muted p-1" role="tablist">
          {tabs.map((tab, index) => (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={tab === current}
              data-testid={`support-tab-${tab.id}`}
              onClick={() => setSelected(index)}
              className={cn(
                'flex-1 rounded-md px-2 py-1.5 text-xs font-medium transition-all',
                tab === current ? 'bg-card text-foreground shadow-sm' : 'text-muted-foreground hover:text-foreground',
              )}
            >
              {tab.tab}
            </button>
          ))}
        </div>

        <div className="flex gap-4 rounded-xl border p-4" data-testid="support-channel">
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2">
              <span className="text-sm font-semibold">{current.title}</span>
              <Badge tone="primary">{current.tag}</Badge>
            </div>
            <p className="mt-1 text-xs text-muted-foreground">{current.tip}</p>
            {current.number && (
              <div className="mt-3 flex flex-wrap items-center gap-2">
                <span className="text-xs text-muted-foreground">{t('cockpit.liveChatCard.account')}</span>
                <code className="font-mono text-sm font-semibold" data-testid="support-number">{current.number}</code>
                <Button
                  variant="outline"
                  size="sm"
                  className="h-7"
                  onClick={async () => {
                    if (await copy(current.number!, current.id)) showToast(t('cockpit.settings.copiedToast'), current.number);
                  }}
                >
                  {isCopied(current.id) ? <Check className="h-3.5 w-3.5 text-success" /> : <Copy className="h-3.5 w-3.5" />}
                  {isCopied(current.id) ? t('cockpit.liveChatCard.copied') : t('cockpit.liveChatCard.copy')}
                </Button>
                {current.link && (
                  <Button
                    variant="ghost"
                    size="sm"
                    className="h-7"
                    title={t('cockpit.support.openBrowser')}
                    onClick={() => void DesktopBridge.openExternalUrl(channelLinkTarget(current.link!))}
                  >
                    <ExternalLink className="h-3.5 w-3.5" />
                    {t('cockpit.liveChatCard.open')}
                  </Button>
                )}
              </div>
            )}
          </div>
          {current.qrcodeUrl && (
            <div className="flex flex-col items-center gap-1">
              <img src={current.qrcodeUrl} alt="" className="h-28 w-28 rounded-lg border bg-white object-contain p-1" />
              <span className="text-[11px] text-muted-foreground">{t('cockpit.liveChatCard.scanHint')}</span>
            </div>
          )}
        </div>

        <div>
          <div className="flex items-baseline justify-between">
            <h3 className="text-sm font-semibold">{t('cockpit.support.faqTitle')}</h3>
            <span className="text-[11px] text-muted-foreground">{t('cockpit.support.faqExpand')}</span>
          </div>
          <div className="mt-2 divide-y rounded-xl border">
            {FAQ.map((n) => (
              <div key={n}>
                <button
                  type="button"
                  onClick={() => setOpenFaq(openFaq === n ? null : n)}
                  className="flex w-full items-center justify-between px-4 py-2.5 text-left text-sm hover:bg-muted/50"
                >
                  {t(`cockpit.support.faq${n}Q`)}
                  <ChevronDown className={cn('h-4 w-4 text-muted-foreground transition-transform', openFaq === n && 'rotate-180')} />
                </button>
                {openFaq === n && <p className="px-4 pb-3 text-xs leading-relaxed text-muted-foreground">{t(`cockpit.support.faq${n}A`)}</p>}
              </div>
            ))}
          </div>
        </div>

        <div className="flex items-center justify-between border-t pt-4">
          <span className="flex items-center gap-1.5 text-[11px] text-muted-foreground">
            <Lock className="h-3.5 w-3.5" />
            {t('cockpit.support.tlsEncrypted')}
          </span>
          <Button onClick={close}>{t('cockpit.support.doneBtn')}</Button>
        </div>
      </div>
    </Dialog>
  );
}
