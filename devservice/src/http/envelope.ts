// The reply envelope every endpoint answers with ({code, message, data}) and the outcome type the
// domain functions return instead of throwing. A failure's code is also its HTTP status.
import type { FastifyReply } from "fastify";

export interface Envelope {
  code: number;
  message: string;
  data: unknown;
}

export interface Failure {
  status: number;
  message: string;
}

export type Outcome<T> = { ok: true; value: T; message?: string } | { ok: false; failure: Failure };

export function success<T>(value: T, message?: string): Outcome<T> {
  return message === undefined ? { ok: true, value } : { ok: true, value, message };
}

export function failure<T = never>(status: number, message: string): Outcome<T> {
  return { ok: false, failure: { status, message } };
}

export const Messages = {
  unauthorized: "登录会话已过期，请重新登录",
  notFound: "接口不存在",
  badJson: "请求体不是有效的 JSON",
  bodyTooLarge: "请求体过大",
  internal: "服务内部错误，请稍后重试",
  storage: "保存数据失败，请稍后重试",
} as const;

export function envelope(data: unknown, message = "success"): Envelope {
  return { code: 0, message, data: data === undefined ? null : data };
}

export function errorEnvelope(failure: Failure): Envelope {
  return { code: failure.status, message: failure.message, data: null };
}

export function sendOutcome<T>(reply: FastifyReply, outcome: Outcome<T>): FastifyReply {
  if (outcome.ok) return reply.code(200).send(envelope(outcome.value, outcome.message));
  return reply.code(outcome.failure.status).send(errorEnvelope(outcome.failure));
}
