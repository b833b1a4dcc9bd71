// Command-line flags and environment settings of the service, with their defaults.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { parseVersion } from "./domain/releases.ts";

export const DEFAULT_PORT = 8787;
export const DEFAULT_DEMO_EMAIL = "demo@example.com";
export const DEFAULT_DEMO_PASSWORD = "zarvo-demo-2026";
export const DEFAULT_LATEST_VERSION = "v1.0.26";
const DEFAULT_SESSION_TTL_SECONDS = 30 * 24 * 3600;
const PACKAGE_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const DEFAULT_DATA_FILE = path.join(PACKAGE_ROOT, ".data", "state.json");

export const USAGE = `usage: npm start -- [--port PORT] [--data FILE] [--reset] [--latest-version vX.Y.Z]
                    [--session-ttl SECONDS] [--allow-origin ORIGIN]...

  --port PORT           port on 127.0.0.1 (default ${DEFAULT_PORT}; 0 picks a free one)
  --data FILE           state file (default devservice/.data/state.json)
  --reset               replace the state file with a freshly seeded one
  --latest-version V    newest desktop release the version check announces (default ${DEFAULT_LATEST_VERSION})
  --session-ttl SECONDS lifetime of a sign-in token (default ${DEFAULT_SESSION_TTL_SECONDS})
  --allow-origin ORIGIN one more browser origin allowed by CORS (repeatable)

environment: DEVSERVICE_DEMO_EMAIL, DEVSERVICE_DEMO_PASSWORD (used when seeding),
DEVSERVICE_LATEST_VERSION, DEVSERVICE_FORCE_UPDATE=1, DEVSERVICE_SESSION_TTL_SECONDS,
DEVSERVICE_ALLOWED_ORIGINS (comma-separated)`;

export interface Options {
  port: number;
  dataFile: string;
  reset: boolean;
  demoEmail: string;
  demoPassword: string;
  latestVersion: string;
  forceUpdate: boolean;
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
  if (sessionTtlSeconds === undefined) return { ok: false, message: `the session lifetime must be a whole number of seconds, not "${ttlText}"` };

  const latestVersion = values["latest-version"] ?? env.DEVSERVICE_LATEST_VERSION ?? DEFAULT_LATEST_VERSION;
  if (!parseVersion(latestVersion)) return { ok: false, message: `the latest version must look like v1.2.3, not "${latestVersion}"` };

  const demoPassword = env.DEVSERVICE_DEMO_PASSWORD ?? DEFAULT_DEMO_PASSWORD;
  if (demoPassword.length < 6) return { ok: false, message: "DEVSERVICE_DEMO_PASSWORD must have at least 6 characters" };

  const fromEnv = (env.DEVSERVICE_ALLOWED_ORIGINS ?? "").split(",").map((origin) => origin.trim()).filter(Boolean);
  return {
    ok: true,
    options: {
      port,
      dataFile: path.resolve(values.data ?? DEFAULT_DATA_FILE),
      reset: values.reset ?? false,
      demoEmail: (env.DEVSERVICE_DEMO_EMAIL ?? DEFAULT_DEMO_EMAIL).trim(),
      demoPassword,
      latestVersion: latestVersion.startsWith("v") ? latestVersion : `v${latestVersion}`,
      forceUpdate: env.DEVSERVICE_FORCE_UPDATE === "1",
      sessionTtlSeconds,
      allowedOrigins: [...fromEnv, ...(values["allow-origin"] ?? [])],
    },
  };
}
