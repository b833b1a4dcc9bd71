// The pieces every settings panel is made of: the heading with its icon badge, and a labelled switch row.
import type { ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';
import { Switch } from '@/components/ui/switch';

export function PanelHeading({ icon: Icon, title, children }: { icon: LucideIcon; title: string; children?: ReactNode }) {
  return (
    <div className="flex items-center gap-3">
      <span className="flex h-9 w-9 items-center justify-center rounded-lg bg-accent text-accent-foreground">
        <Icon className="h-5 w-5" />
      </span>
      {children === undefined ? (
        <h3 className="text-sm font-semibold">{title}</h3>
      ) : (
        <div>
          <h3 className="text-sm font-semibold">{title}</h3>
          {children}
        </div>
      )}
    </div>
  );
}

export function SwitchRow({ title, desc, checked, onChange, testId }: { title: string; desc: string; checked: boolean; onChange: (on: boolean) => void; testId?: string }) {
  return (
    <div className="flex items-center justify-between gap-6 py-3">
      <div>
        <div className="text-sm font-medium">{title}</div>
        <div className="mt-0.5 text-xs text-muted-foreground">{desc}</div>
      </div>
      <Switch checked={checked} onChange={onChange} label={title} testId={testId} />
    </div>
  );
}
