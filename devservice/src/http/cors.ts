// Which pages may call the service from a browser. The desktop shell serves the page from its
// own URI scheme, and browser tests serve it from a loopback port; ordinary web sites on
// http(s) hosts other than loopback are refused, so a page on the internet cannot use a signed-in
// token against this service.
const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);

export function isAllowedOrigin(origin: string, extra: readonly string[]): boolean {
  if (extra.includes(origin)) return true;
  let url: URL;
  try {
    url = new URL(origin);
  } catch {
    return false;
  }
  if (url.protocol === "http:" || url.protocol === "https:") return LOOPBACK_HOSTS.has(url.hostname);
  // A custom scheme of a desktop shell (e.g. "zarvo://app"); never the opaque "null" origin of
  // sandboxed frames and files, nor the schemes any web page can produce.
  return !["file:", "data:", "blob:", "about:", "javascript:", "ws:", "wss:", "ftp:"].includes(url.protocol) && /^[a-z][a-z0-9+.-]*:$/.test(url.protocol);
}
