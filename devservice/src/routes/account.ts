// Endpoints 1–3: registration, login and the signed-in user's record.
import type { FastifyInstance } from "fastify";
import { login, register, userView } from "../domain/accounts.ts";
import { signedInRoute } from "../http/auth.ts";
import type { ServiceContext } from "../http/context.ts";
import { sendOutcome, success } from "../http/envelope.ts";

export function accountRoutes(app: FastifyInstance, context: ServiceContext): void {
  const ttl = context.settings.sessionTtlMs;
  app.post("/api/v1/auth/register", async (request, reply) => sendOutcome(reply, await register(context.store, request.body, context.now(), ttl)));
  app.post("/api/v1/auth/login", async (request, reply) => sendOutcome(reply, await login(context.store, request.body, context.now(), ttl)));
  app.get("/api/v1/user/me", signedInRoute(context, ({ user }, _request, reply) => sendOutcome(reply, success(userView(user)))));
}
