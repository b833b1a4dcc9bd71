// Modal dialog: a dimmed backdrop, a centred card, Escape and the close button dismiss it.
// Dialogs can stack (a preview over the launch dialog): Escape closes only the top one. A
// dialog whose work must not be left half done is made not dismissible for that time.
import { useEffect, useRef, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { cn } from '@/lib/cn';

interface DialogProps {
  open: boolean;
  onClose: () => void;
  children: ReactNode;
  className?: string;
  labelledBy?: string;
  closeLabel?: string;
  testId?: string;
  /** False while closing would abandon running work: Escape and the close button do nothing. */
  dismissible?: boolean;
}

/** The open dialogs in the order they opened; Escape goes to the last. */
const openDialogs: { close: () => void }[] = [];

function closeTopDialog(event: KeyboardEvent) {
  if (event.key === 'Escape') openDialogs[openDialogs.length - 1]?.close();
}

const ignore = () => undefined;

export function Dialog({ open, onClose, children, className, labelledBy, closeLabel, testId, dismissible = true }: DialogProps) {
  // The latest handler, so a new handler on re-render does not move the dialog in the stack.
  // Escape on a dialog that cannot be dismissed stops there: it does not reach the one below.
  const closeRef = useRef(dismissible ? onClose : ignore);
  useEffect(() => {
    closeRef.current = dismissible ? onClose : ignore;
  }, [onClose, dismissible]);

  useEffect(() => {
    if (!open) return;
    const entry = { close: () => closeRef.current() };
    openDialogs.push(entry);
    if (openDialogs.length === 1) window.addEventListener('keydown', closeTopDialog);
    return () => {
      openDialogs.splice(openDialogs.indexOf(entry), 1);
      if (openDialogs.length === 0) window.removeEventListener('keydown', closeTopDialog);
    };
  }, [open]);

  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-6 backdrop-blur-[2px] animate-fade-in">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        data-testid={testId}
        className={cn(
          'relative max-h-full w-full max-w-lg overflow-y-auto rounded-xl border bg-card text-card-foreground shadow-2xl animate-pop-in',
          className,
        )}
      >
        <button
          type="button"
          onClick={onClose}
          disabled={!dismissible}
          title={closeLabel}
          aria-label={closeLabel ?? 'close'}
          className="absolute right-3 top-3 z-10 rounded-md p-1.5 text-muted-foreground transition-colors hover:bg-muted hover:text-foreground disabled:pointer-events-none disabled:opacity-40"
        >
          <X className="h-4 w-4" />
        </button>
        {children}
      </div>
    </div>
  );
}
