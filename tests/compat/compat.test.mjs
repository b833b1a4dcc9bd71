// Compatibility with the real clients: the program injects its configuration into a
// throw-away home, the pinned Codex CLI and OpenCode run non-interactively against a
// loopback recording gateway, and what they sent (path, bearer key, model) is checked.
// For Codex, a session made under another provider is relabelled by the session repair
// and resumed under ours. Offline apart from the npm registry.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { API_KEY, MODELS, describe, gateway, here, inject, invoke, requestsSince, run, freshHome } from "./harness.mjs";

const bin = (name) => path.join(here, "node_modules", ".bin", name);

// Every session file below ~/.codex/sessions.
function sessionFiles(home) {
  const root = path.join(home, ".codex", "sessions");
  if (!fs.existsSync(root)) return [];
  return fs
    .readdirSync(root, { recursive: true })
    .map((name) => path.join(root, name))
    .filter((file) => file.endsWith(".jsonl") && fs.statSync(file).isFile());
}

function firstRecord(file) {
  return JSON.parse(fs.readFileSync(file, "utf8").split("\n")[0]);
}

test("Codex sends its requests to our gateway with our key and the plan's first model", async () => {
  const home = freshHome();
  await inject(home, "codex");
  const mark = gateway.requests.length;
  const result = await run(bin("codex"), ["exec", "--skip-git-repo-check", "say hello"], { home });
  const sent = requestsSince(mark, "/responses");
  assert.ok(sent.length > 0, `Codex made no request to the gateway: ${describe(result)}`);
  assert.equal(sent[0].path, "/v1/responses");
  assert.equal(sent[0].bearer, API_KEY);
  assert.equal(sent[0].body?.model, MODELS[0].id);
  assert.equal(result.status, 0, describe(result));
});

test("a Codex session made under another provider is relabelled and resumes under ours", async () => {
  const home = freshHome();
  const codexDir = path.join(home, ".codex");
  fs.mkdirSync(codexDir, { recursive: true });
  fs.writeFileSync(
    path.join(codexDir, "config.toml"),
    [
      'model = "other-model"',
      'model_provider = "elsewhere"',
      "",
      "[model_providers.elsewhere]",
      'name = "Elsewhere"',
      `base_url = "${gateway.baseUrl}"`,
      'wire_api = "responses"',
      'experimental_bearer_token = "sk-elsewhere"',
      "",
    ].join("\n"),
  );
  const first = await run(bin("codex"), ["exec", "--skip-git-repo-check", "remember the word marigold"], { home });
  assert.equal(first.status, 0, describe(first));
  const sessions = sessionFiles(home);
  assert.equal(sessions.length, 1, "the real client made one session file");
  assert.equal(firstRecord(sessions[0]).payload.model_provider, "elsewhere");

  await inject(home, "codex");
  const outcome = await invoke(home, "repair_codex_session_visibility", { brandId: "zarvo-ai" });
  assert.equal(outcome.success, true, JSON.stringify(outcome));
  assert.equal(firstRecord(sessions[0]).payload.model_provider, "zarvo_ai");
  const stateDb = fs.readdirSync(codexDir).find((name) => /^state.*\.sqlite$/.test(name));
  assert.ok(stateDb, "the real client keeps a state database");
  const rows = await run("sqlite3", [path.join(codexDir, stateDb), "SELECT DISTINCT model_provider FROM threads"], {
    home,
  });
  assert.equal(rows.status, 0, describe(rows));
  assert.equal(rows.stdout.trim(), "zarvo_ai");

  const mark = gateway.requests.length;
  const resumed = await run(bin("codex"), ["exec", "--skip-git-repo-check", "resume", "--last", "which word?"], {
    home,
  });
  const sent = requestsSince(mark, "/responses");
  assert.ok(sent.length > 0, `the resumed session made no request: ${describe(resumed)}`);
  assert.equal(sent[0].bearer, API_KEY);
  assert.equal(sent[0].body?.model, MODELS[0].id);
  assert.ok(JSON.stringify(sent[0].body?.input).includes("marigold"), "the resumed request carries the old turn");
  assert.equal(resumed.status, 0, describe(resumed));
});

test("OpenCode sends its requests to our gateway with our key and the chosen model", async () => {
  const home = freshHome();
  await inject(home, "opencode");
  const mark = gateway.requests.length;
  const result = await run(bin("opencode"), ["run", "--model", `zarvo_ai/${MODELS[1].id}`, "say hello"], {
    home,
    timeout: 300_000,  // its first start unpacks and indexes for a while
  });
  const sent = requestsSince(mark, "/chat/completions").concat(requestsSince(mark, "/responses"));
  assert.ok(sent.length > 0, `OpenCode made no request to the gateway: ${describe(result)}`);
  assert.ok(sent[0].path.startsWith("/v1/"), sent[0].path);
  assert.equal(sent[0].bearer, API_KEY);
  assert.equal(sent[0].body?.model, MODELS[1].id);
  assert.equal(result.status, 0, describe(result));
});
