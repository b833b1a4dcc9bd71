// The heading the wallet dialogs share: an icon badge beside the title, and a subtitle under it.
import type { LucideIcon } from 'lucide-react';

export function DialogHeading({ icon: Icon, title, subtitle }: { icon: LucideIcon; title: string; subtitle?: string }) {
  const heading = <h2 className="text-lg font-semibold">{title}</h2>;
  return (
    <div className="flex items-center gap-3 pr-8">
      <span className="flex h-10 w-10 items-center justify-center rounded-lg bg-accent text-accent-foreground">
        <Icon className="h-5 w-5" />
      </span>
      {subtitle === undefined ? (
        heading
      ) : (
        <div>
          {heading}
          <p className="text-sm text-muted-foreground">{subtitle}</p>
        </div>
      )}
    </div>
  );
}
