// The simulated local gateway of the settings screen and the simulated diagnostics. Nothing
// listens on the shown port and no check runs: both exist on this page only.
import type { TranslationKey } from '@/i18n/translate';
import type { SliceCreator } from '../types';

export interface GatewayState {
  isRunning: boolean;
  port: number;
  listenHost: string;
  scope: 'lan' | 'local';
  allowLan: boolean;
  lanIp: string;
  endpointUrl: string;
  lanEndpointUrl: string;
  virtualApiKey: string;
  maskedKey: string;
}

export type DiagnosticStatus = 'idle' | 'running' | 'success';

export interface DiagnosticItem {
  id: 'diag-port' | 'diag-config' | 'diag-network' | 'diag-quota';
  titleKey: TranslationKey;
  descKey: TranslationKey;
  status: DiagnosticStatus;
}

export const DIAGNOSTIC_STEP_MS = 200;

export function initialGateway(): GatewayState {
  return {
    isRunning: true,
    port: 19810,
    listenHost: '0.0.0.0',
    scope: 'lan',
    allowLan: true,
    lanIp: '192.168.1.188',
    endpointUrl: 'http://127.0.0.1:19810/v1',
    lanEndpointUrl: 'http://192.168.1.188:19810/v1',
    virtualApiKey: '',
    maskedKey: '',
  };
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

function endpoints(host: string, lanIp: string, port: number) {
  return { endpointUrl: `http://${host}:${port}/v1`, lanEndpointUrl: `http://${lanIp}:${port}/v1` };
}

export interface GatewaySlice {
  gateway: GatewayState;
  diagnostics: DiagnosticItem[];
  toggleGateway: () => void;
  toggleAllowLan: (on: boolean) => void;
  setGatewayPort: (port: number) => void;
  setGatewayKey: (key: string) => void;
  runDiagnostics: () => Promise<void>;
  fixDiagnostics: () => Promise<void>;
}

export const createGatewaySlice: SliceCreator<GatewaySlice> = (set) => {
  const runSimulatedChecks = async () => {
    set((s) => ({ diagnostics: s.diagnostics.map((item) => ({ ...item, status: 'running' as const })) }));
    for (const { id } of initialDiagnostics()) {
      await new Promise((resolve) => setTimeout(resolve, DIAGNOSTIC_STEP_MS));
      set((s) => ({
        diagnostics: s.diagnostics.map((item) => (item.id === id ? { ...item, status: 'success' as const } : item)),
      }));
    }
  };

  return {
    gateway: initialGateway(),
    diagnostics: initialDiagnostics(),

    toggleGateway: () => set((s) => ({ gateway: { ...s.gateway, isRunning: !s.gateway.isRunning } })),

    toggleAllowLan: (on) =>
      set((s) => {
        const listenHost = on ? '0.0.0.0' : '127.0.0.1';
        return {
          gateway: {
            ...s.gateway,
            allowLan: on,
            scope: on ? 'lan' : 'local',
            listenHost,
            ...endpoints(listenHost, s.gateway.lanIp, s.gateway.port),
          },
        };
      }),

    setGatewayPort: (port) =>
      set((s) => ({ gateway: { ...s.gateway, port, ...endpoints(s.gateway.listenHost, s.gateway.lanIp, port) } })),

    // An empty key (after sign-out) shows no mask either.
    setGatewayKey: (key) => set((s) => ({ gateway: { ...s.gateway, virtualApiKey: key, maskedKey: key ? maskGatewayKey(key) : '' } })),

    runDiagnostics: runSimulatedChecks,
    fixDiagnostics: runSimulatedChecks,
  };
};
