// One click from a plan to a running client: stop it, write its configuration, repair Codex's
// session index, start it, and tell the user at each outcome. Every toast carries the client
// id so that it shows the client's icon. The texts follow the chosen language; the core's own
// messages inside them are shown as the core wrote them. Without a key nothing is stopped or
// written, and a launch that outlives the session writes nothing either.
import { settings } from '@/config/settings';
import { getBrandName } from '@/i18n/locale-state';
import { tNow } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import type { SessionCheck } from '@/lib/session-check';
import type { PlanRecord } from '@/types/account';
import type { ClientEntry } from '../utils/catalogue';
import { chooseLaunchPlan, toModelItems, usableKey } from '../utils/plan-choice';

export interface LaunchOutcome {
  success: boolean;
  message: string;
}

export interface LaunchRequest {
  clientId: string;
  planId: string;
  gatewayUrl: string;
  fallbackApiKey: string;
}

/** What the flow needs from the store; a toast is one of the kinds the store shows. */
export interface LaunchContext {
  clients: () => readonly ClientEntry[];
  plans: () => readonly PlanRecord[];
  toast: (title: string, message: string, type: 'success' | 'error' | 'info', clientId: string) => void;
  openDownloadPage: (entry: ClientEntry) => Promise<void>;
  markLaunched: (clientId: string, planId: string) => void;
  /** The client's files hold our configuration again: a pause of the background sync ends. */
  markConfigured: (clientId: string) => void;
  /** Captures the session the launch starts in. */
  sessionCheck: () => SessionCheck;
}

/** Looked up at the moment of use, so a language switch applies to the next launch. */
export const LAUNCH_TEXTS = {
  get notFound() {
    return tNow('cockpit.launchFlow.notFound');
  },
  notInstalled: (name: string) => tNow('cockpit.launchFlow.notInstalled', { name }),
  get reloadTitle() {
    return tNow('cockpit.launchFlow.reloadTitle');
  },
  reloadMessage: (name: string) => tNow('cockpit.launchFlow.reloadMessage', { name }),
  get injectFailedTitle() {
    return tNow('cockpit.launchFlow.injectFailedTitle');
  },
  get launchFailedTitle() {
    return tNow('cockpit.launchFlow.launchFailedTitle');
  },
  launchFailedMessage: (message: string) => tNow('cockpit.launchFlow.launchFailedMessage', { message }),
  get successTitle() {
    return tNow('cockpit.launchFlow.successTitle');
  },
  successMessage: (name: string, brand: string) => tNow('cockpit.launchFlow.successMessage', { name, brand }),
  get success() {
    return tNow('cockpit.launchFlow.success');
  },
  /** What a launch that outlived its session reports; nothing is shown. */
  sessionEnded: 'session ended',
};

export async function runLaunchFlow(context: LaunchContext, request: LaunchRequest): Promise<LaunchOutcome> {
  const { clientId } = request;
  const entry = context.clients().find((client) => client.id === clientId);
  if (!entry) return { success: false, message: LAUNCH_TEXTS.notFound };

  // Codex is started even when detection missed it: the launcher has its own fallbacks.
  if (!entry.installed && entry.id !== 'codex') {
    await context.openDownloadPage(entry);
    return { success: false, message: LAUNCH_TEXTS.notInstalled(entry.name) };
  }

  const current = context.sessionCheck();
  const plan = chooseLaunchPlan(context.plans(), request.planId);
  const apiKey = usableKey(plan?.apiKey, request.fallbackApiKey);
  if (!apiKey) {
    const message = tNow('cockpit.clientModal.noKeyMessage');
    context.toast(tNow('cockpit.clientModal.noKeyTitle'), message, 'error', clientId);
    return { success: false, message };
  }
  const models = toModelItems(plan);

  if (entry.isRunning) {
    context.toast(LAUNCH_TEXTS.reloadTitle, LAUNCH_TEXTS.reloadMessage(entry.name), 'info', clientId);
  }
  // Stopping first keeps a running client from writing its old settings back over ours.
  await DesktopBridge.killClient(clientId);
  if (!current()) return { success: false, message: LAUNCH_TEXTS.sessionEnded };

  const injected = await DesktopBridge.injectClientConfig(
    clientId,
    request.gatewayUrl,
    apiKey,
    models,
    settings.brand.id,
    settings.brand.name,
  );
  if (!injected.success) {
    context.toast(LAUNCH_TEXTS.injectFailedTitle, injected.message, 'error', clientId);
    return { success: false, message: injected.message };
  }
  context.markConfigured(clientId);

  if (clientId === 'codex') {
    // Keeps earlier sessions visible under the new provider; its outcome is not the user's concern here.
    try {
      await DesktopBridge.repairCodexVisibility(settings.brand.id);
    } catch (error) {
      console.warn('Codex 状态数据库自动自愈跳过:', error);
    }
  }

  // The user's own binding wins over whatever detection last reported (its address, say).
  const bound = DesktopBridge.getCustomPaths()[clientId];
  const boundPath = bound?.trim() ? bound : null;
  const launched = await DesktopBridge.launchClient(clientId, boundPath ?? entry.installPath ?? null);
  if (!launched.success) {
    context.toast(LAUNCH_TEXTS.launchFailedTitle, LAUNCH_TEXTS.launchFailedMessage(launched.message), 'error', clientId);
    return { success: false, message: launched.message };
  }

  context.markLaunched(clientId, request.planId);
  const brand = getBrandName() || 'AI';
  context.toast(LAUNCH_TEXTS.successTitle, LAUNCH_TEXTS.successMessage(entry.name, brand), 'success', clientId);
  return { success: true, message: LAUNCH_TEXTS.success };
}
