// Endpoints 15–19: notifications, the heartbeat, the portal configuration and the version check.
import type { FastifyInstance } from "fastify";
import { listNotifications, markRead } from "../domain/notifications.ts";
import { portalConfig } from "../domain/portal.ts";
import { checkVersion } from "../domain/releases.ts";
import { identify, signedInRoute } from "../http/auth.ts";
import type { ServiceContext } from "../http/context.ts";
import { sendOutcome, success } from "../http/envelope.ts";

const CLIENT_VERSION_LIMIT = 64;

export function clientRoutes(app: FastifyInstance, context: ServiceContext): void {
  const { store } = context;
  app.get("/api/v1/client/notifications", signedInRoute(context, ({ user }, _request, reply) =>
    sendOutcome(reply, success(listNotifications(store.state.notifications, user)))));
  app.post("/api/v1/client/notifications", signedInRoute(context, ({ user }, request, reply) =>
    sendOutcome(reply, markRead(store, user, request.body))));

  // Answered for everyone. A signed-in caller's session remembers when it was last seen; that is
  // kept in memory and reaches the file with the next real change, so heartbeats cost no writes.
  app.post("/api/v1/client/heartbeat", async (request, reply) => {
    const signedIn = identify(context, request);
    if (signedIn) {
      signedIn.session.last_seen_at = context.now();
      const version = request.headers["x-client-version"];
      if (typeof version === "string") signedIn.session.client_version = version.slice(0, CLIENT_VERSION_LIMIT);
    }
    return sendOutcome(reply, success(null, "pong"));
  });

  app.get("/api/v1/portal/config", async (_request, reply) =>
    sendOutcome(reply, success(portalConfig(context.settings.portal, context.origin()))));
  app.get("/api/client/app-version", async (request, reply) =>
    sendOutcome(reply, checkVersion(context.settings.release, request.query as Record<string, unknown>, context.origin())));
}
