// Command-line flags and environment settings of the service, with their defaults.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { INSTALLER_VARIANTS, isInstallerVariant, type InstallerVariant } from "./domain/installer-image.ts";
import { parseVersion } from "./domain/releases.ts";

export const DEFAULT_PORT = 8787;
export const DEFAULT_DEMO_EMAIL = "demo@example.com";
export const DEFAULT_DEMO_PASSWORD = "zarvo-demo-2026";
export const DEFAULT_LATEST_VERSION = "v1.0.27";
export const DEFAULT_INSTALLER_BYTES = 4 * 1024 * 1024;
const DEFAULT_SESSION_TTL_SECONDS = 30 * 24 * 3600;
const PACKAGE_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const DEFAULT_DATA_FILE = path.join(PACKAGE_ROOT, ".data", "state.json");

export const USAGE = `usage: npm start -- [--port PORT] [--data FILE] [--reset] [--latest-version vX.Y.Z]
                    [--session-ttl SECONDS] [--allow-origin ORIGIN]...
                    [--installer-variant VARIANT] [--installer-size BYTES]

  --port PORT           port on 127.0.0.1 (default ${DEFAULT_PORT}; 0 picks a free one)
  --data FILE           state file (default devservice/.data/state.json)
  --reset               replace the state file with a freshly seeded one
  --latest-version V    newest desktop release the version check announces (default ${DEFAULT_LATEST_VERSION};
                        give the program's own version, v1.0.26, to announce no update)
  --installer-variant V how /downloads/NAME serves the signed installer: ${INSTALLER_VARIANTS.join(", ")}
                        (default signed; a request may ask for another with ?variant=)
  --installer-size N    size of the served installer in bytes (default ${DEFAULT_INSTALLER_BYTES})
  --session-ttl SECONDS lifetime of a sign-in token (default ${DEFAULT_SESSION_TTL_SECONDS})
  --allow-origin ORIGIN one more browser origin allowed by CORS (repeatable)

environment: DEVSERVICE_DEMO_EMAIL, DEVSERVICE_DEMO_PASSWORD (used when seeding),
DEVSERVICE_LATEST_VERSION, DEVSERVICE_FORCE_UPDATE=1, DEVSERVICE_INSTALLER_VARIANT, DEVSERVICE_SESSION_TTL_SECONDS,
DEVSERVICE_ALLOWED_ORIGINS (comma-separated)`;

export interface Options {
  port: number;
  dataFile: string;
  reset: boolean;
  demoEmail: string;
  demoPassword: string;
  latestVersion: string;
  forceUpdate: boolean;
  installerVariant: InstallerVariant;
  installerBytes: number;
  sessionTtlSeconds: number;
  allowedOrigins: string[];
}

export type ParsedOptions = { ok: true; options: Options } | { ok: false; message: string } | { ok: "help" };

function wholeNumber(text: string, min: number, max: number): number | undefined {
  if (!/^\d+$/.test(text)) return undefined;
  const value = Number(text);
  return value >= min && value <= max ? value : undefined;
}

export function parseOptions(argv: string[], env: NodeJS.ProcessEnv): ParsedOptions {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      options: {
        port: { type: "string" },
        data: { type: "string" },
        reset: { type: "boolean" },
        "latest-version": { type: "string" },
        "session-ttl": { type: "string" },
        "installer-variant": { type: "string" },
        "installer-size": { type: "string" },
        "allow-origin": { type: "string", multiple: true },
        help: { type: "boolean", short: "h" },
      },
      strict: true,
      allowPositionals: false,
    });
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
  const values = parsed.values;
  if (values.help) return { ok: "help" };

  const port = wholeNumber(values.port ?? String(DEFAULT_PORT), 0, 65535);
  if (port === undefined) return { ok: false, message: `--port must be a number from 0 to 65535, not "${values.port}"` };

  const ttlText = values["session-ttl"] ?? env.DEVSERVICE_SESSION_TTL_SECONDS ?? String(DEFAULT_SESSION_TTL_SECONDS);
  const sessionTtlSeconds = wholeNumber(ttlText, 1, 10 * 365 * 24 * 3600);
  if (sessionTtlSeconds === undefined)
    return { ok: false, message: `the session lifetime must be a whole number of seconds, not "${ttlText}"` };

  const latestVersion = values["latest-version"] ?? env.DEVSERVICE_LATEST_VERSION ?? DEFAULT_LATEST_VERSION;
  if (!parseVersion(latestVersion)) return { ok: false, message: `the latest version must look like v1.2.3, not "${latestVersion}"` };

  const installerVariant = values["installer-variant"] ?? env.DEVSERVICE_INSTALLER_VARIANT ?? "signed";
  if (!isInstallerVariant(installerVariant))
    return { ok: false, message: `the installer variant must be one of ${INSTALLER_VARIANTS.join(", ")}, not "${installerVariant}"` };
  const sizeText = values["installer-size"] ?? String(DEFAULT_INSTALLER_BYTES);
  const installerBytes = wholeNumber(sizeText, 1024, 4 * 1024 * 1024 * 1024);
  if (installerBytes === undefined)
    return { ok: false, message: `the installer size must be a whole number of bytes from 1024 to 4 GiB, not "${sizeText}"` };

  const demoPassword = env.DEVSERVICE_DEMO_PASSWORD ?? DEFAULT_DEMO_PASSWORD;
  if (demoPassword.length < 6) return { ok: false, message: "DEVSERVICE_DEMO_PASSWORD must have at least 6 characters" };

  const fromEnv = (env.DEVSERVICE_ALLOWED_ORIGINS ?? "")
    .split(",")
    .map((origin) => origin.trim())
    .filter(Boolean);
  return {
    ok: true,
    options: {
      port,
      // `npm --prefix devservice start` runs in devservice/; a relative path means the caller's folder.
      dataFile: path.resolve(env.INIT_CWD ?? process.cwd(), values.data ?? DEFAULT_DATA_FILE),
      reset: values.reset ?? false,
      demoEmail: (env.DEVSERVICE_DEMO_EMAIL ?? DEFAULT_DEMO_EMAIL).trim(),
      demoPassword,
      latestVersion: latestVersion.startsWith("v") ? latestVersion : `v${latestVersion}`,
      forceUpdate: env.DEVSERVICE_FORCE_UPDATE === "1",
      installerVariant,
      installerBytes,
      sessionTtlSeconds,
      allowedOrigins: [...fromEnv, ...(values["allow-origin"] ?? [])],
    },
  };
}
