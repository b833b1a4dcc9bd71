// The local relay as the settings screen drives it, and the network check. The state shown is
// the relay's own answer (running, port, host, LAN addresses); the switches, the port and the
// LAN access key persist in local storage. Calls to the relay run one after another.
import { checkQuota } from '@/features/diagnostics/utils/quota-check';
import { readGatewayPrefs, writeGatewayPrefs, type GatewayPrefs } from '@/features/settings/utils/gateway-prefs';
import { settings as appSettings } from '@/config/settings';
import { tNow } from '@/i18n/use-i18n';
import type { TranslationKey } from '@/i18n/translate';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { resolveGatewayBaseUrl } from '@/lib/base-url';
import type { PlanRecord } from '@/types/account';
import type { GatewaySettingsRecord, GatewayStatusRecord } from '@/types/native';
import type { SliceCreator } from '../types';

export interface GatewayState {
  isRunning: boolean;
  port: number;
  listenHost: string;
  scope: 'lan' | 'local';
  allowLan: boolean;
  /** The first LAN address; empty when the machine has none (or LAN access is off). */
  lanIp: string;
  endpointUrl: string;
  lanEndpointUrl: string;
  virtualApiKey: string;
  maskedKey: string;
  lanIps: string[];
  /** The key LAN devices may send instead of the plan's. */
  localKey: string;
  /** Why the relay is not running as asked; null when it is. */
  error: string | null;
}

export type DiagnosticStatus = 'idle' | 'running' | 'success' | 'failed';

export interface DiagnosticItem {
  id: 'diag-port' | 'diag-config' | 'diag-network' | 'diag-quota';
  titleKey: TranslationKey;
  descKey: TranslationKey;
  status: DiagnosticStatus;
  /** What the check found, or why it failed. */
  detail?: string;
}

function endpoints(lanIp: string, port: number) {
  return { endpointUrl: `http://127.0.0.1:${port}/v1`, lanEndpointUrl: lanIp ? `http://${lanIp}:${port}/v1` : '' };
}

/** The state of a relay that is not listening, as the stored settings describe it. */
function idleState(prefs: GatewayPrefs): Omit<GatewayState, 'virtualApiKey' | 'maskedKey'> {
  return {
    isRunning: false,
    port: prefs.port,
    listenHost: prefs.allowLan ? '0.0.0.0' : '127.0.0.1',
    scope: prefs.allowLan ? 'lan' : 'local',
    allowLan: prefs.allowLan,
    lanIp: '',
    lanIps: [],
    localKey: prefs.localKey,
    error: null,
    ...endpoints('', prefs.port),
  };
}

function stateOf(status: GatewayStatusRecord, prefs: GatewayPrefs): Omit<GatewayState, 'virtualApiKey' | 'maskedKey'> {
  if (!status.is_running) return idleState(prefs);
  const lanIp = status.lan_ips[0] ?? '';
  return {
    isRunning: true,
    port: status.port,
    listenHost: status.listen_host,
    scope: status.allow_lan ? 'lan' : 'local',
    allowLan: status.allow_lan,
    lanIp,
    lanIps: status.lan_ips,
    localKey: prefs.localKey,
    error: null,
    ...endpoints(lanIp, status.port),
  };
}

export function initialGateway(): GatewayState {
  return { ...idleState(readGatewayPrefs()), virtualApiKey: '', maskedKey: '' };
}

export function initialDiagnostics(): DiagnosticItem[] {
  return [
    { id: 'diag-port', titleKey: 'cockpit.diagnostics.itemPortTitle', descKey: 'cockpit.diagnostics.itemPortDesc', status: 'idle' },
    { id: 'diag-config', titleKey: 'cockpit.diagnostics.itemConfigTitle', descKey: 'cockpit.diagnostics.itemConfigDesc', status: 'idle' },
    { id: 'diag-network', titleKey: 'cockpit.diagnostics.itemNetworkTitle', descKey: 'cockpit.diagnostics.itemNetworkDesc', status: 'idle' },
    { id: 'diag-quota', titleKey: 'cockpit.diagnostics.itemQuotaTitle', descKey: 'cockpit.diagnostics.itemQuotaDesc', status: 'idle' },
  ];
}

/** The key masked as shown by the gateway: its first 10 characters and 12 dots. */
export function maskGatewayKey(key: string): string {
  return `${key.slice(0, 10)}${'•'.repeat(12)}`;
}

export interface GatewaySlice {
  gateway: GatewayState;
  diagnostics: DiagnosticItem[];
  /** Starts or stops the relay; the error (port in use, ...) when it could not start. */
  toggleGateway: () => Promise<string | null>;
  /** Stored; a running relay moves to the new host at once. */
  toggleAllowLan: (on: boolean) => Promise<string | null>;
  /** Stored; a running relay moves to the new port at once. */
  setGatewayPort: (port: number) => Promise<string | null>;
  setGatewayKey: (key: string) => void;
  /** Starts the relay at page start when it was left on. */
  restoreGateway: () => Promise<void>;
  runDiagnostics: () => Promise<void>;
  /** Restarts a relay that should run, re-applies Codex's files when they failed, checks again;
   *  true when every item passes afterwards. */
  fixDiagnostics: () => Promise<boolean>;
}

type GatewayReads = {
  serverGatewayUrl: string;
  plans: PlanRecord[];
  defaultPlanId: string | null;
};

