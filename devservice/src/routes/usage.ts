// Endpoints 13 and 14: usage analytics and the request log.
import type { FastifyInstance } from "fastify";
import { analytics, requestLog } from "../domain/analytics.ts";
import { signedInRoute } from "../http/auth.ts";
import type { ServiceContext } from "../http/context.ts";
import { sendOutcome } from "../http/envelope.ts";

export function usageRoutes(app: FastifyInstance, context: ServiceContext): void {
  const { store } = context;
  app.get("/api/v1/user/analytics", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, analytics(store.state, user, request.query as Record<string, unknown>, context.now()))));
  app.get("/api/v1/user/requests", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, requestLog(store.state, user, request.query as Record<string, unknown>, context.now()))));
}
