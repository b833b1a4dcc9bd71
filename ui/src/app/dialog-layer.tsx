// Dialogs of the screens that other screens may open too: each is its own chunk, loaded the
// first time it opens, so the first render does not wait for them. One row per dialog.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { ErrorBoundary } from '@/components/error-boundary';
import { useAppStore, type AppState } from '@/stores/app-store';

const DIALOGS: readonly { name: string; isOpen: (state: AppState) => boolean; Dialog: LazyExoticComponent<ComponentType> }[] = [
  { name: 'api-key', isOpen: (s) => s.isApiKeyModalOpen, Dialog: lazy(() => import('@/features/cockpit').then((m) => ({ default: m.ApiKeyDialog }))) },
  { name: 'launch', isOpen: (s) => s.isLaunchModalOpen, Dialog: lazy(() => import('@/features/clients').then((m) => ({ default: m.LaunchDialog }))) },
  { name: 'image-plan', isOpen: (s) => s.imagePlanModalPlanId !== null, Dialog: lazy(() => import('@/features/clients').then((m) => ({ default: m.ImagePlanDialog }))) },
  { name: 'config-history', isOpen: (s) => s.configHistoryClientId !== null, Dialog: lazy(() => import('@/features/clients').then((m) => ({ default: m.ConfigHistoryDialog }))) },
  { name: 'wallet', isOpen: (s) => s.walletDialog !== null, Dialog: lazy(() => import('@/features/wallet').then((m) => ({ default: m.WalletDialogs }))) },
];

function LazyDialog({ row }: { row: (typeof DIALOGS)[number] }) {
  const open = useAppStore(row.isOpen);
  if (!open) return null;
  return (
    <ErrorBoundary name={row.name} place="dialog">
      <Suspense fallback={null}>
        <row.Dialog />
      </Suspense>
    </ErrorBoundary>
  );
}

export function DialogLayer() {
  return (
    <>
      {DIALOGS.map((row, index) => (
        <LazyDialog key={index} row={row} />
      ))}
    </>
  );
}
