// apiRequest against real servers on loopback: failover only on network failures and only for
// origins of the service's domain, the 401 rules, the reply envelope and every message.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { settings } from '@/config/settings';
import { closedOrigin, reply, startServer, type TestServer } from '@/test/loopback-server';
import { apiRequest, ApiError } from './api-client';
import { StorageKeys } from './storage';

type Mutable = { -readonly [K in keyof typeof settings]: (typeof settings)[K] };
const mutable = settings as Mutable;
const original = { ...settings };
const servers: TestServer[] = [];

async function server(handler: Parameters<typeof startServer>[0]) {
  const started = await startServer(handler);
  servers.push(started);
  return started;
}

/** The service's domain is loopback here, so every test origin takes part in failover. */
function useOrigins(override: string, defaultOrigin: string, alternative: string, domain = '127.0.0.1') {
  localStorage.setItem(StorageKeys.customApiBase, override);
  mutable.defaultApiOrigin = defaultOrigin;
  mutable.alternativeApiOrigin = alternative;
  mutable.serviceDomain = domain;
}

async function failure(promise: Promise<unknown>): Promise<ApiError> {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ApiError);
  return error as ApiError;
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(async () => {
  Object.assign(mutable, original);
  await Promise.all(servers.splice(0).map((s) => s.close()));
});

describe('failover', () => {
  it('moves on to the next origin after a time-out and logs the switch', async () => {
    const hanging = await server('hang');
    const healthy = await server(reply(200, '{"code":0,"data":{"ok":true}}'));
    useOrigins(hanging.origin, healthy.origin, await closedOrigin());
    await expect(apiRequest('/api/v1/plans', { timeoutMs: 150 })).resolves.toEqual({ ok: true });
    expect(console.warn).toHaveBeenCalledWith(
      `[网络自愈] 主网关 ${hanging.origin} 连接超时或受阻，自动切换至备选网关 ${healthy.origin} 重试...`,
    );
  });

  it('moves on after a refused connection and skips origins already tried', async () => {
    const refused = await closedOrigin();
    const healthy = await server(reply(200, '{"data":[1,2]}'));
    useOrigins(refused, refused, healthy.origin);
    await expect(apiRequest('api/v1/plans')).resolves.toEqual([1, 2]);
    expect(healthy.hits).toHaveLength(1);
  });

  it('reports a time-out when the last origin timed out', async () => {
    const a = await server('hang');
    const b = await server('hang');
    useOrigins(a.origin, b.origin, a.origin);
    const error = await failure(apiRequest('/api/v1/plans', { timeoutMs: 100 }));
    expect(error.message).toBe('网络连接超时，请检查您的网络连接或稍后重试');
  });

  it('names every origin tried when none could be reached', async () => {
    const [a, b, c] = [await closedOrigin(), await closedOrigin(), await closedOrigin()];
    useOrigins(a, b, c);
    const error = await failure(apiRequest('/api/v1/plans'));
    expect(error.message).toBe(`连接云端服务失败 (${a} / ${b} / ${c})，请检查网络连接或防火墙设置`);
  });

  it('treats a literal null body as a network failure and tries the next origin', async () => {
    const nullBody = await server(reply(200, 'null'));
    const healthy = await server(reply(200, '{"code":0,"data":"second"}'));
    useOrigins(nullBody.origin, healthy.origin, healthy.origin);
    await expect(apiRequest('/api/v1/plans')).resolves.toBe('second');
  });

  it('does not fail over for a service error', async () => {
    const failing = await server(reply(500, '{"code":500,"message":"服务维护中"}'));
    const spare = await server(reply(200, '{"data":1}'));
    useOrigins(failing.origin, spare.origin, spare.origin);
    const error = await failure(apiRequest('/api/v1/plans'));
    expect(error.message).toBe('服务维护中');
    expect(spare.hits).toHaveLength(0);
  });

  it('does not fail over from an origin outside the service domain', async () => {
    const hanging = await server('hang');
    const spare = await server(reply(200, '{"data":1}'));
    useOrigins(hanging.origin, spare.origin, spare.origin, 'zarvo.ai');
    const error = await failure(apiRequest('/api/v1/plans', { timeoutMs: 100 }));
    expect(error.message).toBe('网络连接超时，请检查您的网络连接或稍后重试');
    expect(spare.hits).toHaveLength(0);
  });
});

