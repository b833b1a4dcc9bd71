// The mark of one client in the dialogs' rows: its initials on the client's own colour.
import { cn } from '@/lib/cn';

const TONES: Record<string, string> = {
  codex: 'from-slate-700 to-slate-900',
  claude: 'from-orange-400 to-amber-600',
  opencode: 'from-emerald-500 to-teal-700',
  hermes: 'from-violet-500 to-indigo-700',
  clawbot: 'from-rose-500 to-red-700',
};

export function ClientIcon({ clientId, className }: { clientId: string; className?: string }) {
  return (
    <span
      aria-hidden
      className={cn(
        'flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-gradient-to-br text-sm font-bold uppercase text-white',
        TONES[clientId] ?? 'from-slate-500 to-slate-700',
        className,
      )}
    >
      {clientId.slice(0, 2)}
    </span>
  );
}
