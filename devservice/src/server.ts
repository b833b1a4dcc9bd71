// Builds the HTTP service: JSON bodies (an empty body reads as {}), CORS for the page's origins,
// the routes, and envelope replies for unknown paths and every error.
import cors from "@fastify/cors";
import Fastify, { type FastifyError, type FastifyInstance } from "fastify";
import { isAllowedOrigin } from "./http/cors.ts";
import type { ServiceContext } from "./http/context.ts";
import { errorEnvelope, Messages } from "./http/envelope.ts";
import { accountRoutes } from "./routes/account.ts";
import { assetRoutes } from "./routes/assets.ts";
import { catalogueRoutes } from "./routes/catalogue.ts";
import { clientRoutes } from "./routes/client.ts";
import { gatewayRoutes } from "./routes/gateway.ts";
import { subscriptionRoutes } from "./routes/subscriptions.ts";
import { usageRoutes } from "./routes/usage.ts";
import { walletRoutes } from "./routes/wallet.ts";

const BODY_LIMIT_BYTES = 64 * 1024;

export async function buildServer(context: ServiceContext): Promise<FastifyInstance> {
  const app = Fastify({ logger: false, bodyLimit: BODY_LIMIT_BYTES });

  // The page sends "Content-Type: application/json" on every request, bodiless ones included.
  app.removeContentTypeParser("application/json");
  app.addContentTypeParser("application/json", { parseAs: "string" }, (_request, body, done) => {
    const text = typeof body === "string" ? body : body.toString("utf8");
    if (text.trim() === "") {
      done(null, {});
      return;
    }
    try {
      done(null, JSON.parse(text));
    } catch {
      const error = new Error(Messages.badJson) as FastifyError;
      error.statusCode = 400;
      done(error, undefined);
    }
  });

  await app.register(cors, {
    origin: (origin, callback) => callback(null, origin === undefined || isAllowedOrigin(origin, context.settings.allowedOrigins)),
    methods: ["GET", "POST", "OPTIONS"],
    allowedHeaders: ["Authorization", "Content-Type", "X-Client-Version"],
    maxAge: 600,
  });

  app.setNotFoundHandler((_request, reply) => reply.code(404).send(errorEnvelope({ status: 404, message: Messages.notFound })));

  app.setErrorHandler((error: FastifyError, request, reply) => {
    const status = typeof error.statusCode === "number" && error.statusCode >= 400 && error.statusCode < 500 ? error.statusCode : 500;
    if (status === 500) process.stderr.write(`devservice: ${request.method} ${request.url} failed: ${error.stack ?? error.message}\n`);
    const message =
      status === 500 ? Messages.internal
      : status === 413 ? Messages.bodyTooLarge
      : error.message === Messages.badJson ? Messages.badJson
      : error.code === "FST_ERR_CTP_INVALID_MEDIA_TYPE" ? "不支持的请求体类型，请使用 application/json"
      : error.message;
    return reply.code(status).send(errorEnvelope({ status, message }));
  });

  for (const routes of [accountRoutes, subscriptionRoutes, walletRoutes, catalogueRoutes, usageRoutes, clientRoutes, assetRoutes, gatewayRoutes]) {
    routes(app, context);
  }
  return app;
}
