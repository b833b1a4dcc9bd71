// The toast: client icon or a mark by type, title, optional message and a close button.
import { AlertTriangle, CheckCircle2, Info, X } from 'lucide-react';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';

const TYPE_STYLE = {
  success: { Icon: CheckCircle2, tone: 'text-success', bar: 'bg-success' },
  error: { Icon: AlertTriangle, tone: 'text-destructive', bar: 'bg-destructive' },
  info: { Icon: Info, tone: 'text-primary', bar: 'bg-primary' },
} as const;

function ClientIcon({ clientId }: { clientId: string }) {
  return (
    <span className="flex h-8 w-8 items-center justify-center rounded-lg bg-gradient-to-br from-slate-700 to-slate-900 text-xs font-bold uppercase text-white">
      {clientId.slice(0, 2)}
    </span>
  );
}

export function ToastView() {
  const toast = useAppStore((s) => s.toast);
  const hideToast = useAppStore((s) => s.hideToast);
  if (!toast) return null;
  const style = TYPE_STYLE[toast.type];
  return (
    <div className="pointer-events-none fixed right-5 top-16 z-[60] flex justify-end">
      <div
        key={toast.id + toast.title}
        role="status"
        data-testid="toast"
        data-type={toast.type}
        className="glass-panel pointer-events-auto relative flex w-80 items-start gap-3 overflow-hidden rounded-xl p-3.5 pr-9 shadow-xl animate-pop-in"
      >
        <span className={cn('absolute inset-y-0 left-0 w-1', style.bar)} />
        {toast.clientId ? <ClientIcon clientId={toast.clientId} /> : <style.Icon className={cn('mt-0.5 h-5 w-5 shrink-0', style.tone)} />}
        <div className="min-w-0">
          <div className="text-sm font-semibold" data-testid="toast-title">{toast.title}</div>
          {toast.message && <div className="mt-0.5 break-words text-xs text-muted-foreground" data-testid="toast-message">{toast.message}</div>}
        </div>
        <button
          type="button"
          aria-label="close"
          onClick={hideToast}
          className="absolute right-2 top-2 rounded p-1 text-muted-foreground hover:bg-muted hover:text-foreground"
        >
          <X className="h-3.5 w-3.5" />
        </button>
      </div>
    </div>
  );
}
