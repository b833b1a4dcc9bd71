// Entry of the local relay stand-in: reads the options, opens (or seeds) the state file, listens
// on 127.0.0.1 and announces the address on one line. SIGTERM and SIGINT close it cleanly.
import fs from "node:fs";
import type { AddressInfo } from "node:net";
import { generateSigningKey } from "./domain/installer-image.ts";
import { DEFAULT_PORTAL } from "./domain/portal.ts";
import { hashPassword } from "./domain/passwords.ts";
import type { ServiceContext } from "./http/context.ts";
import { parseOptions, USAGE } from "./options.ts";
import { buildServer } from "./server.ts";
import { FileStore } from "./store/file-store.ts";
import { seedState } from "./store/seed.ts";

const HOST = "127.0.0.1";

const RELEASE_NOTES = "1. 新增 Hermes 与 OpenClaw 一键配置\n2. 优化海外长连接加速调度算法\n3. 修复托盘休眠后自动重连";

async function main(): Promise<number> {
  const parsed = parseOptions(process.argv.slice(2), process.env);
  if (parsed.ok === "help") {
    process.stdout.write(USAGE + "\n");
    return 0;
  }
  if (!parsed.ok) {
    process.stderr.write(`devservice: ${parsed.message}\n${USAGE}\n`);
    return 2;
  }
  const options = parsed.options;

  // Hashing costs time on purpose; only a new state file needs the demo password's hash.
  const seeding = options.reset || !fs.existsSync(options.dataFile);
  const passwordHash = seeding ? await hashPassword(options.demoPassword) : "";
  const opened = FileStore.open(options.dataFile, () => seedState({ email: options.demoEmail, passwordHash }, Date.now()), options.reset);
  if (!opened.ok) {
    process.stderr.write(`devservice: ${opened.message}\n`);
    return 1;
  }

  let origin = `http://${HOST}:${options.port}`;
  const context: ServiceContext = {
    store: opened.store,
    settings: {
      sessionTtlMs: options.sessionTtlSeconds * 1000,
      allowedOrigins: options.allowedOrigins,
      portal: DEFAULT_PORTAL,
      release: {
        latestVersion: options.latestVersion,
        forceUpdate: options.forceUpdate,
        changelog: RELEASE_NOTES,
        fileSizeBytes: options.installerBytes,
        signingKey: generateSigningKey(),
        installerVariant: options.installerVariant,
      },
    },
    now: () => Date.now(),
    origin: () => origin,
  };

  const app = await buildServer(context);
  try {
    await app.listen({ host: HOST, port: options.port });
  } catch (error) {
    process.stderr.write(
      `devservice: cannot listen on ${HOST}:${options.port}: ${error instanceof Error ? error.message : String(error)}\n`,
    );
    return 1;
  }
  const address = app.server.address() as AddressInfo;
  origin = `http://${HOST}:${address.port}`;
  process.stdout.write(`devservice listening on ${origin}\n`);
  // The desktop program of a test trusts this key through its development-build variable.
  process.stdout.write(`devservice installer key ${context.settings.release.signingKey.publicHex}\n`);

  await new Promise<void>((resolve) => {
    const stop = () => {
      process.off("SIGTERM", stop);
      process.off("SIGINT", stop);
      resolve();
    };
    process.on("SIGTERM", stop);
    process.on("SIGINT", stop);
  });
  await app.close();
  return 0;
}

process.exitCode = await main();
