// The installer image the stand-in serves: bytes of the announced size carrying the publisher
// signature trailer the desktop program checks before it opens an image, made with a key pair
// generated when the service starts. The desktop program of a test accepts that key through
// its development-build variable; the tampered variant has one payload byte changed after
// signing, so the check must refuse it.
import crypto from "node:crypto";

const TRAILER_MAGIC = "ZARVOSG1";
const SIGNED_PREFIX = "ZARVO-AI-INSTALLER-SIGNATURE-V1";
const TRAILER_BYTES = 64 + 32 + 8 + TRAILER_MAGIC.length;

export interface SigningKey {
  privateKey: crypto.KeyObject;
  /** The raw 32-byte public key as 64 hex digits (the form of the program's key setting). */
  publicHex: string;
}

export function generateSigningKey(): SigningKey {
  const { privateKey, publicKey } = crypto.generateKeyPairSync("ed25519");
  const der = publicKey.export({ type: "spki", format: "der" });
  return { privateKey, publicHex: der.subarray(der.length - 32).toString("hex") };
}

function le64(value: number): Buffer {
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64LE(BigInt(value));
  return bytes;
}

/** Payload bytes that are not all alike, so a changed byte anywhere changes the digest. */
function payload(size: number): Buffer {
  const bytes = Buffer.alloc(size);
  const pattern = Buffer.from("ZARVO-AI-INSTALLER-STAND-IN\n");
  for (let at = 0; at < size; at += pattern.length) pattern.copy(bytes, at);
  for (let at = 0; at < size; at += 4096) bytes.writeUInt32LE((at / 4096) >>> 0, Math.min(at, Math.max(0, size - 4)));
  return bytes;
}

/** A signed image of `totalBytes` bytes in all (at least the trailer's size). */
export function signedImage(key: SigningKey, totalBytes: number): Buffer {
  const body = payload(Math.max(0, totalBytes - TRAILER_BYTES));
  const digest = crypto.createHash("sha512").update(body).digest();
  const message = Buffer.concat([Buffer.from(SIGNED_PREFIX), le64(body.length), digest]);
  const signature = crypto.sign(null, message, key.privateKey);
  return Buffer.concat([body, signature, Buffer.from(key.publicHex, "hex"), le64(body.length), Buffer.from(TRAILER_MAGIC)]);
}

/** The same image with one payload byte changed: the signature no longer matches. */
export function tamperedImage(signed: Buffer): Buffer {
  const copy = Buffer.from(signed);
  copy[Math.floor((copy.length - TRAILER_BYTES) / 2)]! ^= 0x01;
  return copy;
}

export const INSTALLER_VARIANTS = ["signed", "no-length", "broken", "tampered"] as const;
export type InstallerVariant = (typeof INSTALLER_VARIANTS)[number];

export function isInstallerVariant(value: unknown): value is InstallerVariant {
  return typeof value === "string" && (INSTALLER_VARIANTS as readonly string[]).includes(value);
}
