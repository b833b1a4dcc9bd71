// Random identifiers, tokens and API keys. Everything secret comes from the system's
// cryptographic random source; only its SHA-256 is kept where the service needs to recognise it.
import crypto from "node:crypto";

const ALPHANUMERIC = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

export function randomText(length: number, alphabet = ALPHANUMERIC): string {
  let text = "";
  for (let i = 0; i < length; i += 1) text += alphabet[crypto.randomInt(alphabet.length)];
  return text;
}

export function newId(prefix: string): string {
  return `${prefix}_${randomText(16, "abcdefghijklmnopqrstuvwxyz0123456789")}`;
}

export function newToken(): string {
  return crypto.randomBytes(32).toString("base64url");
}

export function newApiKey(): string {
  return `sk-zv-${randomText(40)}`;
}

export function sha256(text: string): string {
  return crypto.createHash("sha256").update(text).digest("hex");
}

// Order numbers read like the service's own: date, time and a random tail.
export function newOrderId(now: number): string {
  const stamp = new Date(now).toISOString().replace(/[-:TZ.]/g, "").slice(0, 14);
  return `ORD${stamp}${randomText(6, "0123456789")}`;
}
