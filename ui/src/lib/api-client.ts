// apiRequest: every call to the relay service goes through here. It resolves the origin,
// attaches the token, times each attempt out, fails over to the built-in origins on network
// failures only, unwraps the reply envelope and turns every failure into a readable message.
import { settings } from '@/config/settings';
import { tNow } from '@/i18n/use-i18n';
import { isServiceOrigin, resolveApiOrigin } from '@/lib/base-url';
import { PageEvents, dispatchPageEvent } from '@/lib/events';
import { StorageKeys, isPlainObject, readText, removeKey } from '@/lib/storage';

export interface ApiRequestOptions {
  method?: string;
  headers?: Record<string, string>;
  body?: string | FormData;
  timeoutMs?: number;
  skipAuthHandling?: boolean;
}

/** A failed request: the message is meant for the user; `code` is the reply's code or the HTTP status. */
export class ApiError extends Error {
  readonly code: number | undefined;
  constructor(message: string, code?: number) {
    super(message);
    this.name = 'ApiError';
    this.code = code;
  }
}

/** Paths whose 401 reply is an ordinary error rather than an expired sign-in. */
const NO_SIGN_OUT_PATHS = ['/auth/login', '/auth/register', '/client/notifications', '/client/heartbeat'];

type NetworkFailure = 'timeout' | 'fetch' | 'other';

function classify(error: unknown): NetworkFailure | null {
  if (error instanceof ApiError) return null;
  if (error instanceof DOMException && (error.name === 'AbortError' || error.name === 'TimeoutError')) return 'timeout';
  if (isPlainObject(error) && error.name === 'AbortError') return 'timeout';
  if (error instanceof TypeError) return 'fetch';
  if (error instanceof Error && error.message.includes('Failed to fetch')) return 'fetch';
  return null;
}

export function candidateOrigins(): string[] {
  const origin = resolveApiOrigin();
  const candidates = [origin];
  if (isServiceOrigin(origin)) {
    for (const builtIn of [settings.defaultApiOrigin, settings.alternativeApiOrigin]) {
      if (!candidates.includes(builtIn)) candidates.push(builtIn);
    }
  }
  return candidates;
}

function hasHeader(headers: Record<string, string>, name: string): boolean {
  const lower = name.toLowerCase();
  return Object.keys(headers).some((key) => key.toLowerCase() === lower);
}

async function attempt(origin: string, path: string, options: ApiRequestOptions): Promise<unknown> {
  const headers: Record<string, string> = { ...(options.headers ?? {}) };
  const isForm = typeof FormData !== 'undefined' && options.body instanceof FormData;
  if (!hasHeader(headers, 'Content-Type') && !isForm) headers['Content-Type'] = 'application/json';
  const token = readText(StorageKeys.token);
  if (token && !hasHeader(headers, 'Authorization')) headers.Authorization = `Bearer ${token}`;

  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? settings.requestTimeoutMs);
  try {
    const response = await fetch(origin + path, {
      method: options.method ?? 'GET',
      headers,
      body: options.body,
      signal: controller.signal,
    });
    const text = await response.text();
    let reply: unknown;
    try {
      reply = JSON.parse(text);
    } catch {
      if (!response.ok) throw new ApiError(tNow('cockpit.pageMessages.httpStatus', { status: response.status }), response.status);
      return undefined;
    }
    // A literal null body has no fields: reading one raises a type error, which counts as a
    // network failure and moves on to the next origin.
    const envelope = reply as { code?: unknown; message?: unknown; data?: unknown; error?: { message?: unknown } };
    const code = envelope.code;

    if (
      response.status === 401 &&
      !options.skipAuthHandling &&
      !NO_SIGN_OUT_PATHS.some((fragment) => path.includes(fragment))
    ) {
      // Only the sign-in that sent the request has expired: after a sign-out or another
      // sign-in the stored token is not the one sent, and the current session stays.
      if (readText(StorageKeys.token) === token) {
        removeKey(StorageKeys.token);
        dispatchPageEvent(PageEvents.unauthorized);
      }
      throw new ApiError(textOr(envelope.message) ?? tNow('cockpit.pageMessages.sessionExpired'), 401);
    }

    const failedCode = code !== undefined && code !== null && code !== 0;
    if (!response.ok || failedCode) {
      const shownCode = typeof code === 'number' && code !== 0 ? code : response.status;
      const message =
        textOr(envelope.message) ?? textOr(envelope.error?.message) ?? tNow('cockpit.pageMessages.requestFailed', { code: shownCode });
      throw new ApiError(message, shownCode);
    }
    return envelope.data;
  } finally {
    clearTimeout(timer);
  }
}

function textOr(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

export async function apiRequest<T = unknown>(path: string, options: ApiRequestOptions = {}): Promise<T> {
  const normalisedPath = path.startsWith('/') ? path : `/${path}`;
  const candidates = candidateOrigins();
  let lastError: unknown;
  let lastKind: NetworkFailure = 'other';

  for (let index = 0; index < candidates.length; index += 1) {
    const origin = candidates[index]!;
    try {
      return (await attempt(origin, normalisedPath, options)) as T;
    } catch (error) {
      const kind = classify(error);
      if (kind === null) throw error;
      lastError = error;
      lastKind = kind;
      const next = candidates[index + 1];
      if (next) {
        console.warn(`[网络自愈] 主网关 ${origin} 连接超时或受阻，自动切换至备选网关 ${next} 重试...`);
      }
    }
  }

  if (lastKind === 'timeout') throw new ApiError(tNow('cockpit.pageMessages.timeout'));
  if (lastKind === 'fetch') {
    throw new ApiError(tNow('cockpit.pageMessages.unreachable', { origins: candidates.join(' / ') }));
  }
  if (lastError instanceof Error && lastError.message) throw lastError;
  throw new ApiError(tNow('cockpit.pageMessages.requestError'));
}

/** Builds "path?query" from the given values, leaving out the absent ones. */
export function withQuery(path: string, query: Record<string, string | number | boolean | null | undefined>): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== undefined && value !== null && value !== '') params.set(key, String(value));
  }
  const text = params.toString();
  return text ? `${path}?${text}` : path;
}

export function jsonBody(value: unknown): string {
  return JSON.stringify(value);
}
