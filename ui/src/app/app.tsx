// The page frame: title bar, sidebar, main area, status bar, floating support button, and the
// layer of dialogs and the toast. Starts the heartbeat, the tray's quota glance and the local
// relay (when left on) while the page is open. Every screen and dialog has its own error
// boundary, so the frame always stays.
import type { ComponentType } from 'react';
import { ErrorBoundary } from '@/components/error-boundary';
import { AuthDialog } from '@/features/auth';
import { useStartupDetection } from '@/features/clients/hooks/use-startup-detection';
import { DiagnosticsDialog } from '@/features/diagnostics';
import { FloatingSupportButton, Sidebar, StatusBar, TitleBar, ToastView, useHeartbeat } from '@/features/frame';
import { NotificationPopup } from '@/features/notifications/components/notification-popup';
import { useQuotaGlance } from '@/features/quota-glance';
import { useGatewayRestore } from '@/features/settings';
import { SupportDialog } from '@/features/support';
import { UpdateCenter } from '@/features/update';
import { AppStoreProvider } from '@/stores/app-store';
import { DialogLayer } from './dialog-layer';
import { MainArea } from './main-area';

/** The frame's own dialogs, each behind its own error boundary. */
const FRAME_DIALOGS: readonly [string, ComponentType][] = [
  ['auth', AuthDialog],
  ['diagnostics', DiagnosticsDialog],
  ['support', SupportDialog],
  ['notification-popup', NotificationPopup],
  ['update', UpdateCenter],
];

function Frame() {
  useHeartbeat();
  useStartupDetection();
  useQuotaGlance();
  useGatewayRestore();
  return (
    <div className="flex h-full flex-col bg-background text-foreground">
      <TitleBar />
      <div className="flex min-h-0 flex-1">
        <Sidebar />
        <MainArea />
      </div>
      <StatusBar />
      <FloatingSupportButton />
      {FRAME_DIALOGS.map(([name, Dialog]) => (
        <ErrorBoundary key={name} name={name} place="dialog">
          <Dialog />
        </ErrorBoundary>
      ))}
      <DialogLayer />
      <ToastView />
    </div>
  );
}

export function App() {
  return (
    <AppStoreProvider>
      <Frame />
    </AppStoreProvider>
  );
}
