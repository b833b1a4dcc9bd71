// In-process checks of the pieces with arithmetic or failure paths that are awkward to reach
// over HTTP: quota shares, refill prices, the sliding window, and the store's rollback.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { quoteHolds, refillCostCents } from "../src/domain/subscriptions.ts";
import { remainingPercent, slidingWindow, SLIDING_WINDOW_MS, type WindowUsage } from "../src/domain/quota.ts";
import { requestsBetween } from "../src/domain/traffic.ts";
import { FileStore } from "../src/store/file-store.ts";
import { seedState } from "../src/store/seed.ts";
import type { SubscriptionRecord } from "../src/store/state.ts";
import { temporaryDataFile } from "./support/service.ts";

const usage = (consumedUsd: number, quotaUsd: number): WindowUsage => ({ from: 0, quotaCents: quotaUsd * 100, consumedMicroUsd: consumedUsd * 1e6, requests: [] });

describe("remaining share", () => {
  const cases: [string, number, number, number][] = [
    ["nothing used", 0, 8, 100],
    ["a tiny use never reads as full", 0.001, 8, 99.9],
    ["57.5 % used", 4.6, 8, 42.5],
    ["exactly all", 8, 8, 0],
    ["more than all", 9, 8, 0],
  ];
  for (const [name, consumed, quota, expected] of cases) {
    test(name, () => assert.equal(remainingPercent(usage(consumed, quota)), expected));
  }
});

describe("refill quotes", () => {
  // A month window at 87.4 % left is quoted from 87 % by the page: 25 × 13 % = $3.25 against a
  // live $3.15; at 86.6 % it is quoted from 87 % as well: $3.25 against a live $3.35.
  const cases: [string, "5h" | "week" | "month", number, number, boolean][] = [
    ["a month quote half a point short", "month", 335, 325, true],
    ["a month quote at the largest rounding plus traffic", "month", 343, 325, true],
    ["a month quote a whole point short", "month", 350, 325, false],
    ["a week quote half a point short", "week", 104, 100, true],
    ["a week quote a whole point and more short", "week", 110, 100, false],
    ["a 5-hour quote a few cents behind", "5h", 106, 100, true],
    ["a 5-hour quote far behind", "5h", 120, 100, false],
    ["a quote above the live price", "month", 300, 325, true],
  ];
  for (const [name, type, live, confirmed, holds] of cases) {
    test(name, () => assert.equal(quoteHolds(type, live, confirmed), holds));
  }
});

function demoSubscription(now: number, planId: string): SubscriptionRecord {
  const state = seedState({ email: "demo@example.com", passwordHash: "unused" }, now - 3_600_000);
  const subscription = state.subscriptions.find((candidate) => candidate.plan_id === planId);
  assert.ok(subscription);
  return subscription;
}

describe("sliding window and refills", () => {
  const now = Date.UTC(2026, 4, 20, 15, 30);

  test("only the last five hours count, and a refill starts the window afresh", () => {
    const month = demoSubscription(now, "plan_std_4h");
    const window = slidingWindow(month, now);
    assert.ok(window.requests.length > 0);
    assert.ok(window.requests.every((request) => request.timestamp >= now - SLIDING_WINDOW_MS && request.timestamp < now));
    assert.ok(window.consumedMicroUsd > 0);

    month.refilled_at["5h"] = now - 60_000;
    const refilled = slidingWindow(month, now);
    assert.ok(refilled.requests.every((request) => request.timestamp >= now - 60_000));
    assert.ok(refilled.consumedMicroUsd < window.consumedMicroUsd);
  });

  test("a refill costs the price times the missing share, $0.50 when nothing is missing", () => {
    const month = demoSubscription(now, "plan_std_4h");
    const { cents, available } = refillCostCents(month, "5h", now);
    assert.equal(cents, Math.round(2 * (100 - available)));
    month.refilled_at["5h"] = now;
    assert.deepEqual(refillCostCents(month, "5h", now), { cents: 50, available: 100 });
  });

  test("simulated traffic is the same on every draw and stays within the plan's lifetime", () => {
    const week = demoSubscription(now, "plan_week_pro");
    const first = requestsBetween(week, now - 48 * 3_600_000, now);
    const second = requestsBetween(week, now - 48 * 3_600_000, now);
    assert.deepEqual(first, second);
    assert.ok(first.length > 20);
    assert.ok(first.every((request) => request.timestamp >= week.started_at && request.timestamp < week.expires_at));
    assert.ok(first.every((request) => week.allowed_model_ids.includes(request.model)));
  });
});

describe("state file", () => {
  test("a write that fails leaves the previous state in memory and on disk", () => {
    const file = temporaryDataFile();
    const opened = FileStore.open(file, () => seedState({ email: "demo@example.com", passwordHash: "unused" }, Date.now()));
    assert.ok(opened.ok);
    const store = opened.store;
    const before = fs.readFileSync(file, "utf8");
    // A folder in place of the temporary file makes the write fail.
    fs.mkdirSync(`${file}.${process.pid}.tmp`);
    const result = store.mutate((state) => {
      state.users[0]!.balance_cents = 1;
      return "changed";
    });
    assert.equal(result.ok, false);
    assert.equal(store.state.users[0]!.balance_cents, 10185);
    assert.equal(fs.readFileSync(file, "utf8"), before);
    fs.rmdirSync(`${file}.${process.pid}.tmp`);
    assert.ok(store.mutate((state) => (state.users[0]!.balance_cents = 2)).ok);
    assert.equal(JSON.parse(fs.readFileSync(file, "utf8")).users[0].balance_cents, 2);
    assert.deepEqual(fs.readdirSync(path.dirname(file)), ["state.json"], "no temporary file is left behind");
  });
});
