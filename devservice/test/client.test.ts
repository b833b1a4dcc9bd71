// Notifications, the heartbeat, the portal configuration with the pages it points at, and the
// version check with its download.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { describe, test } from "node:test";
import { useService } from "./support/service.ts";

const service = useService({ args: ["--latest-version", "v1.0.27"] });

const notifications = async (withToken = service.token) => (await service.api("/api/v1/client/notifications", { token: withToken })).body.data;
const mark = (body: unknown, withToken = service.token) => service.api("/api/v1/client/notifications", { body, token: withToken });

describe("notifications", () => {
  test("five announcements, newest first, exactly one popup, all unread at first", async () => {
    const data = await notifications();
    assert.equal(data.notifications.length, 5);
    assert.equal(data.unread_count, 5);
    assert.equal(data.has_unread_popup, true);
    assert.equal(data.notifications.filter((item: any) => item.popup).length, 1);
    const types = new Set(data.notifications.map((item: any) => item.type));
    assert.deepEqual([...types].sort(), ["activity", "emergency", "feature", "maintenance", "system"]);
    const stamps = data.notifications.map((item: any) => item.created_at);
    assert.deepEqual(stamps, [...stamps].sort((a: number, b: number) => b - a));
    for (const key of ["id", "title", "content", "type", "popup", "publisher_name", "created_at", "is_read", "priority", "target_type", "is_published", "updated_at", "read_count"]) {
      assert.ok(key in data.notifications[0], key);
    }
  });

  test("read marks are per account: one by id, then all", async () => {
    const other = (await service.api("/api/v1/auth/register", { body: { email: "reader@example.com", password: "reader-pass" } })).body.data.token;
    const popup = (await notifications(other)).notifications.find((item: any) => item.popup);
    const reply = await mark({ id: popup.id }, other);
    assert.deepEqual(reply.body.data, { marked: 1, unread_count: 4 });
    const after = await notifications(other);
    assert.equal(after.has_unread_popup, false);
    assert.equal(after.notifications.find((item: any) => item.id === popup.id).is_read, true);
    assert.equal((await notifications()).unread_count, 5, "the demo account's marks are its own");

    assert.deepEqual((await mark({ all: true }, other)).body.data, { marked: 4, unread_count: 0 });
    assert.equal((await notifications(other)).notifications.every((item: any) => item.is_read), true);
  });

  test("refuses an unknown id and a request naming nothing", async () => {
    const unknown = await mark({ id: "ntf_nope" });
    assert.deepEqual([unknown.status, unknown.body.message], [404, "通知不存在"]);
    const empty = await mark({});
    assert.deepEqual([empty.status, empty.body.message], [400, "请提供通知编号 id，或 all = true"]);
  });
});

describe("portal configuration", () => {
  test("brand, loopback gateway, pages and contacts, all served here", async () => {
    const reply = await service.api(`/api/v1/portal/config?_t=${Date.now()}`);
    const config = reply.body.data;
    assert.equal(config.brand_name, "Zarvo AI");
    assert.equal(config.company_name, "Zarvo AI Cloud");
    assert.equal(config.api_base_url, `${service.origin}/v1`);
    for (const channel of ["qq_group", "qq_number", "wechat_id", "wechat_group", "telegram", "telegram_group"]) {
      const entry = config.contacts[channel];
      assert.deepEqual(Object.keys(entry).sort(), ["enabled", "link", "number", "qrcode_url", "tip", "title"], channel);
      assert.ok(entry.number || entry.qrcode_url, channel);
    }
    assert.match(config.contacts.email, /@/);
    assert.equal(config.contacts.live_chat.enabled, true);

    const served: [string, RegExp][] = [
      [config.logo_light_url, /^image\/svg\+xml/],
      [config.support_wechat_qr, /^image\/svg\+xml/],
      [config.contacts.wechat_group.qrcode_url, /^image\/svg\+xml/],
      [config.terms_url, /^text\/html/],
      [config.privacy_url, /^text\/html/],
      [`${config.contacts.live_chat.imx_standalone_url}?externalUserId=usr_1#externalUserId=usr_1`, /^text\/html/],
    ];
    for (const [url, type] of served) {
      assert.ok(url.startsWith(service.origin), url);
      const response = await fetch(url);
      assert.equal(response.status, 200, url);
      assert.match(response.headers.get("content-type") ?? "", type, url);
      const text = await response.text();
      assert.ok(text.length > 100, url);
    }
    const terms = await (await fetch(config.terms_url)).text();
    assert.match(terms, /Zarvo AI 用户服务协议/);
    assert.match(terms, /1\. 服务范围与 5h 配额/);
  });

  test("an unknown QR channel is 404", async () => {
    assert.equal((await fetch(`${service.origin}/assets/qr/nope.svg`)).status, 404);
  });
});

