// Endpoint 10: the plans on sale. Public, since the store is shown before sign-in.
import type { FastifyInstance } from "fastify";
import { planView } from "../domain/plans.ts";
import type { ServiceContext } from "../http/context.ts";
import { sendOutcome, success } from "../http/envelope.ts";

export function catalogueRoutes(app: FastifyInstance, context: ServiceContext): void {
  app.get("/api/v1/plans", async (_request, reply) => sendOutcome(reply, success(context.store.state.plans.map(planView))));
}
