// The file name an installer is saved under: the last part of its address, else a name made
// from the version for the platform.

export function installerName(downloadUrl: string, latestVersion: string, isMac: boolean): string {
  const last = downloadUrl.slice(downloadUrl.lastIndexOf('/') + 1);
  if (last !== '') return last;
  return isMac ? `Zarvo-AI-${latestVersion}-arm64.dmg` : `Zarvo-AI-Setup-${latestVersion}.exe`;
}