describe('reply envelope and messages', () => {
  const cases: { name: string; status: number; body: string; headers?: Record<string, string>; message?: string; code?: number; data?: unknown }[] = [
    { name: 'success returns data', status: 200, body: '{"code":0,"message":"ok","data":{"a":1}}', data: { a: 1 } },
    { name: 'absent code is success', status: 201, body: '{"data":[3]}', data: [3] },
    { name: '2xx without JSON returns nothing', status: 200, body: 'plain text', headers: { 'Content-Type': 'text/plain' }, data: undefined },
    { name: 'non-2xx without JSON', status: 500, body: '<html>', headers: { 'Content-Type': 'text/html' }, message: '网络响应异常 (HTTP 500)', code: 500 },
    { name: 'code without message', status: 200, body: '{"code":1003}', message: '请求失败 (错误码: 1003)', code: 1003 },
    { name: 'HTTP error with code 0', status: 404, body: '{"code":0}', message: '请求失败 (错误码: 404)', code: 404 },
    { name: 'message of the reply', status: 409, body: '{"code":409,"message":"该邮箱已注册"}', message: '该邮箱已注册', code: 409 },
    { name: 'message of error object', status: 400, body: '{"code":400,"error":{"message":"参数错误"}}', message: '参数错误', code: 400 },
  ];

  for (const c of cases) {
    it(c.name, async () => {
      const s = await server(reply(c.status, c.body, c.headers));
      useOrigins(s.origin, s.origin, s.origin, 'zarvo.ai');
      const request = apiRequest('/api/v1/user/subscriptions');
      if (c.message === undefined) {
        await expect(request).resolves.toEqual(c.data);
      } else {
        const error = await failure(request);
        expect(error.message).toBe(c.message);
        expect(error.code).toBe(c.code);
      }
    });
  }

  it('sends the token, JSON content type and keeps a caller-set Authorization', async () => {
    const s = await server(reply(200, '{"data":null}'));
    useOrigins(s.origin, s.origin, s.origin, 'zarvo.ai');
    localStorage.setItem(StorageKeys.token, 'tok-1');
    await apiRequest('/api/v1/user/me');
    await apiRequest('/api/v1/user/me', { headers: { Authorization: 'Bearer other' } });
    expect(s.hits[0]!.headers.authorization).toBe('Bearer tok-1');
    expect(s.hits[0]!.headers['content-type']).toBe('application/json');
    expect(s.hits[1]!.headers.authorization).toBe('Bearer other');
  });
});

describe('401 replies', () => {
  const cases = [
    { path: '/api/v1/user/me', signsOut: true },
    { path: '/api/v1/user/subscriptions/reset-key', signsOut: true },
    { path: '/api/v1/auth/login', signsOut: false },
    { path: '/api/v1/auth/register', signsOut: false },
    { path: '/api/v1/client/notifications', signsOut: false },
    { path: '/api/v1/client/heartbeat', signsOut: false },
  ];

  for (const { path, signsOut } of cases) {
    it(`${path} ${signsOut ? 'signs out' : 'is an ordinary error'}`, async () => {
      const s = await server(reply(401, '{"code":401,"message":"邮箱或密码错误"}'));
      useOrigins(s.origin, s.origin, s.origin, 'zarvo.ai');
      localStorage.setItem(StorageKeys.token, 'tok');
      const events = vi.fn();
      window.addEventListener('velorium:unauthorized', events);
      const error = await failure(apiRequest(path, { method: 'POST' }));
      window.removeEventListener('velorium:unauthorized', events);
      expect(error.message).toBe('邮箱或密码错误');
      expect(events).toHaveBeenCalledTimes(signsOut ? 1 : 0);
      expect(localStorage.getItem(StorageKeys.token)).toBe(signsOut ? null : 'tok');
    });
  }

  it.each([
    ['signed out meanwhile', null],
    ['another account signed in meanwhile', 'tok-next'],
  ])('a 401 to a request sent before the session changed (%s) signs nobody out', async (_name, tokenAtReply) => {
    let answer: () => void = () => undefined;
    const s = await server((_request, response) => {
      answer = () => response.writeHead(401, { 'Content-Type': 'application/json' }).end('{"code":401,"message":"expired"}');
    });
    useOrigins(s.origin, s.origin, s.origin, 'zarvo.ai');
    localStorage.setItem(StorageKeys.token, 'tok-before');
    const events = vi.fn();
    window.addEventListener('velorium:unauthorized', events);
    const request = failure(apiRequest('/api/v1/user/me'));
    await vi.waitFor(() => expect(s.hits).toHaveLength(1));
    if (tokenAtReply) localStorage.setItem(StorageKeys.token, tokenAtReply);
    else localStorage.removeItem(StorageKeys.token);
    answer();
    expect((await request).message).toBe('expired');
    window.removeEventListener('velorium:unauthorized', events);
    expect(events).not.toHaveBeenCalled();
    expect(localStorage.getItem(StorageKeys.token)).toBe(tokenAtReply);
  });

  it('uses the expired-session message when the reply has none, unless auth handling is skipped', async () => {
    const s = await server(reply(401, '{}'));
    useOrigins(s.origin, s.origin, s.origin, 'zarvo.ai');
    localStorage.setItem(StorageKeys.token, 'tok');
    expect((await failure(apiRequest('/api/v1/user/me'))).message).toBe('登录会话已过期，请重新登录');
    localStorage.setItem(StorageKeys.token, 'tok');
    const skipped = await failure(apiRequest('/api/v1/user/me', { skipAuthHandling: true }));
    expect(skipped.message).toBe('请求失败 (错误码: 401)');
    expect(localStorage.getItem(StorageKeys.token)).toBe('tok');
  });
});
