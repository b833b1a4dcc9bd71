// The page frame: title bar, sidebar, main area, status bar, floating support button, and the
// layer of dialogs and the toast. Starts the heartbeat and the tray's quota glance while the
// page is open.
import { AuthDialog } from '@/features/auth';
import { useStartupDetection } from '@/features/clients/hooks/use-startup-detection';
import { DiagnosticsDialog } from '@/features/diagnostics';
import { FloatingSupportButton, Sidebar, StatusBar, TitleBar, ToastView, useHeartbeat } from '@/features/frame';
import { NotificationPopup } from '@/features/notifications/components/notification-popup';
import { useQuotaGlance } from '@/features/quota-glance';
import { SupportDialog } from '@/features/support';
import { UpdateCenter } from '@/features/update';
import { AppStoreProvider } from '@/stores/app-store';
import { DialogLayer } from './dialog-layer';
import { MainArea } from './main-area';

function Frame() {
  useHeartbeat();
  useStartupDetection();
  useQuotaGlance();
  return (
    <div className="flex h-full flex-col bg-background text-foreground">
      <TitleBar />
      <div className="flex min-h-0 flex-1">
        <Sidebar />
        <MainArea />
      </div>
      <StatusBar />
      <FloatingSupportButton />
      <AuthDialog />
      <DiagnosticsDialog />
      <SupportDialog />
      <DialogLayer />
      <NotificationPopup />
      <UpdateCenter />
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
