// The desktop program's version check: compares the caller's version with the latest release
// (a setting of this service) and names the installer to download for its platform.
import { failure, success, type Outcome } from "../http/envelope.ts";
import type { InstallerVariant, SigningKey } from "./installer-image.ts";

export const ReleaseMessages = {
  platformInvalid: "platform 只能是 macos、windows 或 linux",
  versionInvalid: "current_version 格式应为 v1.2.3",
} as const;

export interface ReleaseSettings {
  latestVersion: string; // "v1.0.27"
  forceUpdate: boolean;
  changelog: string;
  fileSizeBytes: number;
  /** Signs the served installer; its public half is announced at start-up. */
  signingKey: SigningKey;
  /** How the installer is served unless a request names another variant. */
  installerVariant: InstallerVariant;
}

const PLATFORMS = ["macos", "windows", "linux"] as const;
type Platform = (typeof PLATFORMS)[number];

export function parseVersion(text: string): number[] | undefined {
  const match = /^v?(\d{1,6})(?:\.(\d{1,6}))?(?:\.(\d{1,6}))?$/i.exec(text.trim());
  if (!match) return undefined;
  return [Number(match[1]), Number(match[2] ?? 0), Number(match[3] ?? 0)];
}

function compareVersions(a: number[], b: number[]): number {
  for (let i = 0; i < 3; i += 1) {
    const difference = (a[i] ?? 0) - (b[i] ?? 0);
    if (difference !== 0) return difference;
  }
  return 0;
}

export function installerName(platform: Platform, version: string): string {
  const bare = version.replace(/^v/i, "");
  if (platform === "macos") return `Zarvo-AI-${bare}-arm64.dmg`;
  if (platform === "windows") return `Zarvo-AI-Setup-${bare}.exe`;
  return `Zarvo-AI-${bare}-x86_64.AppImage`;
}

export function checkVersion(settings: ReleaseSettings, query: Record<string, unknown>, origin: string): Outcome<Record<string, unknown>> {
  const platform = (query.platform === undefined || query.platform === "" ? "macos" : query.platform) as Platform;
  if (!PLATFORMS.includes(platform)) return failure(400, ReleaseMessages.platformInvalid);
  const currentText = typeof query.current_version === "string" ? query.current_version.trim() : "";
  const current = currentText === "" ? [0, 0, 0] : parseVersion(currentText);
  if (!current) return failure(400, ReleaseMessages.versionInvalid);
  const latest = parseVersion(settings.latestVersion) ?? [0, 0, 0];
  const hasUpdate = compareVersions(latest, current) > 0;
  return success({
    hasUpdate,
    forceUpdate: hasUpdate && settings.forceUpdate,
    latestVersion: settings.latestVersion,
    currentVersion: currentText,
    downloadUrl: `${origin}/downloads/${installerName(platform, settings.latestVersion)}`,
    fileSizeBytes: settings.fileSizeBytes,
    changelog: settings.changelog,
    platform,
  });
}
