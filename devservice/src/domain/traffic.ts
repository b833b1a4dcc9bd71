// Simulated API traffic of the seeded subscriptions. The stand-in has no real gateway, so the
// requests its demo keys "made" are drawn from a pseudo-random generator seeded by the
// subscription and the hour: the same hour always holds the same requests, the log grows as time
// passes, and nothing needs storing. Quotas, analytics and the request log all read from here.
import type { SubscriptionRecord } from "../store/state.ts";

export const HOUR_MS = 3_600_000;

export interface SimulatedRequest {
  id: string;
  subscription_id: string;
  timestamp: number;
  model: string;
  input_tokens: number;
  output_tokens: number;
  cached_tokens: number;
  reasoning_tokens: number;
  latency_ms: number;
  status_code: number;
  cost_micro_usd: number; // millionths of a dollar
  credits: number; // image plans only
}

// Share of the peak rate by local hour of day: quiet nights, busy working hours.
const DIURNAL = [0.12, 0.08, 0.06, 0.05, 0.05, 0.07, 0.15, 0.3, 0.55, 0.8, 0.95, 1.0, 0.8, 0.75, 0.95, 1.0, 0.98, 0.9, 0.7, 0.6, 0.65, 0.6, 0.45, 0.25];

// List prices per token in millionths of a dollar: uncached input, cached input, output.
const PRICE = { input: 1.25, cached: 0.125, output: 10 } as const;

const REASONING_MODELS = /^(gpt-6|gpt-5\.6-sol|claude-opus|deepseek-reasoner)/;

// FNV-1a of the text, then mulberry32: small, fast and plenty for test data.
function seededRandom(key: string): () => number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < key.length; i += 1) {
    hash ^= key.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  let seed = hash >>> 0;
  return () => {
    seed = (seed + 0x6d2b79f5) >>> 0;
    let t = seed;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
}

function pickModel(models: string[], random: () => number): string {
  if (models.length === 0) return "gpt-6-astra";
  // The first model of a plan is its workhorse; the rest share what is left.
  const index = random() < 0.55 ? 0 : 1 + Math.floor(random() * Math.max(models.length - 1, 1));
  return models[Math.min(index, models.length - 1)] ?? "gpt-6-astra";
}

function drawStatus(random: () => number): number {
  const roll = random();
  if (roll < 0.012) return 429;
  if (roll < 0.02) return 500;
  if (roll < 0.03) return 499; // cancelled by the client
  return 200;
}

function textRequest(subscription: SubscriptionRecord, timestamp: number, id: string, random: () => number): SimulatedRequest {
  const model = pickModel(subscription.allowed_model_ids, random);
  const input = Math.round(6_000 + 110_000 * random() ** 2);
  const cached = random() < 0.78 ? Math.round(input * (0.45 + 0.5 * random())) : 0;
  const output = Math.round(120 + 3_600 * random() ** 2);
  const reasoning = REASONING_MODELS.test(model) ? Math.round(output * 0.35 * random()) : 0;
  const status = drawStatus(random);
  const delivered = status === 200 ? 1 : status === 499 ? 0.4 : 0;
  const cost = delivered === 0 ? 0 : ((input - cached) * PRICE.input + cached * PRICE.cached + output * delivered * PRICE.output);
  return {
    id,
    subscription_id: subscription.id,
    timestamp,
    model,
    input_tokens: input,
    output_tokens: Math.round(output * delivered),
    cached_tokens: cached,
    reasoning_tokens: Math.round(reasoning * delivered),
    latency_ms: Math.round(450 + output * (1.5 + 2.5 * random()) + 900 * random()),
    status_code: status,
    cost_micro_usd: Math.round(cost),
    credits: 0,
  };
}

function imageRequest(subscription: SubscriptionRecord, timestamp: number, id: string, random: () => number): SimulatedRequest {
  const status = random() < 0.02 ? 500 : 200;
  const highDefinition = random() < 0.3; // a 2K image costs twice the base credits
  const base = subscription.per_request_credits ?? 1;
  return {
    id,
    subscription_id: subscription.id,
    timestamp,
    model: pickModel(subscription.allowed_model_ids, random),
    input_tokens: Math.round(60 + 500 * random()),
    output_tokens: 0,
    cached_tokens: 0,
    reasoning_tokens: 0,
    latency_ms: Math.round(7_000 + 18_000 * random()),
    status_code: status,
    cost_micro_usd: 0,
    credits: status === 200 ? base * (highDefinition ? 2 : 1) : 0,
  };
}

// Drawn hours, kept because the same hour is read again by every quota and analytics reply.
const drawnHours = new Map<string, SimulatedRequest[]>();
const DRAWN_HOURS_LIMIT = 50_000;

// Every request of one subscription in one clock hour (hour = ms since the epoch / HOUR_MS),
// whether or not it lies in the past yet. The caller clips it to the subscription's lifetime,
// which a renewal can change.
function requestsInHour(subscription: SubscriptionRecord, hour: number): SimulatedRequest[] {
  const profile = subscription.traffic;
  if (!profile) return [];
  const start = hour * HOUR_MS;

  const key = `${subscription.id}:${hour}`;
  const cached = drawnHours.get(key);
  if (cached) return cached;

  const random = seededRandom(key);
  const localHour = new Date(start).getHours();
  const expected = profile.peak_requests_per_hour * (DIURNAL[localHour] ?? 0.5);
  const count = Math.floor(expected * (0.7 + 0.6 * random()) + random());
  const requests: SimulatedRequest[] = [];
  for (let i = 0; i < count; i += 1) {
    const timestamp = start + Math.floor(random() * HOUR_MS);
    const id = `req_${hour.toString(36)}${i.toString(36).padStart(2, "0")}${subscription.id.slice(-4)}`;
    const request = subscription.modality === "image"
      ? imageRequest(subscription, timestamp, id, random)
      : textRequest(subscription, timestamp, id, random);
    requests.push(request);
  }
  requests.sort((a, b) => a.timestamp - b.timestamp);

  if (drawnHours.size >= DRAWN_HOURS_LIMIT) drawnHours.clear();
  drawnHours.set(key, requests);
  return requests;
}

// The requests of a subscription made in [from, to), oldest first.
export function requestsBetween(subscription: SubscriptionRecord, from: number, to: number): SimulatedRequest[] {
  const start = Math.max(from, subscription.started_at);
  const end = Math.min(to, subscription.expires_at);
  if (!subscription.traffic || end <= start) return [];
  const result: SimulatedRequest[] = [];
  for (let hour = Math.floor(start / HOUR_MS); hour * HOUR_MS < end; hour += 1) {
    for (const request of requestsInHour(subscription, hour)) {
      if (request.timestamp >= start && request.timestamp < end) result.push(request);
    }
  }
  return result;
}