export const createGatewaySlice: SliceCreator<GatewaySlice, GatewayReads> = (set, get) => {
  let prefs = readGatewayPrefs();
  let queue: Promise<unknown> = Promise.resolve();
  const inOrder = <T>(work: () => Promise<T>): Promise<T> => {
    const next = queue.then(work, work);
    queue = next.catch(() => undefined);
    return next;
  };

  const defaultPlan = () => {
    const { plans, defaultPlanId } = get();
    return plans.find((plan) => plan.id === defaultPlanId) ?? plans[0];
  };
  const relaySettings = (): GatewaySettingsRecord => ({
    port: prefs.port,
    allow_lan: prefs.allowLan,
    upstream_url: get().serverGatewayUrl || resolveGatewayBaseUrl(),
    api_key: defaultPlan()?.apiKey || get().gateway.virtualApiKey,
    local_key: prefs.localKey,
  });
  const save = (changes: Partial<GatewayPrefs>) => {
    prefs = { ...prefs, ...changes };
    writeGatewayPrefs(prefs);
  };
  const show = (state: Omit<GatewayState, 'virtualApiKey' | 'maskedKey'>) =>
    set((s) => ({ gateway: { ...s.gateway, ...state } }));

  // Listens as the stored settings say; on failure the relay is off and the reason shown.
  const apply = async (): Promise<string | null> => {
    const outcome = await DesktopBridge.startGateway(relaySettings());
    if (outcome?.ok) {
      show(stateOf(outcome.value, prefs));
      return null;
    }
    const error = outcome ? outcome.error : tNow('cockpit.settings.desktopOnly');
    show({ ...idleState(prefs), error });
    return error;
  };
  const stop = async () => {
    const outcome = await DesktopBridge.stopGateway();
    show(outcome?.ok ? stateOf(outcome.value, prefs) : idleState(prefs));
  };

  const runChecks = async () => {
    set((s) => ({ diagnostics: s.diagnostics.map((item) => ({ ...item, status: 'running' as const, detail: undefined })) }));
    const finish = (id: DiagnosticItem['id'], ok: boolean, detail: string) =>
      set((s) => ({
        diagnostics: s.diagnostics.map((item) => (item.id === id ? { ...item, status: ok ? ('success' as const) : ('failed' as const), detail } : item)),
      }));
    const quota = checkQuota(defaultPlan());
    finish('diag-quota', quota.ok, tNow(quota.detailKey, { percent: quota.percent ?? 0 }));
    const outcome = await DesktopBridge.runGatewayChecks({ ...relaySettings(), port: get().gateway.port }, appSettings.brand.id);
    for (const id of ['diag-port', 'diag-config', 'diag-network'] as const) {
      const check = outcome?.ok ? outcome.value.find((item) => item.id === id) : undefined;
      if (check) finish(id, check.ok, check.detail);
      else finish(id, false, outcome && !outcome.ok ? outcome.error : tNow('cockpit.diagnostics.desktopOnly'));
    }
  };

  const reapplyCodex = async () => {
    const plan = defaultPlan();
    if (!plan?.apiKey) return;
    const models = (plan.supportedModels ?? []).map((model) => ({ id: model.id, name: model.name }));
    await DesktopBridge.injectClientConfig('codex', relaySettings().upstream_url, plan.apiKey, models, appSettings.brand.id, appSettings.brand.name);
  };

  return {
    gateway: initialGateway(),
    diagnostics: initialDiagnostics(),

    toggleGateway: () =>
      inOrder(async () => {
        if (get().gateway.isRunning) {
          save({ enabled: false });
          await stop();
          return null;
        }
        const error = await apply();
        save({ enabled: error === null });
        return error;
      }),

    toggleAllowLan: (on) =>
      inOrder(async () => {
        save({ allowLan: on });
        if (get().gateway.isRunning) return apply();
        show(idleState(prefs));
        return null;
      }),

    setGatewayPort: (port) =>
      inOrder(async () => {
        save({ port });
        if (get().gateway.isRunning) return apply();
        show(idleState(prefs));
        return null;
      }),

    // An empty key (after sign-out) shows no mask either.
    setGatewayKey: (key) => {
      set((s) => ({ gateway: { ...s.gateway, virtualApiKey: key, maskedKey: key ? maskGatewayKey(key) : '' } }));
      // A running relay forwards with the new key from now on; its listener stays.
      if (get().gateway.isRunning) void inOrder(apply);
    },

    // A port taken at start shows its reason with the switch off; the relay is tried again
    // at the next start, since the user left it on. A page reloaded while the relay runs
    // shows it as it is.
    restoreGateway: () =>
      inOrder(async () => {
        if (prefs.enabled) {
          await apply();
          return;
        }
        const outcome = await DesktopBridge.gatewayStatus();
        if (outcome?.ok) show(stateOf(outcome.value, prefs));
      }),

    runDiagnostics: () => inOrder(runChecks),

    fixDiagnostics: () =>
      inOrder(async () => {
        await runChecks();
        const failed = (id: DiagnosticItem['id']) => get().diagnostics.find((item) => item.id === id)?.status === 'failed';
        if (failed('diag-port') && prefs.enabled) await apply();
        if (failed('diag-config')) await reapplyCodex();
        await runChecks();
        return get().diagnostics.every((item) => item.status === 'success');
      }),
  };
};
