// The pictures and pages the portal configuration and the version check point at: logos, QR
// codes of the support channels, the terms and privacy pages, a small live-chat page and the
// installer download. They make the demo complete without any outside host.
import type { FastifyInstance } from "fastify";
import QRCode from "qrcode";
import { CHANNELS, qrPayload, type ChannelId } from "../domain/portal.ts";
import crypto from "node:crypto";
import { Readable } from "node:stream";
import { INSTALLER_VARIANTS, isInstallerVariant, signedImage, tamperedImage, type InstallerVariant } from "../domain/installer-image.ts";
import { installerName } from "../domain/releases.ts";
import type { ServiceContext } from "../http/context.ts";
import { errorEnvelope, Messages } from "../http/envelope.ts";
import { chatPage, legalPage, logoSvg } from "./pages.ts";

const HTML_POLICY = "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'self' data:; base-uri 'none'; form-action 'none'";

export function assetRoutes(app: FastifyInstance, context: ServiceContext): void {
  const brand = () => context.settings.portal.brandName;

  app.get("/assets/logo-light.svg", async (_request, reply) => reply.type("image/svg+xml").header("cache-control", "public, max-age=3600").send(logoSvg("light")));
  app.get("/assets/logo-dark.svg", async (_request, reply) => reply.type("image/svg+xml").header("cache-control", "public, max-age=3600").send(logoSvg("dark")));

  const qrCache = new Map<ChannelId, string>();
  app.get<{ Params: { channel: string } }>("/assets/qr/:channel.svg", async (request, reply) => {
    const channel = request.params.channel as ChannelId;
    if (!Object.hasOwn(CHANNELS, channel)) return reply.code(404).send(errorEnvelope({ status: 404, message: Messages.notFound }));
    let svg = qrCache.get(channel);
    if (!svg) {
      svg = await QRCode.toString(qrPayload(channel), { type: "svg", margin: 2, errorCorrectionLevel: "M", color: { dark: "#0f172a", light: "#ffffff" } });
      qrCache.set(channel, svg);
    }
    return reply.type("image/svg+xml").header("cache-control", "public, max-age=3600").send(svg);
  });

  for (const kind of ["terms", "privacy"] as const) {
    app.get(`/legal/${kind}`, async (_request, reply) =>
      reply.type("text/html; charset=utf-8").header("content-security-policy", HTML_POLICY).send(legalPage(kind, brand(), context.settings.portal.companyName)));
  }

  app.get("/support/chat", async (_request, reply) =>
    reply.type("text/html; charset=utf-8").header("content-security-policy", HTML_POLICY).send(chatPage(brand())));

  // The installer of the latest release, signed with the key of this run, so the desktop
  // program's publisher check passes. Only the names the version check hands out exist. The
  // variants stand for the failures a real download meets: no content-length, a transfer
  // that breaks off half way, and an image changed after signing. Like a file server, it
  // answers a range from a byte to the end ("bytes=N-"), except without content-length;
  // the broken variant cuts every whole-file reply, so only a download that continues with a
  // range ever completes.
  let signed: Buffer | undefined;
  app.get<{ Params: { name: string }; Querystring: { variant?: string } }>("/downloads/:name", async (request, reply) => {
    const release = context.settings.release;
    const known = (["macos", "windows", "linux"] as const).map((platform) => installerName(platform, release.latestVersion));
    if (!known.includes(request.params.name)) return reply.code(404).send(errorEnvelope({ status: 404, message: Messages.notFound }));
    const asked = request.query.variant;
    if (asked !== undefined && !isInstallerVariant(asked)) {
      return reply.code(400).send(errorEnvelope({ status: 400, message: `variant 只能是 ${INSTALLER_VARIANTS.join("、")}` }));
    }
    const variant: InstallerVariant = asked ?? release.installerVariant;
    signed ??= signedImage(release.signingKey, release.fileSizeBytes);
    const image = variant === "tampered" ? tamperedImage(signed) : signed;

    reply.type("application/octet-stream").header("content-disposition", `attachment; filename="${request.params.name}"`);
    if (variant === "no-length") return reply.send(Readable.from(pieces(image)));
    reply.header("accept-ranges", "bytes").header("etag", imageTag(image));
    const from = rangeStart(request.headers.range, request.headers["if-range"], imageTag(image), image.length);
    if (from !== undefined) {
      return reply
        .code(206)
        .header("content-range", `bytes ${from}-${image.length - 1}/${image.length}`)
        .header("content-length", String(image.length - from))
        .send(image.subarray(from));
    }
    if (variant === "broken") {
      // The headers promise the whole image; half of it arrives, then the connection drops.
      reply.hijack();
      for (const [name, value] of Object.entries(reply.getHeaders())) if (value !== undefined) reply.raw.setHeader(name, value);
      reply.raw.writeHead(200, { "content-length": String(image.length) });
      reply.raw.write(image.subarray(0, image.length >> 1), () => setTimeout(() => reply.raw.destroy(), 50));
      return reply;
    }
    return reply.header("content-length", String(image.length)).send(image);
  });
}

// The first byte of a "bytes=N-" range inside the image, unless If-Range names another
// version; anything else is answered with the whole image.
function rangeStart(range: string | undefined, ifRange: string | string[] | undefined, tag: string, length: number): number | undefined {
  const match = /^bytes=(\d+)-$/.exec(range ?? "");
  if (!match || (ifRange !== undefined && ifRange !== tag)) return undefined;
  const from = Number(match[1]);
  return from > 0 && from < length ? from : undefined;
}

const tags = new WeakMap<Buffer, string>();
function imageTag(image: Buffer): string {
  let tag = tags.get(image);
  if (!tag) {
    tag = `"${crypto.createHash("sha256").update(image).digest("hex").slice(0, 32)}"`;
    tags.set(image, tag);
  }
  return tag;
}

// A stream of the image in 64 KiB pieces (sent chunked, without a content-length).
function* pieces(image: Buffer): Generator<Buffer> {
  for (let at = 0; at < image.length; at += 65_536) yield image.subarray(at, at + 65_536);
}
