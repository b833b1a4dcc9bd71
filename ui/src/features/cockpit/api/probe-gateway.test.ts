// The connectivity probe against real loopback servers: a measured time for an accepted key,
// a failure with its reason for a refused key, a time-out or a closed port.
import { afterEach, describe, expect, it } from 'vitest';
import { closedOrigin, reply, startServer, type TestServer } from '@/test/loopback-server';
import { probeGateway } from './probe-gateway';

let server: TestServer | undefined;
afterEach(async () => {
  await server?.close();
  server = undefined;
});

describe('probeGateway', () => {
  it('times an accepted request and sends the key as bearer token to {gateway}/models', async () => {
    server = await startServer((_request, response) => setTimeout(() => response.writeHead(200, { 'Content-Type': 'application/json' }).end('{"data":[]}'), 60));
    const result = await probeGateway(`${server.origin}/v1/`, 'sk-test');
    expect(result.ok).toBe(true);
    if (result.ok) expect(result.latencyMs).toBeGreaterThanOrEqual(55);
    expect(server.hits).toEqual([expect.objectContaining({ method: 'GET', url: '/v1/models', headers: expect.objectContaining({ authorization: 'Bearer sk-test' }) })]);
  });

  it.each([
    [401, 'HTTP 401: API Key 无效或已重置'],
    [403, 'HTTP 403'],
    [502, 'HTTP 502'],
  ])('a %i reply is a failure with its reason', async (status, reason) => {
    server = await startServer(reply(status, '{}'));
    expect(await probeGateway(`${server.origin}/v1`, 'sk-test')).toEqual({ ok: false, reason });
  });

  it('a gateway that does not answer in time is a time-out', async () => {
    server = await startServer('hang');
    expect(await probeGateway(`${server.origin}/v1`, 'sk-test', 150)).toEqual({ ok: false, reason: '连接超时 (0.15 s)' });
  });

  it('a closed port and a missing key fail without a number', async () => {
    const result = await probeGateway(`${await closedOrigin()}/v1`, 'sk-test');
    expect(result.ok).toBe(false);
    expect(await probeGateway('http://127.0.0.1:9/v1', undefined)).toEqual({ ok: false, reason: '套餐尚无专属 API Key' });
  });
});
