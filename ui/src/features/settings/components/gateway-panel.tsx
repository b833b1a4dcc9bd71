// The local relay's panel: run and LAN switches, both base URLs, the LAN access key, the port
// form, and the reason when the relay could not listen.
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

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    const value = Number(port);
    if (!isAcceptedPort(value)) {
      showAlert(t('cockpit.settings.portInvalid'));
      return;
    }
    const wasRunning = gateway.isRunning;
    const error = await setGatewayPort(value);
    if (error !== null) showAlert(t('cockpit.settings.portApplyFailed', { error }));
    else showAlert(wasRunning ? t('cockpit.settings.portRebound', { port: value }) : t('cockpit.settings.portUpdated', { port: value }));
  };

  const lanShared = gateway.isRunning && gateway.allowLan;
  const lanUrl = gateway.lanEndpointUrl || t('cockpit.settings.noLanAddress');

  return (
    <Card className="p-5" data-testid="gateway-panel">
      <PanelHeading icon={Server} title={t('cockpit.settings.gatewayService')}>
        <p className={cn('text-xs', gateway.isRunning ? 'text-success' : 'text-muted-foreground')}>
          {gateway.isRunning ? t('cockpit.settings.runningWithPort', { port: gateway.port }) : t('cockpit.settings.stopped')}
        </p>
        {gateway.error && (
          <p className="text-xs text-destructive" role="alert" data-testid="gateway-error">
            {t('cockpit.settings.gatewayError', { error: gateway.error })}
          </p>
        )}
      </PanelHeading>
      <div className="mt-2 divide-y">
        <SwitchRow
          title={t('cockpit.settings.enableGateway')}
          desc={t('cockpit.settings.enableGatewayDesc')}
          checked={gateway.isRunning}
          onChange={() => void toggleGateway()}
          testId="gateway-switch"
        />
        <SwitchRow
          title={t('cockpit.settings.allowLan')}
          desc={t('cockpit.settings.allowLanDesc')}
          checked={gateway.allowLan}
          onChange={(on) => void toggleAllowLan(on)}
          testId="lan-switch"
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
          state={lanShared ? t('cockpit.settings.broadcasting') : t('cockpit.settings.notEnabled')}
          on={lanShared}
          url={lanUrl}
          copyTitle={t('cockpit.settings.copyLanUrl')}
          testId="lan-base-url"
        />
      </div>
      {gateway.allowLan && (
        <div className="mt-3 rounded-lg border bg-background/60 p-3" data-testid="lan-key-row">
          <div className="text-xs font-medium text-muted-foreground">{t('cockpit.settings.localKey')}</div>
          <div className="mt-1.5 flex items-center justify-between gap-2">
            <code className="truncate font-mono text-sm" data-testid="lan-key">{gateway.localKey}</code>
            <CopyButton text={gateway.localKey} title={t('cockpit.settings.copyLocalKey')} />
          </div>
          <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.settings.localKeyDesc')}</p>
        </div>
      )}
      <form className="mt-4 flex items-end gap-3" onSubmit={(event) => void onSubmit(event)}>
        <label className="flex-1 space-y-1.5">
          <span className="text-xs font-medium">{t('cockpit.settings.localPort')}</span>
          <Input type="number" value={port} onChange={(event) => setPort(event.target.value)} className="font-mono" data-testid="port-input" />
        </label>
        <Button type="submit" variant="outline" data-testid="port-apply">{t('cockpit.settings.applyPort')}</Button>
      </form>
    </Card>
  );
}
