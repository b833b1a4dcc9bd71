// The simulated local gateway panel: run and LAN switches, both base URLs, and the port form.
import { useState, type FormEvent } from 'react';
import { Server } from 'lucide-react';
import { CopyButton } from '@/components/copy-button';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { Input } from '@/components/ui/input';
import { useI18n } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import { isAcceptedPort } from '../utils/port';
import { PanelHeading, SwitchRow } from './panel-parts';

function UrlRow({ label, state, on, url, copyTitle, testId }: { label: string; state: string; on: boolean; url: string; copyTitle: string; testId: string }) {
  return (
    <div className="rounded-lg border bg-background/60 p-3">
      <div className="flex items-center justify-between text-xs">
        <span className="font-medium text-muted-foreground">{label}</span>
        <span className={cn('flex items-center gap-1.5 font-medium', on ? 'text-success' : 'text-muted-foreground')}>
          <span className={cn('h-1.5 w-1.5 rounded-full', on ? 'bg-success' : 'bg-muted-foreground/50')} />
          {state}
        </span>
      </div>
      <div className="mt-1.5 flex items-center justify-between gap-2">
        <code className="truncate font-mono text-sm" data-testid={testId}>{url}</code>
        <CopyButton text={url} title={copyTitle} />
      </div>
    </div>
  );
}

export function GatewayPanel() {
  const { t } = useI18n();
  const gateway = useAppStore((s) => s.gateway);
  const toggleGateway = useAppStore((s) => s.toggleGateway);
  const toggleAllowLan = useAppStore((s) => s.toggleAllowLan);
  const setGatewayPort = useAppStore((s) => s.setGatewayPort);
  const [port, setPort] = useState(String(gateway.port));

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    const value = Number(port);
    if (isAcceptedPort(value)) {
      setGatewayPort(value);
      showAlert(t('cockpit.settings.portUpdated', { port: value }));
    } else {
      showAlert(t('cockpit.settings.portInvalid'));
    }
  };

  return (
    <Card className="p-5" data-testid="gateway-panel">
      <PanelHeading icon={Server} title={t('cockpit.settings.gatewayService')}>
        <p className={cn('text-xs', gateway.isRunning ? 'text-success' : 'text-muted-foreground')}>
          {gateway.isRunning ? t('cockpit.settings.runningWithPort', { port: gateway.port }) : t('cockpit.settings.stopped')}
        </p>
      </PanelHeading>
      <div className="mt-2 divide-y">
        <SwitchRow
          title={t('cockpit.settings.enableGateway')}
          desc={t('cockpit.settings.enableGatewayDesc')}
          checked={gateway.isRunning}
          onChange={() => toggleGateway()}
        />
        <SwitchRow
          title={t('cockpit.settings.allowLan')}
          desc={t('cockpit.settings.allowLanDesc')}
          checked={gateway.allowLan}
          onChange={toggleAllowLan}
        />
      </div>
      <div className="mt-3 grid gap-3 md:grid-cols-2">
        <UrlRow
          label={t('cockpit.settings.localBaseUrl')}
          state={gateway.isRunning ? t('cockpit.settings.ready') : t('cockpit.settings.notStarted')}
          on={gateway.isRunning}
          url={gateway.endpointUrl}
          copyTitle={t('cockpit.settings.copyLocalUrl')}
          testId="local-base-url"
        />
        <UrlRow
          label={t('cockpit.settings.lanBaseUrl')}
          state={gateway.allowLan ? t('cockpit.settings.broadcasting') : t('cockpit.settings.notEnabled')}
          on={gateway.allowLan}
          url={gateway.lanEndpointUrl}
          copyTitle={t('cockpit.settings.copyLanUrl')}
          testId="lan-base-url"
        />
      </div>
      <form className="mt-4 flex items-end gap-3" onSubmit={onSubmit}>
        <label className="flex-1 space-y-1.5">
          <span className="text-xs font-medium">{t('cockpit.settings.localPort')}</span>
          <Input type="number" value={port} onChange={(event) => setPort(event.target.value)} className="font-mono" data-testid="port-input" />
        </label>
        <Button type="submit" variant="outline" data-testid="port-apply">{t('cockpit.settings.applyPort')}</Button>
      </form>
    </Card>
  );
}
