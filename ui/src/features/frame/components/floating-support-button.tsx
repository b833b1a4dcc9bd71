// The floating "contact support" button in the bottom corner with its hover bubble.
import { Headphones } from 'lucide-react';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';

export function FloatingSupportButton() {
  const { t } = useI18n();
  const open = useAppStore((s) => s.setIsContactModalOpen);
  return (
    <div className="group fixed bottom-12 right-5 z-40 flex items-center gap-2">
      <span className="glass-panel pointer-events-none hidden rounded-lg px-3 py-1.5 text-xs text-muted-foreground shadow-lg group-hover:block animate-fade-in">
        {t('cockpit.support.floatingHoverTip')}
      </span>
      <button
        type="button"
        title={t('cockpit.support.floatingTitle')}
        onClick={() => open(true)}
        data-testid="floating-support"
        className="flex h-11 items-center gap-2 rounded-full bg-gradient-to-r from-indigo-500 to-cyan-500 px-4 text-sm font-semibold text-white shadow-lg shadow-indigo-500/30 transition-transform hover:scale-[1.03]"
      >
        <Headphones className="h-4 w-4" />
        {t('cockpit.support.floatingButtonTitle')}
      </button>
    </div>
  );
}
