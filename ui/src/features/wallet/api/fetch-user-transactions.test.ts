// The transaction list fetched page by page from a loopback service with more orders than one
// page holds: every order arrives once, and a service that misbehaves cannot make it loop.
import type { IncomingMessage, ServerResponse } from 'node:http';
import { afterEach, describe, expect, it } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { startServer, type TestServer } from '@/test/loopback-server';
import { fetchUserTransactions } from './fetch-user-transactions';

let server: TestServer | undefined;
afterEach(async () => {
  await server?.close();
  server = undefined;
});

type Pager = (page: number, pageSize: number) => { transactions: unknown[]; total?: number };

const orders = (count: number) => Array.from({ length: count }, (_, index) => ({ id: `o${index}`, order_type: 'BALANCE_SUBSCRIBE', nominal_amount_usd: 1 }));
const slice = (all: unknown[], page: number, size: number) => all.slice((page - 1) * size, page * size);

async function serve(pager: Pager) {
  server = await startServer((request: IncomingMessage, response: ServerResponse) => {
    const url = new URL(request.url ?? '/', 'http://x');
    const data = pager(Number(url.searchParams.get('page') ?? 1), Number(url.searchParams.get('pageSize') ?? 100));
    response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ code: 0, data }));
  });
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
  localStorage.setItem(StorageKeys.token, 'tok');
}

const all = orders(250);
describe('fetching every page of transactions', () => {
  it.each<[string, Pager, number, number]>([
    ['250 orders with their total', (page, size) => ({ transactions: slice(all, page, size), total: 250 }), 250, 3],
    ['250 orders without a total', (page, size) => ({ transactions: slice(all, page, size) }), 250, 3],
    ['exactly one full page without a total', (page, size) => ({ transactions: slice(orders(100), page, size) }), 100, 2],
    ['a service that ignores the page number', (_page, size) => ({ transactions: slice(all, 1, size), total: 250 }), 100, 2],
    ['a total larger than what the pages hold', (page, size) => ({ transactions: slice(all, page, size), total: 9999 }), 250, 3],
  ])('%s', async (_name, pager, rows, requests) => {
    await serve(pager);
    const list = await fetchUserTransactions(undefined, 10);
    expect(list).toHaveLength(rows);
    expect(new Set(list.map((row) => row.id)).size).toBe(rows);
    expect(server!.hits).toHaveLength(requests);
    expect(server!.hits[0]!.url).toContain('page=1&pageSize=100');
  });
});
