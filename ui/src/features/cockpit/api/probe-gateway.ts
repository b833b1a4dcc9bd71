// Measures a model's route for real: one small request to the plan's gateway with the plan's
// key, timed from sending to the reply's headers. A refusal or time-out is a failure with its
// reason, never a number.
export const PROBE_TIMEOUT_MS = 5_000;

export type ProbeResult = { ok: true; latencyMs: number } | { ok: false; reason: string };

export async function probeGateway(gatewayBase: string, apiKey: string | undefined, timeoutMs = PROBE_TIMEOUT_MS): Promise<ProbeResult> {
  if (!apiKey) return { ok: false, reason: '套餐尚无专属 API Key' };
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  const started = performance.now();
  try {
    const response = await fetch(`${gatewayBase.replace(/\/+$/, '')}/models`, {
      headers: { Authorization: `Bearer ${apiKey}` },
      signal: controller.signal,
      cache: 'no-store',
    });
    const latencyMs = Math.max(1, Math.round(performance.now() - started));
    // Only the headers matter; the list itself is not needed.
    void response.body?.cancel().catch(() => undefined);
    if (!response.ok) return { ok: false, reason: response.status === 401 ? 'HTTP 401: API Key 无效或已重置' : `HTTP ${response.status}` };
    return { ok: true, latencyMs };
  } catch (error) {
    if (controller.signal.aborted) return { ok: false, reason: `连接超时 (${timeoutMs / 1000} s)` };
    return { ok: false, reason: error instanceof Error && error.message ? error.message : '网络连接失败' };
  } finally {
    clearTimeout(timer);
  }
}
