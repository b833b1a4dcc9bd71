// Minimize, maximize/restore and close-to-tray buttons at the right end of the title bar.
import { Minus, Square, X } from 'lucide-react';
import { useI18n } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { cn } from '@/lib/cn';

const BUTTONS = [
  { id: 'minimize', key: 'cockpit.header.minimize', Icon: Minus, action: () => DesktopBridge.minimizeWindow(), danger: false },
  { id: 'maximize', key: 'cockpit.header.maximize', Icon: Square, action: () => DesktopBridge.toggleMaximizeWindow(), danger: false },
  { id: 'close', key: 'cockpit.header.close', Icon: X, action: () => DesktopBridge.closeWindow(), danger: true },
] as const;

export function WindowButtons() {
  const { t } = useI18n();
  return (
    <div className="ml-1 flex h-full items-stretch no-drag">
      {BUTTONS.map(({ id, key, Icon, action, danger }) => (
        <button
          key={id}
          type="button"
          title={t(key)}
          aria-label={t(key)}
          data-testid={`window-${id}`}
          onClick={() => void action()}
          className={cn(
            'flex w-11 items-center justify-center text-muted-foreground transition-colors',
            danger ? 'hover:bg-red-500 hover:text-white' : 'hover:bg-muted hover:text-foreground',
          )}
        >
          <Icon className={id === 'maximize' ? 'h-3.5 w-3.5' : 'h-4 w-4'} />
        </button>
      ))}
    </div>
  );
}
