// Keeps the service's state in one JSON file. Every change is written to a temporary file in
// the same folder, flushed and renamed over the old one, so a crash leaves either the old or the
// new state, never a torn file. A write that fails rolls the in-memory state back.
import fs from "node:fs";
import path from "node:path";
import { STATE_SCHEMA, type State } from "./state.ts";

export type LoadResult = { ok: true; store: FileStore; seeded: boolean } | { ok: false; message: string };

export class FileStore {
  #file: string;
  #state: State;
  #lastWritten: string;

  private constructor(file: string, state: State, written: string) {
    this.#file = file;
    this.#state = state;
    this.#lastWritten = written;
  }

  get state(): State {
    return this.#state;
  }

  get file(): string {
    return this.#file;
  }

  // Opens the file, or creates it from `seed` when it does not exist (or when `reset` is set).
  // A file that exists but cannot be read is reported, never overwritten.
  static open(file: string, seed: () => State, reset = false): LoadResult {
    const absolute = path.resolve(file);
    try {
      fs.mkdirSync(path.dirname(absolute), { recursive: true });
    } catch (error) {
      return { ok: false, message: `cannot create the folder of ${absolute}: ${describe(error)}` };
    }

    if (!reset && fs.existsSync(absolute)) {
      let text: string;
      try {
        text = fs.readFileSync(absolute, "utf8");
      } catch (error) {
        return { ok: false, message: `cannot read ${absolute}: ${describe(error)}` };
      }
      const parsed = parseState(text);
      if (!parsed.ok) {
        return { ok: false, message: `${absolute} is not a state file of this service (${parsed.message}); start with --reset to replace it` };
      }
      return { ok: true, store: new FileStore(absolute, parsed.state, text), seeded: false };
    }

    const state = seed();
    const text = serialize(state);
    const written = writeAtomically(absolute, text);
    if (!written.ok) return written;
    return { ok: true, store: new FileStore(absolute, state, text), seeded: true };
  }

  // Applies a change and writes it through. When the write fails, the change is undone and the
  // failure is returned instead of the change's value.
  mutate<T>(change: (state: State) => T): { ok: true; value: T } | { ok: false; message: string } {
    const value = change(this.#state);
    const text = serialize(this.#state);
    if (text === this.#lastWritten) return { ok: true, value };
    const written = writeAtomically(this.#file, text);
    if (!written.ok) {
      this.#state = JSON.parse(this.#lastWritten) as State;
      return written;
    }
    this.#lastWritten = text;
    return { ok: true, value };
  }
}

function serialize(state: State): string {
  return JSON.stringify(state, null, 2) + "\n";
}

function parseState(text: string): { ok: true; state: State } | { ok: false; message: string } {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    return { ok: false, message: describe(error) };
  }
  if (typeof value !== "object" || value === null) return { ok: false, message: "not a JSON object" };
  const candidate = value as Partial<State>;
  if (candidate.schema !== STATE_SCHEMA) return { ok: false, message: `schema ${String(candidate.schema)}, expected ${STATE_SCHEMA}` };
  const lists: (keyof State)[] = ["users", "sessions", "subscriptions", "orders", "codes", "plans", "notifications", "exchange_rates"];
  for (const key of lists) {
    if (!Array.isArray(candidate[key])) return { ok: false, message: `"${key}" is missing` };
  }
  return { ok: true, state: candidate as State };
}

function writeAtomically(file: string, text: string): { ok: true } | { ok: false; message: string } {
  const temporary = `${file}.${process.pid}.tmp`;
  try {
    const fd = fs.openSync(temporary, "w", 0o600);
    try {
      fs.writeFileSync(fd, text);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(temporary, file);
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    return { ok: false, message: `cannot write ${file}: ${describe(error)}` };
  }
  // The rename is durable only once the folder itself is flushed; not every file system allows it.
  try {
    const dir = fs.openSync(path.dirname(file), "r");
    try {
      fs.fsyncSync(dir);
    } finally {
      fs.closeSync(dir);
    }
  } catch {
    // Best effort.
  }
  return { ok: true };
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
