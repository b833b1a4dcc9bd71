// Dialogs of the screens that other screens may open too: each is its own chunk, loaded the
// first time it opens, so the first render does not wait for them. One row per dialog.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { useAppStore, type AppState } from '@/stores/app-store';

const DIALOGS: readonly { isOpen: (state: AppState) => boolean; Dialog: LazyExoticComponent<ComponentType> }[] = [
  { isOpen: (s) => s.isApiKeyModalOpen, Dialog: lazy(() => import('@/features/cockpit').then((m) => ({ default: m.ApiKeyDialog }))) },
  { isOpen: (s) => s.isLaunchModalOpen, Dialog: lazy(() => import('@/features/clients').then((m) => ({ default: m.LaunchDialog }))) },
  { isOpen: (s) => s.imagePlanModalPlanId !== null, Dialog: lazy(() => import('@/features/clients').then((m) => ({ default: m.ImagePlanDialog }))) },
  { isOpen: (s) => s.configHistoryClientId !== null, Dialog: lazy(() => import('@/features/clients').then((m) => ({ default: m.ConfigHistoryDialog }))) },
  { isOpen: (s) => s.walletDialog !== null, Dialog: lazy(() => import('@/features/wallet').then((m) => ({ default: m.WalletDialogs }))) },
];

function LazyDialog({ row }: { row: (typeof DIALOGS)[number] }) {
  const open = useAppStore(row.isOpen);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <row.Dialog />
    </Suspense>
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
