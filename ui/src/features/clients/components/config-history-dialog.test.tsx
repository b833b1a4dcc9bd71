// The configuration history as a user sees it, against a recording fake of the shell: the
// launch row's entry opens it, snapshots are listed newest first with their files and what
// each brings back (first copies marked), and a
// restore asks first, calls the core with the chosen snapshot and reports in a toast, and a
// restored client's row says that the background sync leaves it alone.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { AppStoreProvider, createAppStore, type AppStore } from '@/stores/app-store';
import { fakeShell, type ShellHandler } from '@/test/fake-shell';
import type { ConfigSnapshot } from '@/types/native';
import { snapshotTime } from '../utils/snapshot-labels';
import { ConfigHistoryDialog } from './config-history-dialog';
import { LaunchDialog } from './launch-dialog';

afterEach(cleanup);
beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

const injected: ConfigSnapshot = {
  id: '20261215T101500-000002',
  created_at: '2026-12-15T10:15:00.000Z',
  operation: 'inject_client_configuration',
  restores_first_state: false,
  files: [
    { path: '/home/u/.hermes/config.yaml', existed: true, size: 42, first_copy: false },
    { path: '/home/u/.hermes/config.json', existed: false, size: 0, first_copy: false },
  ],
};
const first: ConfigSnapshot = {
  ...injected,
  id: '20261214T080000-000001',
  created_at: '2026-12-14T08:00:00.000Z',
  operation: 'inject_image_skill',
  restores_first_state: true,
  files: injected.files.map((file) => ({ ...file, first_copy: true })),
};

function renderHistory(handlers: Record<string, ShellHandler>) {
  const calls = fakeShell(handlers);
  const store: AppStore = createAppStore();
  render(
    <AppStoreProvider store={store}>
      <LaunchDialog />
      <ConfigHistoryDialog />
    </AppStoreProvider>,
  );
  return { calls, store };
}

