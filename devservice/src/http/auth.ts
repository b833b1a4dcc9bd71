// Bearer tokens on requests: the routes that need a signed-in account answer 401 without a valid
// token; the public ones take a valid token into account and ignore an invalid one.
import type { FastifyReply, FastifyRequest } from "fastify";
import { bearerToken, findSession, type SignedIn } from "../domain/sessions.ts";
import type { ServiceContext } from "./context.ts";
import { errorEnvelope, Messages } from "./envelope.ts";

export function identify(context: ServiceContext, request: FastifyRequest): SignedIn | undefined {
  const token = bearerToken(request.headers.authorization);
  return token ? findSession(context.store.state, token, context.now()) : undefined;
}

type SignedInHandler = (signedIn: SignedIn, request: FastifyRequest, reply: FastifyReply) => FastifyReply | Promise<FastifyReply>;

// Wraps a handler that needs an account: without a valid token it answers 401 itself.
export function signedInRoute(context: ServiceContext, handler: SignedInHandler) {
  return async (request: FastifyRequest, reply: FastifyReply): Promise<FastifyReply> => {
    const signedIn = identify(context, request);
    if (!signedIn) return reply.code(401).send(errorEnvelope({ status: 401, message: Messages.unauthorized }));
    return handler(signedIn, request, reply);
  };
}
