// The page frame: title bar, sidebar, main area, status bar, floating support button, and the
// layer of dialogs and the toast. Starts the heartbeat while the page is open.
import { AuthDialog } from '@/features/auth';
import { DiagnosticsDialog } from '@/features/diagnostics';
import { FloatingSupportButton, Sidebar, StatusBar, TitleBar, ToastView, useHeartbeat } from '@/features/frame';
import { SupportDialog } from '@/features/support';
import { AppStoreProvider } from '@/stores/app-store';
import { DialogLayer } from './dialog-layer';
import { MainArea } from './main-area';

function Frame() {
  useHeartbeat();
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
