// Accounts: registration, login and the user record. Addresses are compared in lower case;
// passwords are checked as typed.
import type { FileStore } from "../store/file-store.ts";
import type { UserRecord } from "../store/state.ts";
import { failure, Messages, success, type Outcome } from "../http/envelope.ts";
import { newId } from "./ids.ts";
import { toUsd } from "./money.ts";
import { hashPassword, spendDecoyVerification, verifyPassword } from "./passwords.ts";
import { issueSession } from "./sessions.ts";

export const PASSWORD_MIN_LENGTH = 6;
export const PASSWORD_MAX_LENGTH = 128;

export const AccountMessages = {
  emailRequired: "请输入您的电子邮箱地址",
  emailInvalid: "请输入有效的电子邮箱地址",
  passwordRequired: "请输入登录密码",
  passwordTooShort: `密码长度不能少于 ${PASSWORD_MIN_LENGTH} 位`,
  passwordTooLong: `密码长度不能超过 ${PASSWORD_MAX_LENGTH} 位`,
  emailTaken: "该邮箱已被注册，请直接登录",
  wrongCredentials: "邮箱或密码错误",
} as const;

// The form of address the page's e-mail input accepts.
const EMAIL_PATTERN = /^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$/;

export interface UserView {
  id: string;
  email: string;
  username: string;
  balance: number;
  created_at: string;
}

export interface SignInResult {
  token: string;
  user: UserView;
}

export function userView(user: UserRecord): UserView {
  return {
    id: user.id,
    email: user.email,
    username: user.email.split("@")[0] ?? user.email,
    balance: toUsd(user.balance_cents),
    created_at: new Date(user.created_at).toISOString(),
  };
}

interface Credentials {
  email: string;
  password: string;
}

function readCredentials(body: unknown, mode: "login" | "register"): Outcome<Credentials> {
  const fields = (typeof body === "object" && body !== null ? body : {}) as Record<string, unknown>;
  const email = typeof fields.email === "string" ? fields.email.trim() : "";
  const password = typeof fields.password === "string" ? fields.password : "";
  if (email.length === 0) return failure(400, AccountMessages.emailRequired);
  if (email.length > 254 || !EMAIL_PATTERN.test(email)) return failure(400, AccountMessages.emailInvalid);
  if (password.length === 0) return failure(400, AccountMessages.passwordRequired);
  if (password.length > PASSWORD_MAX_LENGTH) return failure(400, AccountMessages.passwordTooLong);
  if (mode === "register" && [...password].length < PASSWORD_MIN_LENGTH) return failure(400, AccountMessages.passwordTooShort);
  return success({ email: email.toLowerCase(), password });
}

export async function register(store: FileStore, body: unknown, now: number, sessionTtlMs: number): Promise<Outcome<SignInResult>> {
  const read = readCredentials(body, "register");
  if (!read.ok) return read;
  const { email, password } = read.value;
  if (store.state.users.some((user) => user.email === email)) return failure(409, AccountMessages.emailTaken);

  const passwordHash = await hashPassword(password);
  // Checked again after the hash: another registration of the same address may have won meanwhile.
  const written = store.mutate((state) => {
    if (state.users.some((user) => user.email === email)) return undefined;
    const user: UserRecord = { id: newId("usr"), email, password_hash: passwordHash, balance_cents: 0, created_at: now };
    state.users.push(user);
    return { token: issueSession(state, user.id, now, sessionTtlMs), user: userView(user) };
  });
  if (!written.ok) return failure(500, Messages.storage);
  if (!written.value) return failure(409, AccountMessages.emailTaken);
  return success(written.value, "注册成功");
}

export async function login(store: FileStore, body: unknown, now: number, sessionTtlMs: number): Promise<Outcome<SignInResult>> {
  const read = readCredentials(body, "login");
  if (!read.ok) return read;
  const { email, password } = read.value;
  const user = store.state.users.find((candidate) => candidate.email === email);
  if (!user) {
    await spendDecoyVerification(password);
    return failure(401, AccountMessages.wrongCredentials);
  }
  if (!(await verifyPassword(password, user.password_hash))) return failure(401, AccountMessages.wrongCredentials);

  const written = store.mutate((state) => issueSession(state, user.id, now, sessionTtlMs));
  if (!written.ok) return failure(500, Messages.storage);
  return success({ token: written.value, user: userView(user) }, "登录成功");
}
