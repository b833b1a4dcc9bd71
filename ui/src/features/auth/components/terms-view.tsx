// The terms and privacy view inside the sign-in dialog: switchable documents, language
// buttons, the full page in the system browser, and the way back to the form.
import { ExternalLink, FileText, ShieldCheck } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { settings } from '@/config/settings';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { useAppStore } from '@/stores/app-store';
import { LEGAL_UI, legalDocument, type LegalKind } from '../content/legal-texts';

const LANGUAGE_BUTTONS = [
  { code: 'zh-CN', label: '简' },
  { code: 'zh-TW', label: '繁' },
  { code: 'en-US', label: 'EN' },
] as const;

export function TermsView({ kind, onKind, onBack }: { kind: LegalKind; onKind: (kind: LegalKind) => void; onBack: () => void }) {
  const { locale, setLocale } = useI18n();
  const brandSettings = useAppStore((s) => s.brandSettings);
  const brand = brandSettings?.brand_name || settings.brand.name;
  const company = brandSettings?.company_name || settings.brand.companyName;
  const doc = legalDocument(kind, locale, brand, company);
  const ui = LEGAL_UI[locale] ?? LEGAL_UI['zh-CN'];
  const webUrl = kind === 'terms' ? brandSettings?.terms_url || settings.termsUrl : brandSettings?.privacy_url || settings.privacyUrl;

  return (
    <div className="flex max-h-[600px] flex-col" data-testid="terms-view">
      <div className="flex items-center gap-2 border-b px-6 pb-3 pt-5">
        {(['terms', 'privacy'] as const).map((item) => (
          <button
            key={item}
            type="button"
            onClick={() => onKind(item)}
            className={cn(
              'flex items-center gap-1.5 rounded-md px-3 py-1.5 text-xs font-medium transition-colors',
              kind === item ? 'bg-accent text-accent-foreground' : 'text-muted-foreground hover:bg-muted',
            )}
          >
            {item === 'terms' ? <FileText className="h-3.5 w-3.5" /> : <ShieldCheck className="h-3.5 w-3.5" />}
            {ui[item]}
          </button>
        ))}
        <div className="ml-auto mr-8 flex items-center gap-1">
          {LANGUAGE_BUTTONS.map((item) => (
            <button
              key={item.code}
              type="button"
              // Each language is named in its own script, whatever the page's language.
              lang={item.code}
              onClick={() => setLocale(item.code)}
              className={cn(
                'h-7 min-w-7 rounded px-1.5 text-xs font-semibold transition-colors',
                locale === item.code ? 'bg-primary text-primary-foreground' : 'text-muted-foreground hover:bg-muted',
              )}
            >
              {item.label}
            </button>
          ))}
          <Button variant="outline" size="sm" className="ml-1 h-7" onClick={() => void DesktopBridge.openExternalUrl(webUrl)}>
            <ExternalLink className="h-3.5 w-3.5" />
            {ui.web}
          </Button>
        </div>
      </div>
      <div className="flex-1 space-y-4 overflow-y-auto px-6 py-4 text-sm leading-relaxed">
        <h3 className="text-base font-semibold" data-testid="terms-title">{doc.title}</h3>
        <p className="text-muted-foreground">{doc.intro}</p>
        {doc.sections.map((section) => (
          <section key={section.heading}>
            <h4 className="mb-1 font-semibold">{section.heading}</h4>
            <p className="text-muted-foreground">{section.body}</p>
          </section>
        ))}
      </div>
      <div className="border-t px-6 py-3">
        <Button className="w-full" onClick={onBack}>{ui.back}</Button>
      </div>
    </div>
  );
}
