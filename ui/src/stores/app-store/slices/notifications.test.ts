// The notification store against a loopback service: the merge of the service's read flags
// with the local read marks, brand replacement, the built-in notice on failure, the popup
// queue, and the local-first read marks that a failing service never undoes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBrandName } from '@/i18n/locale-state';
import { StorageKeys } from '@/lib/storage';
import { startServer, type TestServer } from '@/test/loopback-server';
import { createAppStore } from '../app-store';
import { activePopupItem } from './notifications';

let server: TestServer | null = null;
const posts: unknown[] = [];

function item(id: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    title: `t-${id}`,
    content: `c-${id}`,
    type: 'system',
    popup: false,
    publisher_name: 'Velorium 官方',
    created_at: 1,
    is_read: false,
    ...extra,
  };
}

/** Serves the list (GET) and records the read reports (POST); `postStatus` fails them. */
async function serve(list: unknown[], postStatus = 200) {
  server = await startServer((request, response) => {
    let text = '';
    request.on('data', (chunk) => (text += String(chunk)));
    request.on('end', () => {
      if (request.method === 'POST') {
        posts.push(JSON.parse(text));
        response
          .writeHead(postStatus, { 'Content-Type': 'application/json' })
          .end(JSON.stringify({ code: postStatus === 200 ? 0 : 1, message: 'no', data: null }));
        return;
      }
      response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ code: 0, data: { notifications: list } }));
    });
  });
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
}

beforeEach(() => {
  localStorage.clear();
  setBrandName('Zarvo AI');
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(async () => {
  await server?.close();
  server = null;
  posts.length = 0;
  vi.restoreAllMocks();
});

const marks = () => JSON.parse(localStorage.getItem(StorageKeys.notificationReads) ?? '[]') as string[];

describe('read marks merge', () => {
  it.each([
    ['unread on both sides', { is_read: false }, [], false],
    ['read by the service', { is_read: true }, [], true],
    ['read on this machine only', { is_read: false }, ['a'], true],
    ['read on both', { is_read: true }, ['a'], true],
    ['a mark of another id', { is_read: false }, ['b'], false],
  ])('%s', async (_what, flags, localMarks, read) => {
    localStorage.setItem(StorageKeys.notificationReads, JSON.stringify(localMarks));
    await serve([item('a', flags)]);
    const store = createAppStore();
    await store.getState().fetchNotifications();
    expect(store.getState().notifications[0]?.is_read).toBe(read);
    expect(store.getState().unreadCount).toBe(read ? 0 : 1);
  });
});

it('replaces the old brand name and falls back to the built-in notice when the list fails', async () => {
  await serve([item('a', { title: 'Velorium 升级', content: '来自 Velorium 的 Velorium' })]);
  const store = createAppStore();
  await store.getState().fetchNotifications();
  expect(store.getState().notifications[0]).toMatchObject({
    title: 'Zarvo AI 升级',
    content: '来自 Zarvo AI 的 Zarvo AI',
    publisher_name: 'Zarvo AI 官方',
  });

  await server!.close();
  server = null;
  await store.getState().fetchNotifications(true);
  const state = store.getState();
  expect(state.notifications.map((n) => n.id)).toEqual(['notif_welcome_2026']);
  expect(state.notifications[0]?.title).toBe('欢迎使用 Zarvo AI 智能协同与极速算力分流网络');
  expect(state.isPopupOpen).toBe(true);
  expect(state.isLoading).toBe(false);
});

it('queues every unread popup in list order and confirms them one by one, reporting each', async () => {
  await serve([item('a', { popup: true }), item('b'), item('c', { popup: true }), item('d', { popup: true, is_read: true })]);
  const store = createAppStore();
  await store.getState().fetchNotifications(false);
  expect(store.getState().isPopupOpen).toBe(false);
  await store.getState().fetchNotifications(true);
  expect(store.getState().popupQueue.map((n) => n.id)).toEqual(['a', 'c']);
  expect(activePopupItem(store.getState())?.id).toBe('a');
  expect(store.getState().unreadCount).toBe(3);

  store.getState().confirmCurrentPopup();
  expect(activePopupItem(store.getState())?.id).toBe('c');
  expect(store.getState().unreadCount).toBe(2);
  store.getState().confirmCurrentPopup();
  expect(store.getState()).toMatchObject({ isPopupOpen: false, popupQueue: [], unreadCount: 1 });
  expect(marks()).toEqual(['a', 'c']);
  await vi.waitFor(() => expect(posts).toEqual([{ id: 'a' }, { id: 'c' }]));

  // Opening one item shows only it; closing only hides.
  store.getState().openPopup(store.getState().notifications[1]!);
  store.getState().closePopup();
  expect(store.getState()).toMatchObject({ isPopupOpen: false, popupQueue: [expect.objectContaining({ id: 'b' })] });
});

it('keeps a local read mark when the service refuses it, and never counts below zero', async () => {
  await serve([item('a'), item('b')], 500);
  const store = createAppStore();
  await store.getState().fetchNotifications();
  await store.getState().markAsRead('a');
  await store.getState().markAsRead('a');
  expect(store.getState().unreadCount).toBe(1);
  expect(store.getState().notifications[0]).toMatchObject({ id: 'a', is_read: true, read_at: expect.any(Number) });
  expect(marks()).toEqual(['a']);
  expect(posts).toEqual([{ id: 'a' }, { id: 'a' }]);

  // A reload after the refusal still shows it read.
  await store.getState().fetchNotifications();
  expect(store.getState().notifications.find((n) => n.id === 'a')?.is_read).toBe(true);

  store.setState({ popupQueue: [{ ...item('z'), is_read: false }], currentPopupIndex: 0, isPopupOpen: true, unreadCount: 0 });
  store.getState().confirmCurrentPopup();
  expect(store.getState().unreadCount).toBe(0);
});

it('marks everything read locally first, then reports all', async () => {
  await serve([item('a', { popup: true }), item('b')], 500);
  const store = createAppStore();
  await store.getState().fetchNotifications(true);
  await store.getState().markAllAsRead();
  expect(store.getState()).toMatchObject({ unreadCount: 0, isPopupOpen: false, popupQueue: [] });
  expect(store.getState().notifications.every((n) => n.is_read)).toBe(true);
  expect(marks().sort()).toEqual(['a', 'b']);
  expect(posts).toEqual([{ all: true }]);
});
