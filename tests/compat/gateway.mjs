// A loopback stand-in of the relay's model gateway that records every request (method,
// path, bearer key, JSON body) and answers the two wire forms the clients speak with a
// short streamed reply: the Responses API (Codex) and Chat Completions (OpenCode).
import http from "node:http";

const REPLY_TEXT = "compat-ok";

function sse(res, events) {
  res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache" });
  for (const event of events) {
    if (event.event) res.write(`event: ${event.event}\n`);
    res.write(`data: ${typeof event.data === "string" ? event.data : JSON.stringify(event.data)}\n\n`);
  }
  res.end();
}

function answerResponses(res, model) {
  const response = { id: "resp_compat", object: "response", model, status: "in_progress", output: [] };
  const item = {
    type: "message",
    id: "msg_compat",
    role: "assistant",
    status: "completed",
    content: [{ type: "output_text", text: REPLY_TEXT, annotations: [] }],
  };
  const usage = {
    input_tokens: 1,
    input_tokens_details: { cached_tokens: 0 },
    output_tokens: 1,
    output_tokens_details: { reasoning_tokens: 0 },
    total_tokens: 2,
  };
  sse(res, [
    { event: "response.created", data: { type: "response.created", response } },
    { event: "response.output_item.added", data: { type: "response.output_item.added", output_index: 0, item } },
    { event: "response.output_item.done", data: { type: "response.output_item.done", output_index: 0, item } },
    {
      event: "response.completed",
      data: { type: "response.completed", response: { ...response, status: "completed", output: [item], usage } },
    },
  ]);
}

function answerChat(res, model) {
  const chunk = (delta, finish) => ({
    id: "chatcmpl-compat",
    object: "chat.completion.chunk",
    created: Math.floor(Date.now() / 1000),
    model,
    choices: [{ index: 0, delta, finish_reason: finish }],
  });
  sse(res, [
    { data: chunk({ role: "assistant", content: REPLY_TEXT }, null) },
    { data: { ...chunk({}, "stop"), usage: { prompt_tokens: 1, completion_tokens: 1, total_tokens: 2 } } },
    { data: "[DONE]" },
  ]);
}

export async function startGateway() {
  const requests = [];
  const server = http.createServer((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (part) => (body += part));
    req.on("end", () => {
      let json = null;
      try {
        json = body ? JSON.parse(body) : null;
      } catch {
        json = null;
      }
      const auth = req.headers.authorization ?? "";
      const path = new URL(req.url, "http://gateway").pathname;
      requests.push({ method: req.method, path, bearer: auth.replace(/^Bearer /, ""), body: json });
      const model = json?.model ?? "";
      if (req.method === "POST" && path.endsWith("/responses")) return answerResponses(res, model);
      if (req.method === "POST" && path.endsWith("/chat/completions")) return answerChat(res, model);
      if (req.method === "GET" && path.endsWith("/models")) {
        res.writeHead(200, { "content-type": "application/json" });
        return res.end(JSON.stringify({ object: "list", data: [] }));
      }
      res.writeHead(404, { "content-type": "application/json" });
      res.end(JSON.stringify({ error: { message: "not here" } }));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    baseUrl: `http://127.0.0.1:${port}/v1`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
