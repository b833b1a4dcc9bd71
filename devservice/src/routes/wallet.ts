// Endpoints 9, 11 and 12: redeeming codes, the order history and exchange rates.
import type { FastifyInstance } from "fastify";
import { redeem } from "../domain/codes.ts";
import { listOrders } from "../domain/orders.ts";
import { signedInRoute } from "../http/auth.ts";
import type { ServiceContext } from "../http/context.ts";
import { sendOutcome, success } from "../http/envelope.ts";

export function walletRoutes(app: FastifyInstance, context: ServiceContext): void {
  const { store } = context;
  app.post("/api/v1/user/redeem", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, redeem(store, user, request.body, context.now()))));
  app.get("/api/v1/user/transactions", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, listOrders(store.state, user, request.query as Record<string, unknown>))));
  // Public: the rates are the same for everyone, and the checkout may ask before sign-in.
  app.get("/api/v1/exchange-rates", async (_request, reply) =>
    sendOutcome(reply, success({ base: "USD", updated_at: new Date(context.now()).toISOString(), rates: store.state.exchange_rates })));
}
