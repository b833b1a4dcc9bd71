// The model gateway's list endpoint (`/v1/models`, OpenAI's format, not the service envelope):
// the page probes a plan's route with it. A plan's own key lists the plan's models after a
// small delay of its own, like a real route; an unknown or reset key gets 401, an expired plan
// 403.
import type { FastifyInstance } from "fastify";
import type { ServiceContext } from "../http/context.ts";

const MIN_DELAY_MS = 20;
const MAX_DELAY_MS = 120;

function gatewayError(message: string, code: string) {
  return { error: { message, type: "invalid_request_error", code } };
}

export function gatewayRoutes(app: FastifyInstance, context: ServiceContext): void {
  app.get("/v1/models", async (request, reply) => {
    const header = request.headers.authorization ?? "";
    const key = /^Bearer\s+(\S+)$/i.exec(header)?.[1];
    const subscription = key ? context.store.state.subscriptions.find((candidate) => candidate.api_key === key) : undefined;
    if (!subscription) return reply.code(401).send(gatewayError("API Key 无效或已被重置", "invalid_api_key"));
    if (subscription.expires_at <= context.now()) return reply.code(403).send(gatewayError("套餐已过期，请续费后继续使用", "subscription_expired"));
    await new Promise((resolve) => setTimeout(resolve, MIN_DELAY_MS + Math.random() * (MAX_DELAY_MS - MIN_DELAY_MS)));
    const created = Math.floor(subscription.started_at / 1000);
    return reply.send({ object: "list", data: subscription.allowed_model_ids.map((id) => ({ id, object: "model", created, owned_by: "zarvo-ai" })) });
  });
}
