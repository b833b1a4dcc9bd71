// The client centre's state: the supported clients merged with detection, custom executable
// paths, the launch actions with their per-client busy marks, the download pages and the
// background sync with its per-client pauses after a restore. The catalogue, plan choice, launch flow and sync themselves live in
// features/clients, beside the dialogs that use this state.
import { settings } from '@/config/settings';
import { createBackgroundSync, type SyncInput } from '@/features/clients/api/background-sync';
import { readSyncPauses, setSyncPaused } from '@/features/clients/api/sync-pause';
import { runLaunchFlow, type LaunchContext, type LaunchOutcome } from '@/features/clients/api/launch-flow';
import { builtInClients, mergeDetection, type ClientEntry } from '@/features/clients/utils/catalogue';
import { chooseLaunchPlan, firstTextPlan, isImagePlan, usableKey } from '@/features/clients/utils/plan-choice';
import { tNow } from '@/i18n/use-i18n';
import { resolveGatewayBaseUrl } from '@/lib/base-url';
import { DesktopBridge } from '@/lib/desktop-bridge';
import type { SessionCheck } from '@/lib/session-check';
import type { PlanRecord } from '@/types/account';
import type { SliceCreator } from '../types';
import type { ToastType } from './frame';
import type { GatewayState } from './gateway';

export const DOWNLOAD_TEXTS = {
  get title() {
    return tNow('cockpit.launchFlow.downloadTitle');
  },
  message: (name: string) => tNow('cockpit.launchFlow.downloadMessage', { name }),
};

const BUSY: LaunchOutcome = { success: false, message: 'busy' };

export interface ClientCentreSlice {
  clients: ClientEntry[];
  /** True once a detection has answered (outside the shell: once one was tried); until then
   *  the status values are placeholders that are never shown or used. */
  clientsDetected: boolean;
  /** The last detection in the shell failed or found nothing: the rows offer a retry instead
   *  of waiting for an answer that will not come. */
  clientDetectionFailed: boolean;
  isDetectingClients: boolean;
  /** Clients whose launch is running; their row is locked, other rows are not. */
  launchingClientIds: string[];
  /** Clients restored from a snapshot that the background sync leaves alone until the user
   *  launches or configures them again (kept across restarts). */
  syncPausedClientIds: string[];
  pauseClientSync: (clientId: string) => void;
  resumeClientSync: (clientId: string) => void;
  refreshClientsDetection: () => Promise<void>;
  pickAndSetClientPath: (clientId: string, clientName: string) => Promise<boolean>;
  scanAndAttachRunningClient: (clientId: string) => Promise<boolean>;
  launchClientFromPlan: (clientId: string, planId: string, gatewayUrl?: string) => Promise<LaunchOutcome>;
  launchClient: (clientId: string) => Promise<LaunchOutcome>;
  downloadClient: (clientId: string) => Promise<void>;
  /** Runs for the session `current` captured, else for the session of the moment. */
  syncClientConfigsInBackground: (input?: Partial<SyncInput>, current?: SessionCheck) => Promise<void>;
}

/** The plans and gateway a launch configures a client with, the launch dialog it closes and
 *  the toasts that report it. */
type ClientCentreReads = {
  sessionCheck: () => SessionCheck;
  plans: PlanRecord[];
  defaultPlanId: string | null;
  selectedPlanForLaunch: string | null;
  serverGatewayUrl: string;
  gateway: GatewayState;
  closeLaunchModal: () => void;
  showToast: (title: string, message?: string, type?: ToastType, clientId?: string) => void;
};

