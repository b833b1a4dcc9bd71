// Global set-up: the built page on a static server and the relay stand-in, both on loopback.
// Their addresses reach the tests through the environment; the returned function stops both.
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevservice } from './devservice';
import { startStaticServer } from './static-server';

export default async function globalSetup() {
  const dist = resolve(process.env.ZARVO_UI_DIST ?? resolve(fileURLToPath(new URL('../../../dist', import.meta.url))));
  if (!existsSync(resolve(dist, 'index.html'))) throw new Error(`built page not found in ${dist}; run the build first`);
  const page = await startStaticServer(dist);
  const service = await startDevservice();
  process.env.ZARVO_E2E_PAGE_URL = page.url;
  process.env.ZARVO_E2E_SERVICE = service.origin;
  return async () => {
    await service.stop();
    await new Promise<void>((done) => page.server.close(() => done()));
  };
}
