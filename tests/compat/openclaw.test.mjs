// Compatibility with the real OpenClaw: it needs a newer Node than Debian ships, so it runs on
// the pinned Node of node24/. Our file in a clean home validates without warnings, a one-shot
// local model turn reaches our gateway with our key and first model, and a file the user
// wrote by hand in JSON5 keeps its gateway section through our injection and still validates.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { API_KEY, MODELS, describe, freshHome, gateway, here, inject, requestsSince, run } from "./harness.mjs";

const nodeBin = path.join(here, "node24", "node_modules", ".bin");
const openclaw = path.join(here, "openclaw", "node_modules", ".bin", "openclaw");

function runOpenClaw(home, args) {
  return run(openclaw, args, { home, pathFirst: nodeBin, timeout: 180_000 });
}

async function validate(home) {
  const result = await runOpenClaw(home, ["config", "validate", "--json"]);
  assert.equal(result.status, 0, describe(result));
  return JSON.parse(result.stdout);
}

test("our file in a clean home validates with no warnings", async () => {
  const home = freshHome();
  await inject(home, "clawbot");
  const verdict = await validate(home);
  assert.equal(verdict.valid, true, JSON.stringify(verdict));
  assert.deepEqual(verdict.warnings, []);
  assert.equal(fs.statSync(path.join(home, ".openclaw")).mode & 0o777, 0o700);
});

test("a local model turn goes to our gateway with our key and the plan's first model", async () => {
  const home = freshHome();
  await inject(home, "clawbot");
  const mark = gateway.requests.length;
  const result = await runOpenClaw(home, ["infer", "model", "run", "--local", "--prompt", "say hello", "--json"]);
  const sent = requestsSince(mark, "/chat/completions");
  assert.ok(sent.length > 0, `OpenClaw made no request to the gateway: ${describe(result)}`);
  assert.equal(sent[0].path, "/v1/chat/completions");
  assert.equal(sent[0].bearer, API_KEY);
  assert.equal(sent[0].body?.model, MODELS[0].id);
  assert.equal(result.status, 0, describe(result));
  assert.equal(JSON.parse(result.stdout).outputs?.[0]?.text, "compat-ok");
});

test("a hand-written JSON5 file keeps its gateway section and still validates", async () => {
  const home = freshHome();
  const file = path.join(home, ".openclaw", "openclaw.json");
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  fs.writeFileSync(
    file,
    [
      "// My OpenClaw, written by hand.",
      "{",
      "  gateway: {",
      "    mode: 'local', // the gateway runs here",
      "    port: 18789,",
      "    bind: 'loopback',",
      "  },",
      "  /* where the agents work */",
      "  agents: { defaults: { workspace: '~/claw-work', }, },",
      "}",
      "",
    ].join("\n"),
  );
  assert.equal((await validate(home)).valid, true, "the hand-written file is valid to OpenClaw itself");

  await inject(home, "clawbot");
  const written = JSON.parse(fs.readFileSync(file, "utf8"));
  assert.deepEqual(written.gateway, { mode: "local", port: 18789, bind: "loopback" });
  assert.equal(written.agents.defaults.workspace, "~/claw-work");
  assert.equal(written.agents.defaults.model, `zarvo_ai/${MODELS[0].id}`);
  const verdict = await validate(home);
  assert.equal(verdict.valid, true, JSON.stringify(verdict));
  assert.deepEqual(verdict.warnings, []);
});