export const createClientCentreSlice: SliceCreator<ClientCentreSlice, ClientCentreReads> = (set, get) => {
  let detection: Promise<void> | null = null;
  const backgroundSync = createBackgroundSync();

  const detectOnce = async () => {
    set({ isDetectingClients: true, clientDetectionFailed: false });
    try {
      const detected = await DesktopBridge.detectClients(DesktopBridge.getCustomPaths());
      const merged = mergeDetection(get().clients, detected, !get().clientsDetected);
      if (merged) set({ clients: merged, clientsDetected: true });
      // Outside the desktop shell nothing can be detected: the browser preview simulates every
      // client operation, and shows the catalogue as its simulated machine.
      else if (!DesktopBridge.isDesktopShell) set({ clientsDetected: true });
      else set({ clientDetectionFailed: true });
    } catch (error) {
      console.error('探测客户端状态异常', error);
      set({ clientDetectionFailed: true });
    } finally {
      set({ isDetectingClients: false });
    }
  };

  // Presses that arrive while a detection runs share it rather than listing processes again.
  const refreshClientsDetection = () => {
    detection ??= detectOnce().finally(() => {
      detection = null;
    });
    return detection;
  };

  const entryName = (clientId: string) => get().clients.find((c) => c.id === clientId)?.name ?? clientId;

  const openClientDownloadPage = async (entry: ClientEntry) => {
    await DesktopBridge.openExternalUrl(entry.downloadUrl);
    get().showToast(DOWNLOAD_TEXTS.title, DOWNLOAD_TEXTS.message(entry.name), 'info', entry.id);
  };

  const setPaused = (clientId: string, paused: boolean) => {
    if (get().syncPausedClientIds.includes(clientId) === paused) return;
    set({ syncPausedClientIds: setSyncPaused(clientId, paused) });
  };

  const context: LaunchContext = {
    clients: () => get().clients,
    plans: () => get().plans,
    toast: (title, message, type, clientId) => get().showToast(title, message, type, clientId),
    openDownloadPage: openClientDownloadPage,
    markLaunched: (clientId, planId) =>
      set((s) => ({
        clients: s.clients.map((c) => (c.id === clientId ? { ...c, boundPlanId: planId, isRunning: true } : c)),
      })),
    markConfigured: (clientId) => setPaused(clientId, false),
    sessionCheck: () => get().sessionCheck(),
  };

  const gatewayUrl = () => get().serverGatewayUrl || resolveGatewayBaseUrl();

  /** Runs one launch per client at a time; a second press on a busy client does nothing. */
  const launchOnce = async (clientId: string, run: () => Promise<LaunchOutcome>): Promise<LaunchOutcome | null> => {
    if (get().launchingClientIds.includes(clientId)) return null;
    set((s) => ({ launchingClientIds: [...s.launchingClientIds, clientId] }));
    try {
      // A launch must not act on the built-in placeholder status values.
      if (!get().clientsDetected && DesktopBridge.isDesktopShell) await refreshClientsDetection();
      return await run();
    } catch (error) {
      console.error('启动客户端流程异常', error);
      return { success: false, message: String(error) };
    } finally {
      set((s) => ({ launchingClientIds: s.launchingClientIds.filter((id) => id !== clientId) }));
    }
  };

  return {
    clients: builtInClients(),
    clientsDetected: false,
    clientDetectionFailed: false,
    isDetectingClients: false,
    launchingClientIds: [],
    syncPausedClientIds: readSyncPauses(),
    pauseClientSync: (clientId) => setPaused(clientId, true),
    resumeClientSync: (clientId) => setPaused(clientId, false),

    refreshClientsDetection,

    pickAndSetClientPath: async (clientId, clientName) => {
      const path = await DesktopBridge.pickClientExecutable(clientName);
      if (!path) return false;
      DesktopBridge.saveCustomPath(clientId, path);
      await refreshClientsDetection();
      return true;
    },

    scanAndAttachRunningClient: async (clientId) => {
      const name = entryName(clientId);
      const path = await DesktopBridge.scanRunningClient(clientId);
      if (!path) {
        get().showToast('⚠️', tNow('cockpit.clientModal.captureNotFound', { name }), 'info', clientId);
        return false;
      }
      DesktopBridge.saveCustomPath(clientId, path);
      await refreshClientsDetection();
      get().showToast('🎯', tNow('cockpit.clientModal.captureSuccess', { name }), 'success', clientId);
      return true;
    },

    launchClientFromPlan: async (clientId, planId, givenGatewayUrl) => {
      const outcome = await launchOnce(clientId, () => {
        const { plans, selectedPlanForLaunch, gateway } = get();
        const apiKey = usableKey(
          plans.find((p) => p.id === planId)?.apiKey,
          plans.find((p) => p.id === selectedPlanForLaunch)?.apiKey,
          plans[0]?.apiKey,
          gateway.virtualApiKey,
        );
        return runLaunchFlow(context, {
          clientId,
          planId,
          gatewayUrl: givenGatewayUrl || gatewayUrl(),
          fallbackApiKey: apiKey ?? '',
        });
      });
      if (!outcome) return BUSY;
      get().closeLaunchModal();
      return outcome;
    },

    launchClient: async (clientId) => {
      const outcome = await launchOnce(clientId, () => {
        const { plans, clients, gateway } = get();
        const entry = clients.find((c) => c.id === clientId);
        const bound = plans.find((p) => p.id === entry?.boundPlanId);
        const plan = bound && !isImagePlan(bound) ? bound : chooseLaunchPlan(plans, null);
        const fallbackApiKey = usableKey(firstTextPlan(plans)?.apiKey, plans[0]?.apiKey, gateway.virtualApiKey) ?? '';
        return runLaunchFlow(context, { clientId, planId: plan?.id ?? 'default', gatewayUrl: gatewayUrl(), fallbackApiKey });
      });
      return outcome ?? BUSY;
    },

    downloadClient: async (clientId) => {
      const entry = get().clients.find((c) => c.id === clientId);
      if (entry) await openClientDownloadPage(entry);
    },

    syncClientConfigsInBackground: async (input, current) => {
      try {
        const { plans, defaultPlanId } = get();
        await backgroundSync(
          {
            plans: input?.plans ?? plans,
            defaultPlanId: input?.defaultPlanId !== undefined ? input.defaultPlanId : defaultPlanId,
            gatewayUrl: input?.gatewayUrl ?? resolveGatewayBaseUrl(),
            brandId: input?.brandId ?? settings.brand.id,
            brandName: input?.brandName ?? settings.brand.name,
          },
          current ?? get().sessionCheck(),
        );
      } catch (error) {
        console.warn('后台静默自愈同步异常:', error);
      }
    },
  };
};
