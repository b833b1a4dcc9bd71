// The program's version, read from the project() line of the root CMakeLists.txt, where the
// core takes it as well: the page's build and tests define it as a constant, and the browser
// flows' relay stand-in reports it as the latest release.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

/** The VERSION argument of the first project() call in a CMake text; null without one. A
 *  command name is case-insensitive in CMake, its VERSION keyword is not. */
export function versionOfCMakeProject(cmakeText: string): string | null {
  const call = /^[ \t]*project[ \t]*\(([^)]*)\)/im.exec(cmakeText);
  const version = call && /(?:^|\s)VERSION\s+(\d+(?:\.\d+){0,3})(?=\s|$)/.exec(call[1]!);
  return version ? version[1]! : null;
}

/** The project's version. Throws (failing the build or the test run) when the root
 *  CMakeLists.txt states none, or when ui/package.json states another one. */
export function projectVersion(): string {
  const rootCMakeLists = fileURLToPath(new URL('../CMakeLists.txt', import.meta.url));
  const packageJson = fileURLToPath(new URL('./package.json', import.meta.url));
  const version = versionOfCMakeProject(readFileSync(rootCMakeLists, 'utf8'));
  if (!version) throw new Error(`${rootCMakeLists}: no project(... VERSION x.y.z ...) call`);
  const packageVersion = (JSON.parse(readFileSync(packageJson, 'utf8')) as { version?: unknown }).version;
  if (packageVersion !== version) {
    throw new Error(`${packageJson} states version ${String(packageVersion)}, the project ${version}: make them agree`);
  }
  return version;
}
