// Starts the real service as a child process on a free loopback port with its own state file,
// and offers a small client for its JSON API. Every test file stops what it started.
import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";

const PACKAGE_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const START_TIMEOUT_MS = 30_000;

export const DEMO = { email: "demo@example.com", password: "zarvo-demo-2026" } as const;

export interface Envelope<T = any> {
  code: number;
  message: string;
  data: T;
}

export interface ApiReply<T = any> {
  status: number;
  headers: Headers;
  body: Envelope<T>;
}

export interface RequestOptions {
  method?: string;
  body?: unknown;
  token?: string;
  headers?: Record<string, string>;
}

export class RunningService {
  readonly origin: string;
  /** The public key of this run's installer signatures, 64 hex digits. */
  readonly installerKey: string;
  readonly #child: ChildProcess;
  readonly #exited: Promise<number | null>;

  constructor(origin: string, installerKey: string, child: ChildProcess, exited: Promise<number | null>) {
    this.origin = origin;
    this.installerKey = installerKey;
    this.#child = child;
    this.#exited = exited;
  }

  async api<T = any>(pathAndQuery: string, options: RequestOptions = {}): Promise<ApiReply<T>> {
    const headers: Record<string, string> = { "Content-Type": "application/json", ...options.headers };
    if (options.token !== undefined) headers.Authorization = `Bearer ${options.token}`;
    const response = await fetch(this.origin + pathAndQuery, {
      method: options.method ?? (options.body === undefined ? "GET" : "POST"),
      headers,
      body: options.body === undefined ? undefined : typeof options.body === "string" ? options.body : JSON.stringify(options.body),
      signal: AbortSignal.timeout(15_000),
    });
    return { status: response.status, headers: response.headers, body: (await response.json()) as Envelope<T> };
  }

  async login(email: string = DEMO.email, password: string = DEMO.password): Promise<string> {
    const reply = await this.api<{ token: string }>("/api/v1/auth/login", { body: { email, password } });
    if (reply.status !== 200) throw new Error(`login failed: ${JSON.stringify(reply.body)}`);
    return reply.body.data.token;
  }

  // SIGTERM, then the exit status.
  async stop(): Promise<number | null> {
    if (this.#child.exitCode === null && this.#child.signalCode === null) this.#child.kill("SIGTERM");
    return this.#exited;
  }
}

// Folders of state files, removed when the test process ends (the services are stopped by then).
const temporaryFolders: string[] = [];
process.once("exit", () => {
  for (const folder of temporaryFolders) fs.rmSync(folder, { recursive: true, force: true });
});

export function temporaryDataFile(): string {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "devservice-test-"));
  temporaryFolders.push(folder);
  return path.join(folder, "state.json");
}

export interface StartOptions {
  dataFile?: string;
  args?: string[];
  env?: Record<string, string>;
}

export type StartResult = { ok: true; service: RunningService } | { ok: false; status: number | null; stderr: string };

// Starts the service; resolves once it has printed its address (or has exited without it).
export function launch(options: StartOptions = {}): Promise<StartResult> {
  const dataFile = options.dataFile ?? temporaryDataFile();
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", "--port", "0", "--data", dataFile, ...(options.args ?? [])], {
    cwd: PACKAGE_ROOT,
    env: { ...process.env, ...options.env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const exited = new Promise<number | null>((resolve) => child.once("exit", (code) => resolve(code)));
  let stdout = "";
  let stderr = "";
  child.stderr.setEncoding("utf8").on("data", (chunk: string) => (stderr += chunk));

  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      resolve({ ok: false, status: null, stderr: `${stderr}\n(no address within ${START_TIMEOUT_MS} ms)` });
    }, START_TIMEOUT_MS);
    child.stdout.setEncoding("utf8").on("data", (chunk: string) => {
      stdout += chunk;
      const match = /^devservice listening on (http:\/\/127\.0\.0\.1:\d+)\n/m.exec(stdout);
      const key = /^devservice installer key ([0-9a-f]{64})\n/m.exec(stdout);
      if (match?.[1] && key?.[1]) {
        clearTimeout(timer);
        resolve({ ok: true, service: new RunningService(match[1], key[1], child, exited) });
      }
    });
    void exited.then((status) => {
      clearTimeout(timer);
      resolve({ ok: false, status, stderr });
    });
  });
}

export async function start(options: StartOptions = {}): Promise<RunningService> {
  const result = await launch(options);
  if (!result.ok) throw new Error(`devservice did not start (status ${result.status}): ${result.stderr}`);
  return result.service;
}

// The service of one test file: started before its tests (the demo account signed in,
// then `whenStarted` run for the file's own set-up), stopped after them. Its members may
// be used only inside tests and hooks.
export interface ServiceUnderTest {
  readonly origin: string;
  readonly token: string; // the demo account's
  readonly installerKey: string;
  api: RunningService["api"];
  login: RunningService["login"];
}

export function useService(options: StartOptions = {}, whenStarted?: (service: ServiceUnderTest) => Promise<void>): ServiceUnderTest {
  let running: RunningService | undefined;
  let token: string | undefined;
  before(async () => {
    running = await start(options);
    token = await running.login();
    await whenStarted?.(handle);
  });
  after(async () => {
    await running?.stop();
  });
  const current = (): RunningService => {
    if (!running) throw new Error("the service is used outside of a test");
    return running;
  };
  const handle: ServiceUnderTest = {
    get origin() {
      return current().origin;
    },
    get token() {
      if (token === undefined) throw new Error("the service is used outside of a test");
      return token;
    },
    get installerKey() {
      return current().installerKey;
    },
    api: (pathAndQuery, options) => current().api(pathAndQuery, options),
    login: (email, password) => current().login(email, password),
  };
  return handle;
}
