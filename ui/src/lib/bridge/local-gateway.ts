// The local relay's commands under DesktopBridge: start (or re-apply), stop, status and the
// network check's native items. Outside the desktop shell there is no relay: every call says
// so with null.
import { call, type Outcome } from '@/lib/bridge/invoke';
import { isPlainObject } from '@/lib/storage';
import type { GatewayCheck, GatewaySettingsRecord, GatewayStatusRecord } from '@/types/native';

function toStatus(value: unknown): GatewayStatusRecord {
  const record = isPlainObject(value) ? value : {};
  return {
    is_running: record.is_running === true,
    port: typeof record.port === 'number' ? record.port : 0,
    listen_host: typeof record.listen_host === 'string' ? record.listen_host : '',
    allow_lan: record.allow_lan === true,
    lan_ips: Array.isArray(record.lan_ips) ? record.lan_ips.filter((ip): ip is string => typeof ip === 'string') : [],
  };
}

function statusOutcome(outcome: Outcome<unknown> | null): Outcome<GatewayStatusRecord> | null {
  if (!outcome) return null;
  return outcome.ok ? { ok: true, value: toStatus(outcome.value) } : outcome;
}

export async function startGateway(settings: GatewaySettingsRecord): Promise<Outcome<GatewayStatusRecord> | null> {
  return statusOutcome(await call('gateway_start', { settings }));
}

export async function stopGateway(): Promise<Outcome<GatewayStatusRecord> | null> {
  return statusOutcome(await call('gateway_stop'));
}

export async function gatewayStatus(): Promise<Outcome<GatewayStatusRecord> | null> {
  return statusOutcome(await call('gateway_status'));
}

const CHECK_IDS: readonly GatewayCheck['id'][] = ['diag-port', 'diag-config', 'diag-network'];

export async function runGatewayChecks(settings: GatewaySettingsRecord, brandId: string): Promise<Outcome<GatewayCheck[]> | null> {
  const outcome = await call<unknown>('gateway_diagnostics', { settings, brandId });
  if (!outcome || !outcome.ok) return outcome as Outcome<GatewayCheck[]> | null;
  const items = Array.isArray(outcome.value) ? outcome.value.filter(isPlainObject) : [];
  const checks: GatewayCheck[] = [];
  for (const item of items) {
    const id = CHECK_IDS.find((known) => known === item.id);
    if (!id) continue;
    checks.push({
      id,
      ok: item.ok === true,
      detail: typeof item.detail === 'string' ? item.detail : '',
      elapsed_ms: typeof item.elapsed_ms === 'number' ? item.elapsed_ms : null,
    });
  }
  return { ok: true, value: checks };
}
