// Language switcher of the title bar: globe button with the current language, menu of the three.
import { useEffect, useRef, useState } from 'react';
import { Check, Globe } from 'lucide-react';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';

const SHORT_LABEL: Record<string, string> = { 'zh-CN': '简', 'zh-TW': '繁', 'en-US': 'EN' };

export function LanguageSwitcher() {
  const { locale, setLocale, supportedLocales, t } = useI18n();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const current = supportedLocales.find((item) => item.code === locale) ?? supportedLocales[0]!;

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  return (
    <div ref={root} className="relative no-drag">
      <button
        type="button"
        title={t('cockpit.header.switchLanguage')}
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="language-switcher"
        onClick={() => setOpen((value) => !value)}
        className="flex h-8 items-center gap-1.5 rounded-md px-2.5 text-xs font-medium text-muted-foreground transition-colors hover:bg-muted hover:text-foreground"
      >
        <Globe className="h-4 w-4" />
        <span className="hidden lg:inline">{current.label}</span>
        <span className="lg:hidden" lang={current.code}>
          {SHORT_LABEL[current.code]}
        </span>
      </button>
      {open && (
        <div role="menu" className="glass-panel absolute right-0 top-10 z-50 w-44 rounded-lg p-1.5 shadow-xl animate-pop-in">
          <div className="px-2.5 pb-1.5 pt-1 text-[11px] font-medium uppercase tracking-wide text-muted-foreground">
            {/* Named in both scripts so that it is found from any language. */}
            Language / <span lang="zh-CN">语言</span>
          </div>
          {supportedLocales.map((item) => (
            <button
              key={item.code}
              type="button"
              role="menuitemradio"
              aria-checked={item.code === locale}
              onClick={() => {
                setLocale(item.code);
                setOpen(false);
              }}
              className={cn(
                'flex w-full items-center justify-between rounded-md px-2.5 py-2 text-sm transition-colors hover:bg-muted',
                item.code === locale ? 'font-semibold text-primary' : 'text-foreground',
              )}
            >
              <span lang={item.code}>{item.nativeName}</span>
              {item.code === locale && <Check className="h-4 w-4" />}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
