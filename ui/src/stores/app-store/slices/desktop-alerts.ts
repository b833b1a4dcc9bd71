// The settings screen's switch for desktop quota notifications: stored locally, on unless the
// user turned it off.
import { StorageKeys, readText, writeText } from '@/lib/storage';
import type { SliceCreator } from '../types';

export interface DesktopAlertsSlice {
  quotaAlertsEnabled: boolean;
  setQuotaAlertsEnabled: (enabled: boolean) => void;
}

export const createDesktopAlertsSlice: SliceCreator<DesktopAlertsSlice> = (set) => ({
  quotaAlertsEnabled: readText(StorageKeys.quotaAlertsEnabled) !== 'off',
  setQuotaAlertsEnabled: (enabled) => {
    writeText(StorageKeys.quotaAlertsEnabled, enabled ? 'on' : 'off');
    set({ quotaAlertsEnabled: enabled });
  },
});
