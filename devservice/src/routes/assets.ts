// The pictures and pages the portal configuration and the version check point at: logos, QR
// codes of the support channels, the terms and privacy pages, a small live-chat page and the
// installer download. They make the demo complete without any outside host.
import type { FastifyInstance } from "fastify";
import QRCode from "qrcode";
import { CHANNELS, qrPayload, type ChannelId } from "../domain/portal.ts";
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

  // The installer of the latest release: stand-in bytes of the announced size, so the page's
  // downloader shows real progress. Only the names the version check hands out exist.
  let installer: Buffer | undefined;
  app.get<{ Params: { name: string } }>("/downloads/:name", async (request, reply) => {
    const release = context.settings.release;
    const known = (["macos", "windows", "linux"] as const).map((platform) => installerName(platform, release.latestVersion));
    if (!known.includes(request.params.name)) return reply.code(404).send(errorEnvelope({ status: 404, message: Messages.notFound }));
    installer ??= Buffer.alloc(release.fileSizeBytes, "ZARVO-AI-INSTALLER-PLACEHOLDER\n");
    return reply
      .type("application/octet-stream")
      .header("content-disposition", `attachment; filename="${request.params.name}"`)
      .header("content-length", String(installer.length))
      .send(installer);
  });
}
