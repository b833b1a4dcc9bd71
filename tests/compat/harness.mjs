// What every compatibility test needs: the program under test, throw-away homes, a run of a
// real client in one of them with a clean environment, the injection through `zarvo-ai
// invoke`, and the loopback recording gateway the clients talk to.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startGateway } from "./gateway.mjs";

export const here = path.dirname(fileURLToPath(import.meta.url));
export const executable = process.env.ZARVO_EXECUTABLE;
export const API_KEY = "sk-compat-7f3a";
export const MODELS = [
  { id: "gpt-6-sol", name: "GPT-6 Sol" },
  { id: "gpt-6-luna", name: "GPT-6 Luna" },
];

const homes = [];
export const gateway = {};
before(async () => {
  assert.ok(executable, "ZARVO_EXECUTABLE names the program under test");
  Object.assign(gateway, await startGateway());
});
after(async () => {
  await gateway.close?.();
  for (const home of homes) fs.rmSync(home, { recursive: true, force: true });
});

export function freshHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "zarvo-compat-"));
  homes.push(home);
  return home;
}

// Runs `file` in `home` with only the variables a desktop session would give it; `pathFirst`
// goes before PATH (a client that needs its own Node).
export function run(file, args, { home, cwd, timeout = 90_000, pathFirst } = {}) {
  const env = {
    PATH: pathFirst ? `${pathFirst}${path.delimiter}${process.env.PATH}` : process.env.PATH,
    HOME: home,
    LANG: "C.UTF-8",
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_DATA_HOME: path.join(home, ".local", "share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_STATE_HOME: path.join(home, ".local", "state"),
  };
  return new Promise((resolve) => {
    const child = execFile(file, args, { env, cwd: cwd ?? home, timeout, maxBuffer: 32 << 20 }, (error, stdout, stderr) =>
      resolve({ status: error ? (error.code ?? 1) : 0, stdout, stderr }),
    );
    child.stdin.end();  // non-interactive: the prompt is the argument, standard input is empty
  });
}

export async function invoke(home, command, args) {
  const result = await run(executable, ["invoke", command, JSON.stringify(args)], { home, timeout: 60_000 });
  assert.equal(result.status, 0, `${command} failed: ${result.stderr}`);
  return JSON.parse(result.stdout);
}

export function inject(home, clientId) {
  return invoke(home, "inject_client_configuration", {
    clientId,
    gatewayUrl: gateway.baseUrl,
    apiKey: API_KEY,
    brandId: "zarvo-ai",
    brandName: "Zarvo AI",
    models: MODELS,
  });
}

// The model requests made since `mark`, to the given path ending.
export function requestsSince(mark, ending) {
  return gateway.requests.slice(mark).filter((r) => r.method === "POST" && r.path.endsWith(ending));
}

export function describe(result) {
  return `exit ${result.status}\nstdout: ${result.stdout.slice(-2000)}\nstderr: ${result.stderr.slice(-4000)}`;
}
