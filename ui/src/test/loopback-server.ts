// Real HTTP servers on 127.0.0.1 for the request tests: each answers through a handler, a
// "hanging" one never answers, and a closed port refuses connections.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';

export interface TestServer {
  origin: string;
  hits: { method: string; url: string; headers: IncomingMessage['headers'] }[];
  close: () => Promise<void>;
}

type Handler = (request: IncomingMessage, response: ServerResponse) => void;

export async function startServer(handler: Handler | 'hang'): Promise<TestServer> {
  const hits: TestServer['hits'] = [];
  const server: Server = createServer((request, response) => {
    hits.push({ method: request.method ?? '', url: request.url ?? '', headers: request.headers });
    if (handler !== 'hang') handler(request, response);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = (server.address() as { port: number }).port;
  return {
    origin: `http://127.0.0.1:${port}`,
    hits,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** An origin on which nothing listens (a port that was open a moment ago). */
export async function closedOrigin(): Promise<string> {
  const server = await startServer(() => undefined);
  await server.close();
  return server.origin;
}

export function reply(status: number, body: string, headers: Record<string, string> = { 'Content-Type': 'application/json' }): Handler {
  return (_request, response) => {
    response.writeHead(status, headers).end(body);
  };
}

/** Answers "METHOD /path" from a table of [status, JSON body] (404 otherwise) and keeps the
 *  JSON bodies of the requests in `bodies`. */
export function routed(routes: Record<string, [status: number, body: unknown]>, bodies: unknown[]): Handler {
  return (request, response) => {
    let text = '';
    request.on('data', (chunk) => (text += String(chunk)));
    request.on('end', () => {
      if (text) bodies.push(JSON.parse(text));
      const path = new URL(request.url ?? '/', 'http://x').pathname;
      const [status, body] = routes[`${request.method} ${path}`] ?? [404, { code: 404, message: 'not found' }];
      response.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
    });
  };
}
