// Sign-in requests against a loopback server: what is sent, the stored token, and a reply
// without a user record or token.
import { afterEach, expect, it } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { startServer, type TestServer } from '@/test/loopback-server';
import { createAppStore } from '@/stores/app-store';
import { AuthService } from './auth-service';

let server: TestServer | null = null;
const bodies: unknown[] = [];

/** Answers the sign-in endpoints with `data` and the user record endpoint with its user. */
async function serve(data: { token?: string; user?: unknown }) {
  server = await startServer((request, response) => {
    let text = '';
    request.on('data', (chunk) => (text += String(chunk)));
    request.on('end', () => {
      bodies.push(text ? JSON.parse(text) : null);
      const payload = request.url?.startsWith('/api/v1/user/me') ? data.user : data;
      response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ code: 0, data: payload }));
    });
  });
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
}

afterEach(async () => {
  await server?.close();
  server = null;
  bodies.length = 0;
});

it('sends the e-mail trimmed and the password exactly as typed, and keeps the token', async () => {
  await serve({ token: 'tok-9', user: { id: 7, email: 'a@b.c', balance: '12.5' } });
  await AuthService.login('  a@b.c  ', ' pass word ');
  expect(bodies[0]).toEqual({ email: 'a@b.c', password: ' pass word ' });
  expect(AuthService.isAuthenticated()).toBe(true);
  AuthService.logout();
  expect(localStorage.getItem(StorageKeys.token)).toBeNull();
});

it('fills the profile from the reply on sign-in', async () => {
  await serve({ token: 'tok-9', user: { id: 7, email: 'dev.one@b.c', balance: '12.5' } });
  const store = createAppStore();
  store.setState({ activeModal: 'auth' });
  await expect(store.getState().login('dev.one@b.c', 'secret')).resolves.toBe(true);
  expect(store.getState().user).toMatchObject({ id: '7', username: 'dev.one', balance: 12.5, token: 'tok-9', isLoggedIn: true });
  expect(store.getState().activeModal).toBeNull();
});

it.each([
  ['no user', { token: 'tok-1' }],
  ['a user but no token', { user: { id: 7, email: 'a@b.c' } }],
  ['a user and an empty token', { token: '', user: { id: 7, email: 'a@b.c' } }],
])('fails the sign-in and leaves no token behind when the reply has %s', async (_name, reply) => {
  await serve(reply);
  const store = createAppStore();
  await expect(store.getState().login('a@b.c', 'secret')).rejects.toThrow('服务返回的登录信息不完整，请稍后重试');
  expect(localStorage.getItem(StorageKeys.token)).toBeNull();
  expect(store.getState().user.isLoggedIn).toBe(false);
});
