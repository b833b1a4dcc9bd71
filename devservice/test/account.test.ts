// Registration, login, the user record and the 401 rules, against the real service.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { DEMO, useService } from "./support/service.ts";

const service = useService();

describe("login", () => {
  test("the demo account signs in with its e-mail trimmed and any case", async () => {
    const reply = await service.api("/api/v1/auth/login", { body: { email: `  ${DEMO.email.toUpperCase()} `, password: DEMO.password } });
    assert.equal(reply.status, 200);
    assert.equal(reply.body.code, 0);
    assert.match(reply.body.data.token, /^[A-Za-z0-9_-]{43}$/);
    assert.equal(reply.body.data.user.email, DEMO.email);
    assert.equal(reply.body.data.user.balance, 101.85);
    assert.equal(typeof reply.body.data.user.id, "string");
  });

  const refused: [string, unknown, number, string][] = [
    ["wrong password", { email: DEMO.email, password: "wrong-password" }, 401, "邮箱或密码错误"],
    ["password with extra space", { email: DEMO.email, password: ` ${DEMO.password}` }, 401, "邮箱或密码错误"],
    ["unknown address", { email: "nobody@example.com", password: DEMO.password }, 401, "邮箱或密码错误"],
    ["empty e-mail", { email: "   ", password: "x" }, 400, "请输入您的电子邮箱地址"],
    ["no fields", {}, 400, "请输入您的电子邮箱地址"],
    ["malformed e-mail", { email: "demo-at-example.com", password: "x" }, 400, "请输入有效的电子邮箱地址"],
    ["empty password", { email: DEMO.email, password: "" }, 400, "请输入登录密码"],
    ["password not text", { email: DEMO.email, password: 123456 }, 400, "请输入登录密码"],
  ];
  for (const [name, body, status, message] of refused) {
    test(`refuses: ${name}`, async () => {
      const reply = await service.api("/api/v1/auth/login", { body });
      assert.equal(reply.status, status);
      assert.deepEqual(reply.body, { code: status, message, data: null });
    });
  }
});

describe("registration", () => {
  test("a new account gets a token that works at once, with an empty wallet", async () => {
    const reply = await service.api("/api/v1/auth/register", { body: { email: " New.User@Example.com ", password: "12345 6" } });
    assert.equal(reply.status, 200);
    assert.equal(reply.body.data.user.email, "new.user@example.com");
    assert.equal(reply.body.data.user.balance, 0);
    const me = await service.api("/api/v1/user/me", { token: reply.body.data.token });
    assert.equal(me.body.data.email, "new.user@example.com");
    assert.equal(me.body.data.username, "new.user");
    const plans = await service.api("/api/v1/user/subscriptions", { token: reply.body.data.token });
    assert.deepEqual(plans.body.data, []);
    // The password counts exactly as typed.
    assert.equal((await service.api("/api/v1/auth/login", { body: { email: "new.user@example.com", password: "12345 6" } })).status, 200);
    assert.equal((await service.api("/api/v1/auth/login", { body: { email: "new.user@example.com", password: "123456" } })).status, 401);
  });

  const refused: [string, unknown, number, string][] = [
    ["a 5-character password", { email: "short@example.com", password: "12345" }, 400, "密码长度不能少于 6 位"],
    ["an address already taken, in another case", { email: "DEMO@example.com", password: "another-password" }, 409, "该邮箱已被注册，请直接登录"],
    ["a malformed address", { email: "x@", password: "123456" }, 400, "请输入有效的电子邮箱地址"],
    ["an overlong password", { email: "long@example.com", password: "p".repeat(129) }, 400, "密码长度不能超过 128 位"],
  ];
  for (const [name, body, status, message] of refused) {
    test(`refuses ${name}`, async () => {
      const reply = await service.api("/api/v1/auth/register", { body });
      assert.equal(reply.status, status);
      assert.deepEqual(reply.body, { code: status, message, data: null });
    });
  }

  test("a 5-character password is still accepted for login", async () => {
    await service.api("/api/v1/auth/register", { body: { email: "five@example.com", password: "123456" } });
    const reply = await service.api("/api/v1/auth/login", { body: { email: "five@example.com", password: "12345" } });
    assert.equal(reply.status, 401, "wrong password, but not refused for its length");
    assert.equal(reply.body.message, "邮箱或密码错误");
  });
});
