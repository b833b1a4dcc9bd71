// The sign-in dialog (modal "auth"): login and registration modes, the ordered checks, the
// service's messages in the error box, and the terms view. Its fields keep their content
// while the page lives, also when the dialog is closed and opened again.
import { useState, type FormEvent } from 'react';
import { AlertCircle, Lock, Loader2, Mail, ShieldCheck, Ticket } from 'lucide-react';
import { BrandMark } from '@/components/brand-mark';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import type { LegalKind } from '../content/legal-texts';
import { validateAuthForm, type AuthMode } from '../utils/validate-auth-form';
import { TermsView } from './terms-view';

export function AuthDialog() {
  const { t } = useI18n();
  const open = useAppStore((s) => s.activeModal === 'auth');
  const setActiveModal = useAppStore((s) => s.setActiveModal);
  const login = useAppStore((s) => s.login);
  const register = useAppStore((s) => s.register);
  const logoUrl = useAppStore((s) => s.brandSettings?.logo_light_url);

  const [mode, setMode] = useState<AuthMode>('login');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [invite, setInvite] = useState('');
  const [agreed, setAgreed] = useState(true);
  const [error, setError] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [terms, setTerms] = useState<LegalKind | null>(null);

  const switchMode = (next: AuthMode) => {
    setMode(next);
    setError('');
    if (next === 'register') {
      setAgreed(true);
      setTerms(null);
    }
  };

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = validateAuthForm({ mode, email, password, agreed });
    if (problem) {
      setError(t(problem));
      return;
    }
    setError('');
    setSubmitting(true);
    try {
      await (mode === 'login' ? login(email, password) : register(email, password));
    } catch (failure) {
      const message = failure instanceof Error ? failure.message : '';
      setError(message || t(mode === 'login' ? 'cockpit.authModal.loginFailed' : 'cockpit.authModal.registerFailed'));
    } finally {
      setSubmitting(false);
    }
  };

  const isRegister = mode === 'register';
  return (
    <Dialog open={open} onClose={() => setActiveModal(null)} className="max-w-[440px]" labelledBy="auth-title" testId="auth-dialog">
      {terms ? (
        <TermsView kind={terms} onKind={setTerms} onBack={() => setTerms(null)} />
      ) : (
        <div className="px-7 pb-6 pt-7">
          <div className="flex flex-col items-center text-center">
            <BrandMark logoUrl={logoUrl} className="h-12 w-12" />
            <h2 id="auth-title" className="mt-3 text-lg font-semibold">
              {t(isRegister ? 'cockpit.authModal.registerTitle' : 'cockpit.authModal.loginTitle')}
            </h2>
            <p className="mt-1 text-xs leading-relaxed text-muted-foreground">
              {t(isRegister ? 'cockpit.authModal.registerSubtitle' : 'cockpit.authModal.loginSubtitle')}
            </p>
          </div>

          <div className="mt-5 grid grid-cols-2 rounded-lg bg-muted p-1" role="tablist">
            {(['login', 'register'] as const).map((item) => (
              <button
                key={item}
                type="button"
                role="tab"
                aria-selected={mode === item}
                data-testid={`auth-tab-${item}`}
                onClick={() => switchMode(item)}
                className={cn(
                  'rounded-md py-1.5 text-sm font-medium transition-all',
                  mode === item ? 'bg-card text-foreground shadow-sm' : 'text-muted-foreground hover:text-foreground',
                )}
              >
                {t(item === 'login' ? 'cockpit.authModal.tabLogin' : 'cockpit.authModal.tabRegister')}
              </button>
            ))}
          </div>

          <form className="mt-5 space-y-4" onSubmit={onSubmit}>
            <label className="block space-y-1.5">
              <span className="text-xs font-medium">{t('cockpit.authModal.emailLabel')}</span>
              <div className="relative">
                <Mail className="pointer-events-none absolute left-3 top-3 h-4 w-4 text-muted-foreground" />
                <Input
                  type="email"
                  required
                  autoComplete="email"
                  name="email"
                  placeholder="name@example.com"
                  value={email}
                  onChange={(event) => setEmail(event.target.value)}
                  className="pl-9"
                />
              </div>
            </label>
            <label className="block space-y-1.5">
              <span className="text-xs font-medium">{t('cockpit.authModal.passwordLabel')}</span>
              <div className="relative">
                <Lock className="pointer-events-none absolute left-3 top-3 h-4 w-4 text-muted-foreground" />
                <Input
                  type="password"
                  required
                  name="password"
                  autoComplete={isRegister ? 'new-password' : 'current-password'}
                  placeholder={t('cockpit.authModal.passwordPlaceholder')}
                  value={password}
                  onChange={(event) => setPassword(event.target.value)}
                  className="pl-9"
                />
              </div>
            </label>
            {isRegister && (
              <>
                <label className="block space-y-1.5">
                  <span className="text-xs font-medium">{t('cockpit.authModal.inviteLabel')}</span>
                  <div className="relative">
                    <Ticket className="pointer-events-none absolute left-3 top-3 h-4 w-4 text-muted-foreground" />
                    <Input
                      name="invite"
                      placeholder={t('cockpit.authModal.invitePlaceholder')}
                      value={invite}
                      onChange={(event) => setInvite(event.target.value)}
                      className="pl-9"
                    />
                  </div>
                </label>
                <label className="flex items-start gap-2 text-xs leading-relaxed text-muted-foreground">
                  <input
                    type="checkbox"
                    data-testid="auth-agree"
                    checked={agreed}
                    onChange={(event) => {
                      setAgreed(event.target.checked);
                      if (event.target.checked) setError('');
                    }}
                    className="mt-0.5 h-4 w-4 accent-[hsl(var(--primary))]"
                  />
                  <span>
                    {t('cockpit.authModal.agreeTermsPrefix')}{' '}
                    <button type="button" className="font-medium text-primary hover:underline" onClick={() => setTerms('terms')}>
                      {t('cockpit.authModal.userAgreement')}
                    </button>{' '}
                    {t('cockpit.authModal.agreeAnd')}{' '}
                    <button type="button" className="font-medium text-primary hover:underline" onClick={() => setTerms('privacy')}>
                      {t('cockpit.authModal.privacyPolicy')}
                    </button>
                  </span>
                </label>
              </>
            )}

            {error && (
              <div role="alert" data-testid="auth-error" className="flex items-start gap-2 rounded-md border border-destructive/30 bg-destructive/10 px-3 py-2 text-xs text-destructive">
                <AlertCircle className="mt-px h-4 w-4 shrink-0" />
                <span>{error}</span>
              </div>
            )}

            <Button type="submit" size="lg" className="w-full" disabled={submitting || (isRegister && !agreed)} data-testid="auth-submit">
              {submitting && <Loader2 className="h-4 w-4 animate-spin" />}
              {submitting
                ? t('cockpit.authModal.submitting')
                : t(isRegister ? 'cockpit.authModal.submitRegister' : 'cockpit.authModal.submitLogin')}
            </Button>
          </form>

          <p className="mt-4 flex items-center justify-center gap-1.5 text-[11px] text-muted-foreground">
            <ShieldCheck className="h-3.5 w-3.5 text-success" />
            {t('cockpit.authModal.encryptionNotice')}
          </p>
        </div>
      )}
    </Dialog>
  );
}
