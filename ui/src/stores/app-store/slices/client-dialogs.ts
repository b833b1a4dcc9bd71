// Which of the plan card's client dialogs is open: the launch dialog (optionally for one
// plan), the image-plan dialog (always for one plan) and a client's configuration history. The cockpit opens them; the client
// centre renders them. Opening the launch dialog starts a detection refresh without waiting.
import type { PlanRecord } from '@/types/account';
import type { SliceCreator } from '../types';

export interface ClientDialogsSlice {
  isLaunchModalOpen: boolean;
  selectedPlanForLaunch: string | null;
  imagePlanModalPlanId: string | null;
  openLaunchModal: (planId?: string) => void;
  closeLaunchModal: () => void;
  openImagePlanModal: (planId: string) => void;
  closeImagePlanModal: () => void;
  /** The client whose configuration history is open, over the launch dialog. */
  configHistoryClientId: string | null;
  openConfigHistory: (clientId: string) => void;
  closeConfigHistory: () => void;
}

/** The plan list that picks the launch dialog's first plan, and the detection it refreshes. */
type ClientDialogsReads = {
  plans: PlanRecord[];
  refreshClientsDetection: () => Promise<void>;
};

export const createClientDialogsSlice: SliceCreator<ClientDialogsSlice, ClientDialogsReads> = (set, get) => ({
  isLaunchModalOpen: false,
  selectedPlanForLaunch: null,
  imagePlanModalPlanId: null,
  openLaunchModal: (planId) => {
    set({ isLaunchModalOpen: true, selectedPlanForLaunch: planId ?? get().plans[0]?.id ?? null });
    void get().refreshClientsDetection();
  },
  closeLaunchModal: () => set({ isLaunchModalOpen: false }),
  openImagePlanModal: (planId) => set({ imagePlanModalPlanId: planId }),
  closeImagePlanModal: () => set({ imagePlanModalPlanId: null }),
  configHistoryClientId: null,
  openConfigHistory: (clientId) => set({ configHistoryClientId: clientId }),
  closeConfigHistory: () => set({ configHistoryClientId: null }),
});
