// What every route needs: the store, the settings, the clock and this service's own origin
// (known only once it listens, since --port 0 picks the port).
import type { FileStore } from "../store/file-store.ts";
import type { PortalSettings } from "../domain/portal.ts";
import type { ReleaseSettings } from "../domain/releases.ts";

export interface ServiceSettings {
  sessionTtlMs: number;
  allowedOrigins: string[];
  portal: PortalSettings;
  release: ReleaseSettings;
}

export interface ServiceContext {
  store: FileStore;
  settings: ServiceSettings;
  now: () => number;
  origin: () => string;
}