describe("version check", () => {
  test("offers the newer release with a download of the announced size", async () => {
    const reply = await service.api("/api/client/app-version?current_version=v1.0.26&platform=macos");
    const data = reply.body.data;
    assert.deepEqual([data.hasUpdate, data.forceUpdate, data.latestVersion, data.currentVersion], [true, false, "v1.0.27", "v1.0.26"]);
    assert.equal(data.downloadUrl, `${service.origin}/downloads/Zarvo-AI-1.0.27-arm64.dmg`);
    assert.match(data.changelog, /\n/);
    const download = await fetch(data.downloadUrl);
    assert.equal(download.status, 200);
    assert.equal(Number(download.headers.get("content-length")), data.fileSizeBytes);
    assert.equal((await download.arrayBuffer()).byteLength, data.fileSizeBytes);
    assert.equal((await fetch(`${service.origin}/downloads/Zarvo-AI-0.0.1-arm64.dmg`)).status, 404);
  });

  // The check the desktop program makes: trailer, length, signer and Ed25519 signature.
  function verifies(image: Buffer, publicHex: string): boolean {
    const trailer = image.subarray(image.length - 112);
    if (trailer.subarray(104).toString() !== "ZARVOSG1") return false;
    const length = Number(trailer.readBigUInt64LE(96));
    if (length !== image.length - 112 || trailer.subarray(64, 96).toString("hex") !== publicHex) return false;
    const size = Buffer.alloc(8);
    size.writeBigUInt64LE(BigInt(length));
    const digest = crypto.createHash("sha512").update(image.subarray(0, length)).digest();
    const message = Buffer.concat([Buffer.from("ZARVO-AI-INSTALLER-SIGNATURE-V1"), size, digest]);
    const spki = Buffer.concat([Buffer.from("302a300506032b6570032100", "hex"), Buffer.from(publicHex, "hex")]);
    return crypto.verify(null, message, crypto.createPublicKey({ key: spki, format: "der", type: "spki" }), trailer.subarray(0, 64));
  }

  test("serves the installer signed with the announced key, and its failing variants on request", async () => {
    const data = (await service.api("/api/client/app-version?current_version=v1.0.26&platform=windows")).body.data;
    assert.equal(data.downloadUrl, `${service.origin}/downloads/Zarvo-AI-Setup-1.0.27.exe`);
    const image = Buffer.from(await (await fetch(data.downloadUrl)).arrayBuffer());
    assert.equal(image.length, data.fileSizeBytes);
    assert.ok(verifies(image, service.installerKey));

    const unsized = await fetch(`${data.downloadUrl}?variant=no-length`);
    assert.equal(unsized.headers.get("content-length"), null);
    assert.ok(Buffer.from(await unsized.arrayBuffer()).equals(image));

    const tampered = Buffer.from(await (await fetch(`${data.downloadUrl}?variant=tampered`)).arrayBuffer());
    assert.equal(tampered.length, image.length);
    assert.equal([...tampered].filter((byte, i) => byte !== image[i]).length, 1);
    assert.ok(!verifies(tampered, service.installerKey));

    const broken = await fetch(`${data.downloadUrl}?variant=broken`);
    assert.equal(Number(broken.headers.get("content-length")), image.length);
    await assert.rejects(broken.arrayBuffer());
    // A download that continues with a range gets the rest, also from the broken variant;
    // a range for another version of the file gets the whole file.
    const tag = broken.headers.get("etag")!;
    for (const variant of ["signed", "broken"]) {
      const rest = await fetch(`${data.downloadUrl}?variant=${variant}`, { headers: { range: "bytes=1000-", "if-range": tag } });
      assert.equal(rest.status, 206, variant);
      assert.equal(rest.headers.get("content-range"), `bytes 1000-${image.length - 1}/${image.length}`);
      assert.ok(Buffer.from(await rest.arrayBuffer()).equals(image.subarray(1000)), variant);
    }
    const changed = await fetch(data.downloadUrl, { headers: { range: "bytes=1000-", "if-range": '"other"' } });
    assert.equal(changed.status, 200);
    assert.equal((await changed.arrayBuffer()).byteLength, image.length);

    assert.equal((await fetch(`${data.downloadUrl}?variant=other`)).status, 400);
  });

  const cases: [string, boolean | number][] = [
    ["?current_version=v1.0.27&platform=linux", false],
    ["?current_version=V1.0.30&platform=windows", false],
    ["?current_version=1.0.9&platform=windows", true],
    ["?current_version=v1.0&platform=linux", true],
    ["?current_version=v1.0.26&platform=beos", 400],
    ["?current_version=latest&platform=linux", 400],
  ];
  for (const [query, expected] of cases) {
    test(`answers ${query}`, async () => {
      const reply = await service.api(`/api/client/app-version${query}`);
      if (typeof expected === "number") assert.equal(reply.status, expected);
      else assert.equal(reply.body.data.hasUpdate, expected);
    });
  }
});

test("the heartbeat answers signed in and signed out", async () => {
  for (const credentials of [{ token: service.token }, {}]) {
    const reply = await service.api("/api/v1/client/heartbeat", { method: "POST", headers: { "X-Client-Version": "DesktopClient-v1.0" }, ...credentials });
    assert.deepEqual([reply.status, reply.body], [200, { code: 0, message: "pong", data: null }]);
  }
});

test("the public plan list carries the fields of the store, with plans of every cycle, an enterprise plan and an add-on", async () => {
  const plans = (await service.api("/api/v1/plans")).body.data;
  assert.ok(plans.length >= 5);
  const cycles = new Set(plans.map((plan: any) => plan.billing_cycle));
  assert.deepEqual([...cycles].sort(), ["ADDON", "DAILY", "MONTHLY", "WEEKLY"]);
  assert.ok(plans.some((plan: any) => plan.plan_type === "GEEK_4H" && plan.tier === "UNLIMITED"), "an enterprise plan");
  assert.ok(plans.some((plan: any) => plan.id === "plan_day_pass") && plans.some((plan: any) => plan.id === "plan_std_4h"), "the ids the checkout grants");
  for (const plan of plans) {
    for (const key of ["id", "name", "name_en", "plan_type", "tier", "billing_cycle", "duration_days", "price", "allowed_model_ids", "features", "features_en", "description", "description_en"]) assert.ok(key in plan, `${plan.id}.${key}`);
    assert.equal(typeof plan.price, "number");
  }
});
