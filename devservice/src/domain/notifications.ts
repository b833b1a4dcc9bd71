// Announcements and their read marks, kept per account.
import type { FileStore } from "../store/file-store.ts";
import type { NotificationRecord, UserRecord } from "../store/state.ts";
import { failure, Messages, success, type Outcome } from "../http/envelope.ts";

export const NotificationMessages = {
  targetRequired: "请提供通知编号 id，或 all = true",
  notFound: "通知不存在",
} as const;

function notificationView(item: NotificationRecord, user: UserRecord): Record<string, unknown> {
  return {
    id: item.id,
    title: item.title,
    content: item.content,
    type: item.type,
    popup: item.popup,
    priority: item.priority,
    publisher_name: item.publisher_name,
    target_type: "ALL",
    is_published: true,
    created_at: item.created_at,
    updated_at: item.updated_at,
    read_count: item.read_by.length,
    is_read: item.read_by.includes(user.id),
  };
}

export function listNotifications(items: NotificationRecord[], user: UserRecord): Record<string, unknown> {
  const views = [...items].sort((a, b) => b.created_at - a.created_at).map((item) => notificationView(item, user));
  const unread = views.filter((view) => !view.is_read);
  return {
    notifications: views,
    unread_count: unread.length,
    has_unread_popup: unread.some((view) => view.popup === true),
  };
}

export function markRead(store: FileStore, user: UserRecord, body: unknown): Outcome<{ marked: number; unread_count: number }> {
  const input = (typeof body === "object" && body !== null ? body : {}) as Record<string, unknown>;
  const all = input.all === true || input.all === "true";
  const id = typeof input.id === "string" || typeof input.id === "number" ? String(input.id) : undefined;
  if (!all && id === undefined) return failure(400, NotificationMessages.targetRequired);
  const targets = all ? store.state.notifications : store.state.notifications.filter((item) => item.id === id);
  if (targets.length === 0 && !all) return failure(404, NotificationMessages.notFound);

  const written = store.mutate((state) => {
    let marked = 0;
    for (const item of targets) {
      if (!item.read_by.includes(user.id)) {
        item.read_by.push(user.id);
        marked += 1;
      }
    }
    const unread = state.notifications.filter((item) => !item.read_by.includes(user.id)).length;
    return { marked, unread_count: unread };
  });
  if (!written.ok) return failure(500, Messages.storage);
  return success(written.value, "已标记为已读");
}