describe('configuration history', () => {
  it('opens from the client row and lists every snapshot with its operation and files', async () => {
    const { calls, store } = renderHistory({
      detect_installed_clients: () => [],
      list_config_snapshots: () => [injected, first],
    });
    act(() => store.getState().openLaunchModal());
    fireEvent.click(screen.getByTestId('history-hermes'));

    const dialog = await screen.findByTestId('config-history');
    const rows = await within(dialog).findAllByTestId('snapshot-row');
    expect(calls.filter((c) => c.command === 'list_config_snapshots').map((c) => c.args)).toEqual([{ clientId: 'hermes' }]);
    expect(rows.map((row) => row.dataset.snapshotId)).toEqual([injected.id, first.id]);
    const [newest, oldest] = rows as [HTMLElement, HTMLElement];
    expect(within(newest).getByText('配置注入')).toBeTruthy();
    expect(within(newest).getByText('42 字节')).toBeTruthy();
    expect(within(newest).getByText('当时不存在，恢复时将删除')).toBeTruthy();
    expect(within(oldest).getByText('安装生图技能')).toBeTruthy();
    expect(within(oldest).getByText('首次修改前的原样')).toBeTruthy();
    expect(within(newest).queryByText('首次修改前的原样')).toBeNull();
  });

  it('says what each entry brings back, from the whole first state to the state before its operation', async () => {
    const repaired: ConfigSnapshot = {
      id: '20261214T080001-000002',
      created_at: '2026-12-14T08:00:01.000Z',
      operation: 'repair_codex_session_visibility',
      restores_first_state: true,
      files: [
        { path: '/home/u/.codex/state_5.sqlite', existed: true, size: 4096, first_copy: true },
        { path: '/home/u/.codex/config.toml', existed: true, size: 10, first_copy: false },
        { path: '/home/u/.codex/sessions/a.jsonl', existed: true, size: 99, first_copy: true },
      ],
    };
    const unknownOperation: ConfigSnapshot = { ...injected, id: '20261215T000000-000003', operation: 'future_command' };
    const { store } = renderHistory({ list_config_snapshots: () => [unknownOperation, injected, repaired, first] });
    act(() => store.getState().openConfigHistory('codex'));
    const rows = await screen.findAllByTestId('snapshot-row');
    const scopes = rows.map((row) => within(row).getByTestId('snapshot-scope').textContent);
    const firstCopies = (row: HTMLElement) =>
      within(row)
        .getAllByTestId('snapshot-file')
        .map((file) => within(file).queryByText('首次修改前') !== null);
    const time = (snapshot: ConfigSnapshot) => snapshotTime(snapshot.created_at);

    expect(scopes).toEqual([
      `恢复为「future_command」之前（${time(unknownOperation)}）的内容`,
      `恢复为「配置注入」之前（${time(injected)}）的内容`,
      `其中 2 个文件恢复为首次修改前的原样，其余恢复为 ${time(repaired)} 时的内容`,
      '恢复为本程序首次修改前的原样',
    ]);
    const [, newest, mixed, oldest] = rows as [HTMLElement, HTMLElement, HTMLElement, HTMLElement];
    expect(firstCopies(newest)).toEqual([false, false]);
    expect(firstCopies(mixed)).toEqual([true, false, true]);
    expect(firstCopies(oldest)).toEqual([true, true]);
    // The entry's badge follows the core's answer, not the entry's place in the list.
    expect(rows.map((row) => within(row).queryAllByText('首次修改前的原样').length > 0)).toEqual([false, false, true, true]);
  });

  it('restores only after the confirmation, then reports success and shows the fresh list', async () => {
    const restored: ConfigSnapshot = { ...injected, id: '20261215T120000-000003', operation: 'restore_config_snapshot' };
    let listed = [injected, first];
    const { calls, store } = renderHistory({
      list_config_snapshots: () => listed,
      restore_config_snapshot: () => {
        listed = [restored, injected, first];
        return ['已停止客户端进程', '已恢复: /home/u/.hermes/config.yaml'];
      },
    });
    act(() => store.getState().openConfigHistory('hermes'));
    const [, oldest] = (await screen.findAllByTestId('snapshot-row')) as [HTMLElement, HTMLElement];

    fireEvent.click(within(oldest).getByTestId('snapshot-restore'));
    expect(calls.some((c) => c.command === 'restore_config_snapshot')).toBe(false);
    expect(within(oldest).getByRole('alertdialog').textContent).toContain('将先停止【Hermes Desktop】');
    fireEvent.click(within(oldest).getByTestId('snapshot-confirm'));

    await vi.waitFor(() => expect(screen.getAllByTestId('snapshot-row')).toHaveLength(3));
    expect(calls.filter((c) => c.command === 'restore_config_snapshot').map((c) => c.args)).toEqual([
      { clientId: 'hermes', snapshotId: first.id },
    ]);
    expect(store.getState().toast).toMatchObject({ title: '配置已恢复', type: 'success', clientId: 'hermes' });
    expect(screen.getAllByText('恢复快照')).toHaveLength(1);

    expect(store.getState().syncPausedClientIds).toEqual(['hermes']);
    act(() => store.getState().openLaunchModal());
    expect(screen.getByTestId('sync-paused-hermes').textContent).toBe('已恢复，自动同步已暂停');
    expect(screen.queryByTestId('sync-paused-codex')).toBeNull();
  });

  it('cannot be closed by Escape, the close button or the backdrop while a restore runs', async () => {
    let finish: () => void = () => undefined;
    const { store } = renderHistory({
      list_config_snapshots: () => [injected],
      restore_config_snapshot: () => new Promise((resolve) => (finish = () => resolve(['ok']))),
    });
    act(() => store.getState().openConfigHistory('hermes'));
    const [row] = (await screen.findAllByTestId('snapshot-row')) as [HTMLElement];
    fireEvent.click(within(row).getByTestId('snapshot-restore'));
    fireEvent.click(within(row).getByTestId('snapshot-confirm'));
    await vi.waitFor(() => expect(within(row).getByTestId('snapshot-restore').textContent).toBe('正在恢复...'));

    const dialog = screen.getByTestId('config-history');
    const closeButton = within(dialog).getByRole('button', { name: '关闭' }) as HTMLButtonElement;
    expect(closeButton.disabled).toBe(true);
    fireEvent.click(closeButton);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(dialog.parentElement!);
    expect(store.getState().configHistoryClientId).toBe('hermes');

    await act(async () => finish());
    await vi.waitFor(() => expect(closeButton.disabled).toBe(false));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(store.getState().configHistoryClientId).toBeNull();
  });

  it('cancelling the confirmation restores nothing; a refusal is shown as an error toast', async () => {
    const { calls, store } = renderHistory({
      list_config_snapshots: () => [injected],
      restore_config_snapshot: () => {
        throw new Error('配置快照 x 已损坏: /home/u/.hermes/config.yaml 的副本未通过 SHA-256 校验，未做任何修改');
      },
    });
    act(() => store.getState().openConfigHistory('hermes'));
    const [row] = (await screen.findAllByTestId('snapshot-row')) as [HTMLElement];

    fireEvent.click(within(row).getByTestId('snapshot-restore'));
    fireEvent.click(within(row).getByText('取消'));
    expect(within(row).queryByRole('alertdialog')).toBeNull();
    expect(calls.some((c) => c.command === 'restore_config_snapshot')).toBe(false);

    fireEvent.click(within(row).getByTestId('snapshot-restore'));
    fireEvent.click(within(row).getByTestId('snapshot-confirm'));
    await vi.waitFor(() => expect(store.getState().toast?.type).toBe('error'));
    expect(store.getState().toast).toMatchObject({ title: '恢复配置失败' });
    expect(store.getState().toast?.message).toContain('SHA-256');
    expect(store.getState().syncPausedClientIds).toEqual([]);
  });

  it('says so when there are no snapshots, and shows a failed listing', async () => {
    const { store } = renderHistory({ list_config_snapshots: () => [] });
    act(() => store.getState().openConfigHistory('codex'));
    expect(await screen.findByTestId('history-empty')).toBeTruthy();
    act(() => store.getState().closeConfigHistory());
    expect(screen.queryByTestId('config-history')).toBeNull();

    cleanup();
    const failing = renderHistory({
      list_config_snapshots: () => {
        throw new Error('无法获取用户主目录');
      },
    });
    act(() => failing.store.getState().openConfigHistory('codex'));
    expect((await screen.findByRole('alert')).textContent).toContain('无法获取用户主目录');
  });
});
