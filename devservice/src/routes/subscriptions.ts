// Endpoints 4–8: the account's subscriptions, buying one, key reset, quota refill and renewal.
import type { FastifyInstance } from "fastify";
import { grantSubscription, listSubscriptions, renew, resetKey, resetQuota } from "../domain/subscriptions.ts";
import { signedInRoute } from "../http/auth.ts";
import type { ServiceContext } from "../http/context.ts";
import { sendOutcome, success } from "../http/envelope.ts";

export function subscriptionRoutes(app: FastifyInstance, context: ServiceContext): void {
  const { store } = context;
  app.get("/api/v1/user/subscriptions", signedInRoute(context, ({ user }, _request, reply) =>
    sendOutcome(reply, success(listSubscriptions(store.state, user, context.now())))));
  app.post("/api/v1/user/subscriptions", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, grantSubscription(store, user, request.body, context.now()))));
  app.post("/api/v1/user/subscriptions/reset-key", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, resetKey(store, user, request.body))));
  app.post("/api/v1/user/subscriptions/reset-quota", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, resetQuota(store, user, request.body, context.now()))));
  app.post("/api/v1/user/subscriptions/renew", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, renew(store, user, request.body, context.now()))));
}
